/*
 * Runs the sheet planner, the redraw time limit and the sheet layout through tables of cases. Page
 * numbers count from zero, and a range end of -1 runs to the last page. Plans are compared whole,
 * so the order of the sheets and of the pages on them both matter. The time limit is checked for
 * its shape, with lower bounds on its two parts but no exact times.
 */
#include "platform/print_pages.h"

#include <gtest/gtest.h>

namespace penrill::shell {
namespace {

using Sheets = std::vector<std::vector<int>>;

// The name becomes part of the test's name, so it must be unique in its suite and hold only
// letters, digits and underscores.
struct PlanCase {
    const char* name;
    SheetChoice choice;
    // The outer list is the sheets in printing order, the inner one the pages on a sheet.
    Sheets sheets;
};

class PlanSheetsTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanSheetsTest, PutsTheChosenPagesOnSheets) { EXPECT_EQ(plan_sheets(GetParam().choice), GetParam().sheets); }

// Even and odd count sheets from one, not pages: five pages at two to a sheet make {0, 1}, {2, 3}
// and {4}, so Even keeps the second sheet and Odd the first and third.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanSheetsTest,
    ::testing::Values(
        PlanCase{"every_page", {.document_pages = 3}, {{0}, {1}, {2}}},
        PlanCase{"repeated_and_overlapping_ranges_print_each_page_once_in_order",
                 {.document_pages = 5, .ranges = {{3, 4}, {1, 2}, {2, 3}, {2, 2}}}, {{1}, {2}, {3}, {4}}},
        PlanCase{"a_range_running_past_the_end_stops_there", {.document_pages = 3, .ranges = {{1, 8}}}, {{1}, {2}}},
        PlanCase{"a_range_wholly_past_the_end_prints_nothing", {.document_pages = 3, .ranges = {{8, 8}}}, {}},
        PlanCase{"an_open_end_runs_to_the_last_page", {.document_pages = 5, .ranges = {{2, -1}}}, {{2}, {3}, {4}}},
        PlanCase{"an_open_end_after_a_single_page", {.document_pages = 5, .ranges = {{0, 0}, {3, -1}}}, {{0}, {3}, {4}}},
        PlanCase{"an_open_end_on_the_last_page", {.document_pages = 5, .ranges = {{4, -1}}}, {{4}}},
        PlanCase{"an_open_end_past_the_end_prints_nothing", {.document_pages = 5, .ranges = {{7, -1}}}, {}},
        PlanCase{"an_open_end_two_to_a_sheet", {.document_pages = 5, .ranges = {{1, -1}}, .per_sheet = 2}, {{1, 2}, {3, 4}}},
        PlanCase{"no_pages", {.document_pages = 0}, {}},
        PlanCase{"several_to_a_sheet", {.document_pages = 5, .per_sheet = 2}, {{0, 1}, {2, 3}, {4}}},
        PlanCase{"even_sheets", {.document_pages = 5, .per_sheet = 2, .sheet_set = SheetSet::Even}, {{2, 3}}},
        PlanCase{"odd_sheets", {.document_pages = 5, .per_sheet = 2, .sheet_set = SheetSet::Odd}, {{0, 1}, {4}}},
        PlanCase{"reversed_sheets_keep_their_pages_in_order",
                 {.document_pages = 5, .per_sheet = 2, .reverse = true}, {{4}, {2, 3}, {0, 1}}},
        PlanCase{"collated_copies", {.document_pages = 2, .copies = 2}, {{0}, {1}, {0}, {1}}},
        PlanCase{"uncollated_copies", {.document_pages = 2, .copies = 2, .collate = false}, {{0}, {0}, {1}, {1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is a base plus an allowance for every page drawn: chosen pages,
// open ends and copies count, pages past the end do not.
TEST(RedrawTimeLimit, GrowsWithThePagesDrawn) {
    using std::chrono::milliseconds;
    // A document without pages gives the bare base, and a single page minus that base gives the
    // allowance. The table below is built from these two measured values.
    const milliseconds base = redraw_time_limit({.document_pages = 0});
    const milliseconds per_page = redraw_time_limit({.document_pages = 1}) - base;
    // Room for a slow start and for pages with large pictures on a loaded machine.
    EXPECT_GE(base, milliseconds(5'000));
    EXPECT_GE(per_page, milliseconds(200));
    // The second member is the number of pages drawn, not sheets: ten pages at four to a sheet
    // still count as ten, and {8, 20} in a ten-page document counts pages 8 and 9.
    const std::pair<SheetChoice, int> cases[] = {
        {{.document_pages = 10}, 10},
        {{.document_pages = 10, .ranges = {{2, -1}}}, 8},
        {{.document_pages = 10, .ranges = {{8, 20}}}, 2},
        {{.document_pages = 10, .per_sheet = 4}, 10},
        {{.document_pages = 10, .copies = 3}, 30},
        {{.document_pages = 10, .ranges = {{20, 30}}}, 0},
    };
    for (const auto& [choice, drawn] : cases) EXPECT_EQ(redraw_time_limit(choice), base + per_page * drawn) << drawn;
}

struct LayoutCase {
    const char* name;
    int per_sheet;
    double page_width, page_height;
    // Width, height, columns and rows, in that order.
    SheetLayout sheet;
};

class SheetLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SheetLayoutTest, FillsTheSheet) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(sheet_layout(c.per_sheet, c.page_width, c.page_height), c.sheet);
}

// A4 in points: 210 mm / 25.4 * 72 is 595.28 and 297 mm gives 841.89.
constexpr double kA4Short = 595.28, kA4Long = 841.89;

// Two and six pages turn the sheet, while four, nine and sixteen keep it. A square page gains
// nothing from turning, so that case pins the tie: two columns and one row.
INSTANTIATE_TEST_SUITE_P(
    Cases, SheetLayoutTest,
    ::testing::Values(
        LayoutCase{"one_keeps_the_page", 1, kA4Short, kA4Long, {kA4Short, kA4Long, 1, 1}},
        LayoutCase{"two_portrait_pages_side_by_side_on_a_landscape_sheet", 2, kA4Short, kA4Long, {kA4Long, kA4Short, 2, 1}},
        LayoutCase{"two_landscape_pages_one_above_the_other_on_a_portrait_sheet", 2, kA4Long, kA4Short,
                   {kA4Short, kA4Long, 1, 2}},
        LayoutCase{"four_keep_the_orientation", 4, kA4Short, kA4Long, {kA4Short, kA4Long, 2, 2}},
        LayoutCase{"four_landscape_keep_it_too", 4, kA4Long, kA4Short, {kA4Long, kA4Short, 2, 2}},
        LayoutCase{"six_portrait_pages_three_across_a_landscape_sheet", 6, kA4Short, kA4Long, {kA4Long, kA4Short, 3, 2}},
        LayoutCase{"six_landscape_pages_three_down_a_portrait_sheet", 6, kA4Long, kA4Short, {kA4Short, kA4Long, 2, 3}},
        LayoutCase{"nine", 9, 612, 792, {612, 792, 3, 3}},
        LayoutCase{"sixteen", 16, kA4Short, kA4Long, {kA4Short, kA4Long, 4, 4}},
        LayoutCase{"two_square_pages_keep_the_sheet_and_read_across", 2, 500, 500, {500, 500, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace penrill::shell
