#pragma once
// The page's print job: reading it, checking it and turning it into the
// settings handed to the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace penrill::print {

/// The job as the page sends it, defaults filled in.
struct PrintJob {
    std::string printer;
    std::uint32_t copies = 1;
    bool collate = true;
    std::string orientation;
    std::string color;
    std::string sides;
    std::string pages;
    std::string paper;
    std::uint32_t scale = 100;
    std::uint32_t pages_per_side = 1;
    // Millimetres on every side of the sheet, object form only. WebKitGTK does
    // not lay out the page's own @page margin, so the page sends it here.
    std::uint32_t margin = 0;
};

/// Reads `job` from an object (keys in any order) or an array (table order,
/// at most ten). A failure is the reader's text without the argument prefix.
Result<PrintJob> read_print_job(const nlohmann::json& job);

/// One range of pages, 1 ≤ first ≤ last ≤ 2147483647.
struct PageRange {
    std::int32_t first = 1;
    std::int32_t last = 1;
    bool operator==(const PageRange&) const = default;
};

enum class Duplex : std::uint8_t { OneSided = 0, LongEdge = 1, ShortEdge = 2 };

/// The checked settings of one print.
struct PrintRequest {
    std::optional<std::pair<double, double>> paper_inches;  // width, height
    std::string printer;                                     // trimmed; empty keeps the current one
    double scale_factor = 1.0;                               // 0.1 to 2.0
    std::uint32_t copies = 1;                                // 1 to 99
    std::uint32_t pages_per_side = 1;                        // 1, 2, 4, 6, 9 or 16
    bool collate = true;
    bool landscape = false;
    bool grayscale = false;
    Duplex duplex = Duplex::OneSided;
    std::vector<PageRange> page_ranges;  // ascending, each page once; empty: all pages
    double margin_points = 0;            // every side, 0 to 32 mm
};

/// A page number: trimmed, one optional "+", decimal digits up to 4294967295, at least 1.
Result<std::uint32_t> parse_page_number(std::string_view text);

/// "A-B" and "N" entries joined by "," (e.g. " 2 - 5 ,007" gives "2-5,7").
Result<std::string> normalize_page_list(std::string_view trimmed);

/// Each page once, in ascending order: overlapping, repeated and touching
/// ranges become one (1-3,2-4 gives 1-4; 3,3 gives 3).
std::vector<PageRange> merge_page_ranges(std::vector<PageRange> ranges);

/// Checks and normalises the job in the command's order; the first failure is the answer.
Result<PrintRequest> make_print_request(const PrintJob& job);

inline constexpr std::string_view kPrinterNameInvalid = "That printer name is not valid.";
inline constexpr std::string_view kPageRangeTooLong = "That page range is too long.";
inline constexpr std::string_view kEnterPages = "Enter pages like 1-3, 5.";
inline constexpr std::string_view kPagesStartAtOne = "Page numbers start at 1.";
inline constexpr std::string_view kRangeStartsLow = "A page range has to start at the lower page.";
inline constexpr std::string_view kPageAboveRangeLimit = "Enter pages like 2-5.";

}  // namespace penrill::print
