#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace penrill {
namespace {

TEST(Utf8, ValidatesWellFormedSequencesOnly) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain ascii longer than eight bytes", true},
        {std::string("nul\0inside", 10), true},
        {"\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        {"abcdefgh\xe9", false},         // Latin-1 after an ASCII run
        {"\xC0\xAF", false},             // overlong
        {"\xE0\x80\xAF", false},         // overlong
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\xE2\x9C", false},             // cut short
        {"\x80", false},                 // lone continuation
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST(Utf8, LossyReplacesEachMaximalBadSubpart) {
    EXPECT_EQ(lossy_utf8("ok é"), "ok é");
    EXPECT_EQ(lossy_utf8("caf\xe9"), "caf\xEF\xBF\xBD");
    // A truncated three-byte lead pair is one subpart; the next byte stands alone.
    EXPECT_EQ(lossy_utf8("\xE2\x9C" "a\x80"), "\xEF\xBF\xBD" "a\xEF\xBF\xBD");
    EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace penrill
