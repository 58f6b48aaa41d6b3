#include "platform/print_pages.h"

#include <algorithm>

namespace penrill::shell {

std::vector<std::vector<int>> plan_sheets(const SheetChoice& choice) {
    const int count = std::max(0, choice.document_pages);
    std::vector<bool> chosen(static_cast<std::size_t>(count), choice.ranges.empty());
    for (auto [first, last] : choice.ranges) {
        for (int page = std::max(first, 0); page <= std::min(last, count - 1); ++page) chosen[page] = true;
    }
    std::vector<int> pages;
    for (int page = 0; page < count; ++page) {
        if (chosen[page]) pages.push_back(page);
    }

    const std::size_t per_sheet = static_cast<std::size_t>(std::max(1, choice.per_sheet));
    std::vector<std::vector<int>> sheets;
    for (std::size_t start = 0; start < pages.size(); start += per_sheet) {
        // Even and odd count sheets from 1, as the dialog shows them.
        const bool even = (start / per_sheet) % 2 == 1;
        if (choice.sheet_set == SheetSet::Even && !even) continue;
        if (choice.sheet_set == SheetSet::Odd && even) continue;
        const auto end = pages.begin() + static_cast<std::ptrdiff_t>(std::min(pages.size(), start + per_sheet));
        sheets.emplace_back(pages.begin() + static_cast<std::ptrdiff_t>(start), end);
    }
    if (choice.reverse) std::reverse(sheets.begin(), sheets.end());

    const int copies = std::max(1, choice.copies);
    std::vector<std::vector<int>> out;
    out.reserve(sheets.size() * static_cast<std::size_t>(copies));
    if (choice.collate) {
        for (int copy = 0; copy < copies; ++copy) out.insert(out.end(), sheets.begin(), sheets.end());
    } else {
        for (const auto& sheet : sheets) out.insert(out.end(), static_cast<std::size_t>(copies), sheet);
    }
    return out;
}

}  // namespace penrill::shell
