#pragma once
// Which document pages go on which sheet: the chosen pages, several to a
// sheet, the sheet set, the order and the copies, as the print dialog left them.
#include <chrono>
#include <utility>
#include <vector>

namespace penrill::shell {

enum class SheetSet { All, Even, Odd };

/// What the print dialog chose, applied to a document of `document_pages` pages.
struct SheetChoice {
    int document_pages = 0;
    std::vector<std::pair<int, int>> ranges;  // 0-based, inclusive, any order; empty: every page; a negative end: to the last page
    int per_sheet = 1;
    SheetSet sheet_set = SheetSet::All;
    bool reverse = false;
    int copies = 1;
    bool collate = true;
};

/// The 0-based document pages of each sheet, in printing order. Chosen pages
/// are printed once each, in document order; pages past the end are left out.
/// Empty when no chosen page is in the document or the sheet set takes none.
std::vector<std::vector<int>> plan_sheets(const SheetChoice& choice);

/// How long redrawing the sheets of `choice` may take before it counts as
/// hung: a base for starting up and reading the document, and an allowance for
/// each page drawn (copies included).
std::chrono::milliseconds redraw_time_limit(const SheetChoice& choice);

/// A sheet in points and how its pages sit on it, left to right and top to bottom.
struct SheetLayout {
    double width = 0;
    double height = 0;
    int across = 1;
    int down = 1;
    bool operator==(const SheetLayout&) const = default;
};

/// The sheet for `per_sheet` pages of `page_width` by `page_height` points, on
/// the pages' own paper: as a system's n-up does, the sheet turns when that
/// gives the pages a larger scale (2 and 6 to a sheet) and keeps its
/// orientation for square grids (4, 9, 16).
SheetLayout sheet_layout(int per_sheet, double page_width, double page_height);

}  // namespace penrill::shell
