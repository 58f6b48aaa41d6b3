/*
 * Checks the page's print job from text to finished settings, mostly with tables of inputs beside
 * the value or exact error expected. Page numbers and page lists are tested alone first, then the
 * shape of the job, then the settings made from it. For the last group, request_for and
 * refusal_for send JSON text through read_print_job and then make_print_request, so those tests
 * depend on both steps.
 */
#include "print/print_job.h"

#include <gtest/gtest.h>


namespace penrill::print {
namespace {

using Json = nlohmann::json;

// ---- page numbers and page lists ----

struct TextCase {
    const char* input;
    const char* expected;  // value as text, or the error
};

class PageNumberTest : public testing::TestWithParam<TextCase> {};

TEST_P(PageNumberTest, ReadsOrRefuses) {
    auto n = parse_page_number(GetParam().input);
    // Value and error share one expected string, so a row cannot pass with the wrong kind of
    // outcome: no error text looks like a number.
    EXPECT_EQ(n ? std::to_string(n.value()) : n.error().text, GetParam().expected) << GetParam().input;
}

// The literal "\xC2\xA0" "12\t" is split because a hex escape would otherwise swallow the digits
// 12; its first two bytes are a no-break space, which is trimmed like the tab. 4294967295 is the
// largest 32-bit value. One more must give the format error: wrapped to 32 bits it would be 0 and
// wrongly report that page numbers start at 1.
INSTANTIATE_TEST_SUITE_P(Cases, PageNumberTest,
                         testing::Values(TextCase{"1", "1"}, TextCase{" +3 ", "3"}, TextCase{"007", "7"},
                                         TextCase{"\xC2\xA0" "12\t", "12"}, TextCase{"4294967295", "4294967295"},
                                         TextCase{"4294967296", "Enter pages like 1-3, 5."},
                                         TextCase{"99999999999999999999", "Enter pages like 1-3, 5."},
                                         TextCase{"", "Enter pages like 1-3, 5."}, TextCase{"+", "Enter pages like 1-3, 5."},
                                         TextCase{"-", "Enter pages like 1-3, 5."}, TextCase{"-1", "Enter pages like 1-3, 5."},
                                         TextCase{"++1", "Enter pages like 1-3, 5."}, TextCase{"1 2", "Enter pages like 1-3, 5."},
                                         TextCase{"\xD9\xA3", "Enter pages like 1-3, 5."},  // an Arabic-Indic digit
                                         TextCase{"0", "Page numbers start at 1."}, TextCase{"+000", "Page numbers start at 1."}));

class PageListTest : public testing::TestWithParam<TextCase> {};

TEST_P(PageListTest, NormalisesOrGivesFirstError) {
    auto list = normalize_page_list(GetParam().input);
    EXPECT_EQ(list ? list.value() : list.error().text, GetParam().expected) << GetParam().input;
}

// Normalising tidies each entry but does not merge entries: "4-4" shrinks to "4", while "3,3"
// stays as it is. Merging happens later, on the ranges. "3-0" shows that both numbers are checked
// before their order, so the zero is reported and not the falling range.
INSTANTIATE_TEST_SUITE_P(Cases, PageListTest,
                         testing::Values(TextCase{" 2 - 5 ", "2-5"}, TextCase{"+3", "3"}, TextCase{"007", "7"},
                                         TextCase{"4-4", "4"}, TextCase{"1-3, 5", "1-3,5"}, TextCase{"3,3", "3,3"},
                                         TextCase{"5-3", "A page range has to start at the lower page."},
                                         TextCase{"0-3", "Page numbers start at 1."},
                                         TextCase{"3-0", "Page numbers start at 1."},
                                         TextCase{"-3", "Enter pages like 1-3, 5."}, TextCase{"3-", "Enter pages like 1-3, 5."},
                                         TextCase{"1--3", "Enter pages like 1-3, 5."}, TextCase{"1,,2", "Enter pages like 1-3, 5."},
                                         TextCase{",1", "Enter pages like 1-3, 5."}, TextCase{"1,", "Enter pages like 1-3, 5."},
                                         // The first failing part decides, left to right; left number first.
                                         TextCase{"1-3,0", "Page numbers start at 1."},
                                         TextCase{"x-0", "Enter pages like 1-3, 5."},
                                         TextCase{"5-3,x", "A page range has to start at the lower page."}));

// ---- reading the job ----

struct ReadCase {
    // Used as the test's name suffix, so labels must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    const char* job;
    const char* error;  // null when it reads
};

class ReadJobTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadJobTest, AcceptsOrRefusesTheShape) {
    auto job = read_print_job(Json::parse(GetParam().job));
    if (!GetParam().error) {
        // The streamed text is evaluated only when the expectation fails, so error() is not called
        // on a job that was read.
        EXPECT_TRUE(job.ok()) << job.error().text;
    } else {
        // ASSERT leaves the test here, so error() below is not asked of a job that was read after
        // all.
        ASSERT_FALSE(job.ok());
        EXPECT_EQ(job.error().text, GetParam().error);
    }
}

// Keys are matched by exact case, so "Copies" with a text value is ignored as unknown and does no
// harm. A missing member takes its default, but an explicit null is refused. In an array the
// position picks the member: in ["", true] the second place is copies, so the boolean is refused
// as not being a u32. Ten elements fill the table; an eleventh is refused even when it is null.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadJobTest,
    testing::Values(ReadCase{"empty_object", "{}", nullptr}, ReadCase{"empty_array", "[]", nullptr},
                    ReadCase{"unknown_keys_ignored", R"({"copies":2,"extra":[1],"Copies":"x"})", nullptr},
                    ReadCase{"ten_elements", R"(["",1,true,"","","","","",100,1])", nullptr},
                    ReadCase{"eleven_elements", R"(["",1,true,"","","","","",100,1,null])",
                             "invalid length 11, expected fewer elements in array"},
                    ReadCase{"string_job", R"("print")", "invalid type: string \"print\", expected struct PrintJob"},
                    ReadCase{"null_job", "null", "invalid type: null, expected struct PrintJob"},
                    ReadCase{"number_job", "5", "invalid type: integer `5`, expected struct PrintJob"},
                    ReadCase{"null_member", R"({"printer":null})", "invalid type: null, expected a string"},
                    ReadCase{"negative_copies", R"({"copies":-1})", "invalid value: integer `-1`, expected u32"},
                    ReadCase{"fraction_copies", R"({"copies":1.5})", "invalid type: floating point `1.5`, expected u32"},
                    ReadCase{"text_copies", R"({"copies":"2"})", "invalid type: string \"2\", expected u32"},
                    ReadCase{"too_large_scale", R"({"scale":4294967296})", "invalid value: integer `4294967296`, expected u32"},
                    ReadCase{"largest_u32", R"({"scale":4294967295})", nullptr},
                    ReadCase{"collate_as_number", R"({"collate":1})", "invalid type: integer `1`, expected a boolean"},
                    ReadCase{"color_number", R"({"color":5})", "invalid type: integer `5`, expected a string"},
                    ReadCase{"array_wrong_position", R"(["", true])", "invalid type: boolean `true`, expected u32"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.label; });

// ---- checking and normalising ----

PrintRequest request_for(const char* job_text) {
    auto job = read_print_job(Json::parse(job_text));
    EXPECT_TRUE(job.ok());
    auto request = make_print_request(job.value());
    EXPECT_TRUE(request.ok()) << request.error().text;
    // ASSERT macros need a function that returns void, so a refusal is recorded by the EXPECT
    // above and a default request lets the calling test go on.
    return request.ok() ? request.value() : PrintRequest{};
}

std::string refusal_for(const char* job_text) {
    // Meant for jobs that can be read, since the value is taken without asking whether reading
    // worked; shape errors belong in ReadJobTest.
    auto request = make_print_request(read_print_job(Json::parse(job_text)).value());
    // "(accepted)" matches none of the expected errors, so a job that wrongly passes shows up as a
    // plain text mismatch.
    return request.ok() ? "(accepted)" : request.error().text;
}

TEST(PrintRequest, EmptyObjectAndArrayGiveTheDefaults) {
    // The third job is not all defaults: " All " is trimmed and matched in any case, giving no
    // ranges, which stands for all pages. It also asks for grayscale, so that setting is left out
    // of the comparisons below.
    for (const char* text : {"{}", "[]", R"({"color":"grayscale","pages":" All "})"}) {
        PrintRequest r = request_for(text);
        EXPECT_EQ(r.printer, "");
        EXPECT_EQ(r.copies, 1u);
        EXPECT_TRUE(r.collate);
        EXPECT_FALSE(r.landscape);
        EXPECT_EQ(r.duplex, Duplex::OneSided);
        EXPECT_TRUE(r.page_ranges.empty());
        EXPECT_FALSE(r.paper_inches.has_value());
        EXPECT_DOUBLE_EQ(r.scale_factor, 1.0);
        EXPECT_EQ(r.pages_per_side, 1u);
    }
    // A short array is allowed: the two places given are read and the rest keep their defaults.
    EXPECT_EQ(request_for(R"(["", 2])").copies, 2u);
}

TEST(PrintRequest, ClampsCopiesScaleAndPagesPerSide) {
    // Out-of-range copies are pulled to the nearest limit and not refused: 0 becomes 1 and 500
    // becomes 99.
    const std::vector<std::pair<const char*, std::uint32_t>> copies = {{"0", 1}, {"1", 1}, {"99", 99}, {"500", 99}};
    for (auto [in, out] : copies) EXPECT_EQ(request_for((std::string(R"({"copies":)") + in + "}").c_str()).copies, out);
    // Scale arrives in percent and leaves as a factor, so 150 gives 1.5. The limits are 10 and 200
    // percent, hence 5 gives 0.1 and 1000 gives 2.0.
    const std::vector<std::pair<const char*, double>> scales = {{"5", 0.1}, {"10", 0.1}, {"150", 1.5}, {"1000", 2.0}};
    for (auto [in, out] : scales) {
        EXPECT_DOUBLE_EQ(request_for((std::string(R"({"scale":)") + in + "}").c_str()).scale_factor, out);
    }
    // Unlike copies and scale, a number that is not offered falls back to 1 and not to its nearest
    // neighbour: 3 does not become 2 or 4, and 32 does not become 16.
    const std::vector<std::pair<const char*, std::uint32_t>> per = {{"0", 1}, {"2", 2}, {"3", 1}, {"4", 4},  {"6", 6},
                                                                    {"9", 9}, {"16", 16}, {"32", 1}};
    for (auto [in, out] : per) {
        EXPECT_EQ(request_for((std::string(R"({"pagesPerSide":)") + in + "}").c_str()).pages_per_side, out);
    }
}

TEST(PrintRequest, MarginInMillimetresBecomesPointsOnEverySide) {
    // A point is 1/72 inch and an inch is 25.4 mm, so 16 mm is about 45.35 points. 40 mm is first
    // cut to the limit of 32, about 90.71 points.
    const std::vector<std::pair<const char*, double>> margins = {{"{}", 0}, {R"({"margin":16})", 16 * 72 / 25.4},
                                                                 {R"({"margin":40})", 32 * 72 / 25.4}};
    for (auto [in, out] : margins) EXPECT_DOUBLE_EQ(request_for(in).margin_points, out) << in;
    EXPECT_FALSE(read_print_job(Json::parse(R"({"margin":"16"})")));
    // A negative margin is refused while reading, because the field is unsigned; it is not raised
    // to 0 the way a large one is cut to 32.
    EXPECT_FALSE(read_print_job(Json::parse(R"({"margin":-1})")));
}

TEST(PrintRequest, ExactWordsSelectOrientationPaperAndSides) {
    EXPECT_TRUE(request_for(R"({"orientation":"landscape"})").landscape);
    // Words are compared as they stand, with neither case nor blanks forgiven. A word that does
    // not match is no error: it leaves the default, here portrait.
    EXPECT_FALSE(request_for(R"({"orientation":"Landscape"})").landscape);
    EXPECT_FALSE(request_for(R"({"paper":"A4"})").paper_inches.has_value());
    EXPECT_FALSE(request_for(R"({"paper":" a4"})").paper_inches.has_value());
    // These are 210 and 297 mm divided by 25.4. Pairs compare with plain equality and no
    // tolerance, so a different rounding in the conversion would fail here.
    EXPECT_EQ(request_for(R"({"paper":"a4"})").paper_inches, std::make_pair(8.267716535433072, 11.692913385826772));
    EXPECT_EQ(request_for(R"({"paper":"letter"})").paper_inches, std::make_pair(8.5, 11.0));
    EXPECT_EQ(request_for(R"({"paper":"legal"})").paper_inches, std::make_pair(8.5, 14.0));
    EXPECT_EQ(request_for(R"({"sides":"long-edge"})").duplex, Duplex::LongEdge);
    EXPECT_EQ(request_for(R"({"sides":"short-edge"})").duplex, Duplex::ShortEdge);
    EXPECT_EQ(request_for(R"({"sides":"Long-edge"})").duplex, Duplex::OneSided);
    EXPECT_TRUE(request_for(R"({"color":"grayscale"})").grayscale);
    for (const char* other : {R"({"color":"Grayscale"})", R"({"color":"color"})", "{}"}) {
        EXPECT_FALSE(request_for(other).grayscale) << other;
    }
}

TEST(PrintRequest, PrinterNameIsTrimmedAndChecked) {
    EXPECT_EQ(request_for(R"({"printer":"  Office  "})").printer, "Office");
    const std::string name220(220, 'p');
    // The limit of 220 applies after trimming: with its two blanks this name has 222 bytes and
    // still passes, while 221 letters are refused below.
    EXPECT_EQ(request_for(Json{{"printer", " " + name220 + " "}}.dump().c_str()).printer, name220);
    EXPECT_EQ(refusal_for(Json{{"printer", name220 + "p"}}.dump().c_str()), "That printer name is not valid.");
    // In a raw literal \n stays a backslash and a letter; the JSON parser turns it into the real
    // line break that makes the name invalid.
    EXPECT_EQ(refusal_for(R"({"printer":"a\nb"})"), "That printer name is not valid.");
    EXPECT_EQ(refusal_for(R"({"printer":"a\rb"})"), "That printer name is not valid.");
    // The printer is checked before the pages.
    EXPECT_EQ(refusal_for(R"({"printer":"a\nb","pages":"0"})"), "That printer name is not valid.");
}

TEST(PrintRequest, PagesBecomeRanges) {
    using R = std::vector<PageRange>;
    EXPECT_EQ(request_for(R"({"pages":"3-3"})").page_ranges, (R{{3, 3}}));
    EXPECT_EQ(request_for(R"({"pages":"3"})").page_ranges, (R{{3, 3}}));
    EXPECT_EQ(request_for(R"({"pages":"2-5"})").page_ranges, (R{{2, 5}}));
    // "All" in any case and a blank text both end as an empty list, the mark for printing all
    // pages.
    EXPECT_EQ(request_for(R"({"pages":"ALL"})").page_ranges, R{});
    EXPECT_EQ(request_for(R"({"pages":"   "})").page_ranges, R{});
    // GTK prints several ranges, each page once and in order.
    const std::vector<std::pair<const char*, R>> lists = {
        {"1-3, 5", {{1, 3}, {5, 5}}},
        {"3,3", {{3, 3}}},
        {"1-3,2-4", {{1, 4}}},
        {"5,1", {{1, 1}, {5, 5}}},
        {"4-6,1-2,3", {{1, 6}}},
        {"2-9,4-5", {{2, 9}}},
        {"7,1-2,4", {{1, 2}, {4, 4}, {7, 7}}},
        {"2147483646,2147483647,1", {{1, 1}, {2147483646, 2147483647}}},
    };
    // "4-6,1-2,3" sorts to 1-2, 3, 4-6, and as neighbours touch it becomes 1-6. In "2-9,4-5" the
    // inner range must not pull the end back to 5. The row ending at 2147483647 guards the top of
    // the signed range, where adding 1 to test for touching would overflow.
    for (const auto& [pages, ranges] : lists) {
        EXPECT_EQ(request_for(Json{{"pages", pages}}.dump().c_str()).page_ranges, ranges) << pages;
    }
}

TEST(PrintRequest, PageRefusals) {
    EXPECT_EQ(refusal_for(R"({"pages":"a ll"})"), "Enter pages like 1-3, 5.");
    EXPECT_EQ(refusal_for(R"({"pages":"1-3,0"})"), "Page numbers start at 1.");
    // 3000000000 fits the unsigned page number but not the signed 2147483647 limit of a range, so
    // it gets its own message. 4294967296 below does not fit 32 bits at all and fails earlier, as
    // a malformed number.
    EXPECT_EQ(refusal_for(R"({"pages":"3000000000"})"), "Enter pages like 2-5.");
    EXPECT_EQ(refusal_for(R"({"pages":"1-3000000000"})"), "Enter pages like 2-5.");
    EXPECT_EQ(refusal_for(R"({"pages":"4294967296"})"), "Enter pages like 1-3, 5.");
    // 201 bytes of valid parts are still too long; 200 are read.
    std::string valid = "1";
    while (valid.size() < 199) valid += ",1";
    // One digit plus 99 times ",1" makes 199 bytes and a hundred parts. Adding ",1" gives 201
    // bytes, one past the limit; adding "1" gives exactly 200 and turns the last part into 11.
    EXPECT_EQ(valid.size(), 199u);
    EXPECT_EQ(refusal_for(Json{{"pages", valid + ",1"}}.dump().c_str()), "That page range is too long.");
    // A hundred parts: "1" ninety-nine times, then "11".
    const std::vector<PageRange> read = {{1, 1}, {11, 11}};
    EXPECT_EQ(request_for(Json{{"pages", valid + "1"}}.dump().c_str()).page_ranges, read);
    // Four outer blanks bring the text to 204 bytes, yet it is read: the length counts after
    // trimming.
    EXPECT_EQ(request_for(Json{{"pages", "  " + valid + "1  "}}.dump().c_str()).page_ranges, read);
}

}  // namespace
}  // namespace penrill::print
