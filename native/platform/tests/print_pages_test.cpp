#include "platform/print_pages.h"

#include <gtest/gtest.h>

namespace penrill::shell {
namespace {

using Sheets = std::vector<std::vector<int>>;

struct PlanCase {
    const char* name;
    SheetChoice choice;
    Sheets sheets;
};

class PlanSheetsTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanSheetsTest, PutsTheChosenPagesOnSheets) { EXPECT_EQ(plan_sheets(GetParam().choice), GetParam().sheets); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanSheetsTest,
    ::testing::Values(
        PlanCase{"every_page", {.document_pages = 3}, {{0}, {1}, {2}}},
        PlanCase{"repeated_and_overlapping_ranges_print_each_page_once_in_order",
                 {.document_pages = 5, .ranges = {{3, 4}, {1, 2}, {2, 3}, {2, 2}}}, {{1}, {2}, {3}, {4}}},
        PlanCase{"a_range_running_past_the_end_stops_there", {.document_pages = 3, .ranges = {{1, 8}}}, {{1}, {2}}},
        PlanCase{"a_range_wholly_past_the_end_prints_nothing", {.document_pages = 3, .ranges = {{8, 8}}}, {}},
        PlanCase{"no_pages", {.document_pages = 0}, {}},
        PlanCase{"several_to_a_sheet", {.document_pages = 5, .per_sheet = 2}, {{0, 1}, {2, 3}, {4}}},
        PlanCase{"even_sheets", {.document_pages = 5, .per_sheet = 2, .sheet_set = SheetSet::Even}, {{2, 3}}},
        PlanCase{"odd_sheets", {.document_pages = 5, .per_sheet = 2, .sheet_set = SheetSet::Odd}, {{0, 1}, {4}}},
        PlanCase{"reversed_sheets_keep_their_pages_in_order",
                 {.document_pages = 5, .per_sheet = 2, .reverse = true}, {{4}, {2, 3}, {0, 1}}},
        PlanCase{"collated_copies", {.document_pages = 2, .copies = 2}, {{0}, {1}, {0}, {1}}},
        PlanCase{"uncollated_copies", {.document_pages = 2, .copies = 2, .collate = false}, {{0}, {0}, {1}, {1}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace penrill::shell
