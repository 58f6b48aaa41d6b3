#pragma once
// Which document pages go on which sheet: the chosen pages, several to a
// sheet, the sheet set, the order and the copies, as the print dialog left them.
#include <utility>
#include <vector>

namespace penrill::shell {

enum class SheetSet { All, Even, Odd };

/// What the print dialog chose, applied to a document of `document_pages` pages.
struct SheetChoice {
    int document_pages = 0;
    std::vector<std::pair<int, int>> ranges;  // 0-based, inclusive, any order; empty: every page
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

}  // namespace penrill::shell
