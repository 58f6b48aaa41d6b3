/*
 * Pins the Z85 encoder to fixed vectors, then checks drawn keys by what shows from outside, their
 * length and that none repeats.
 */
#include "platform/invoke_key.h"

#include <gtest/gtest.h>

#include <set>

using penrill::shell::draw_invoke_key;
using penrill::shell::z85_encode;

TEST(Z85, MatchesReferenceVector) {
    // The reference vector published with the Z85 encoding.
    const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello), "HelloWorld");
}

TEST(Z85, EncodesExtremeGroups) {
    const std::uint8_t zeros[] = {0, 0, 0, 0};
    const std::uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(z85_encode(zeros), "00000");
    // 0xFFFFFFFF is 4294967295; in base 85 its digits are 82, 23, 54, 12 and 0.
    EXPECT_EQ(z85_encode(ones), "%nSc0");
}

TEST(InvokeKey, IsTwentyZ85CharactersAndNewEachTime) {
    std::set<std::string> keys;
    for (int i = 0; i < 16; ++i) {
        auto key = draw_invoke_key();
        // ASSERT ends the test on an empty result, before the lines below dereference it.
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->size(), 20u);
        keys.insert(*key);
    }
    EXPECT_EQ(keys.size(), 16u);
}
