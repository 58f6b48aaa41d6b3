/*
 * Checks the printer list's JSON for given system names, so the results do not depend on the
 * printers installed where the tests run. Each row goes through list_printers_json, which filters,
 * marks, sorts and writes in one call, and the whole text is compared. Key order, spacing and
 * escapes therefore count as much as the order of the printers.
 */
#include "print/printer_list.h"

#include <gtest/gtest.h>

namespace penrill::print {
namespace {

struct ListCase {
    // Becomes the test's name suffix: unique, with letters, digits and underscores only.
    const char* label;
    std::vector<std::string> names;
    std::optional<std::string> default_name;
    std::string json;
    // Kept last with a default, so rows that have no file printer can leave it out.
    std::optional<std::string> file_printer = std::nullopt;
};

class PrinterListTest : public testing::TestWithParam<ListCase> {};

TEST_P(PrinterListTest, OrdersFiltersAndWritesCompactJson) {
    const ListCase& c = GetParam();
    EXPECT_EQ(list_printers_json(c.names, c.default_name, c.file_printer), c.json);
}

// "lab" and "Lab" share one lower-cased key, so the stable sort keeps them as given; "Laser"
// precedes "Laser 2" because a prefix sorts first. The bytes E2 80 83 are an em space, which
// counts as blank. Being the default outranks being the file printer, so "Print to File" can come
// first. In UTF-8 "é" starts with byte C3, above "z" at 7A, so "zeta" leads; then "éa" precedes
// "émile" by its second letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterListTest,
    testing::Values(
        ListCase{"empty", {}, std::nullopt, "[]"},
        ListCase{"default_first_then_lower_case",
                 {"beta", "Alpha", "gamma"},
                 "gamma",
                 R"([{"name":"gamma","default":true},{"name":"Alpha","default":false},{"name":"beta","default":false}])"},
        ListCase{"equal_in_lower_case_keep_system_order_prefix_first",
                 {"lab", "Laser 2", "Lab", "Laser"},
                 std::nullopt,
                 R"([{"name":"lab","default":false},{"name":"Lab","default":false},{"name":"Laser","default":false},{"name":"Laser 2","default":false}])"},
        ListCase{"blank_names_skipped_trailing_blank_kept_untrimmed",
                 {"  ", "", "\xE2\x80\x83", "Office ", "Office"},
                 "Office",
                 R"([{"name":"Office","default":true},{"name":"Office ","default":false}])"},
        ListCase{"two_printers_named_as_the_default_both_first",
                 {"b", "dup", "a", "dup"},
                 "dup",
                 R"([{"name":"dup","default":true},{"name":"dup","default":true},{"name":"a","default":false},{"name":"b","default":false}])"},
        ListCase{"default_not_listed_marks_nothing",
                 {"x"},
                 "gone",
                 R"([{"name":"x","default":false}])"},
        ListCase{"escapes_quote_backslash_and_controls_lower_hex",
                 {"a\"b\\c\b\t\n\f\r\x01\x1f/é"},
                 std::nullopt,
                 "[{\"name\":\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f/é\",\"default\":false}]"},
        // Without a default, paper comes before the file printer whatever the names.
        ListCase{"file_printer_after_real_printers",
                 {"zeta", "Print to File", "alpha"},
                 std::nullopt,
                 R"([{"name":"alpha","default":false},{"name":"zeta","default":false},{"name":"Print to File","default":false}])",
                 "Print to File"},
        ListCase{"file_printer_first_when_it_is_the_default",
                 {"zeta", "Print to File"},
                 "Print to File",
                 R"([{"name":"Print to File","default":true},{"name":"zeta","default":false}])",
                 "Print to File"},
        // Unicode lower-casing: "É" sorts with "é", after the ASCII letters.
        ListCase{"unicode_lower_case_as_utf8_bytes",
                 {"Émile", "zeta", "éa"},
                 std::nullopt,
                 R"([{"name":"zeta","default":false},{"name":"éa","default":false},{"name":"Émile","default":false}])"}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.label; });

}  // namespace
}  // namespace penrill::print
