#include "platform/print_pages.h"

#include <algorithm>

namespace penrill::shell {

std::vector<std::vector<int>> plan_sheets(const SheetChoice& choice) {
    const int count = std::max(0, choice.document_pages);
    std::vector<bool> chosen(static_cast<std::size_t>(count), choice.ranges.empty());
    for (auto [first, last] : choice.ranges) {
        // GTK's dialog stores "3-" with the end -1.
        if (last < 0) last = count - 1;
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

std::chrono::milliseconds redraw_time_limit(const SheetChoice& choice) {
    // Far above what a loaded machine was seen to need (61 pages with diagrams,
    // code and math: 0.5 s in all, 2 to 8 ms a page), so that pages with large
    // pictures still fit, while a hung redraw ends in about a minute.
    constexpr std::chrono::milliseconds base{15'000}, per_page{1'000};
    std::size_t drawn = 0;
    for (const auto& sheet : plan_sheets(choice)) drawn += sheet.size();
    return base + per_page * static_cast<long>(drawn);
}

SheetLayout sheet_layout(int per_sheet, double page_width, double page_height) {
    const int count = std::max(1, per_sheet);
    int fewer = 1;  // the grid's shorter side: the largest divisor up to the square root
    for (int d = 1; d * d <= count; ++d) {
        if (count % d == 0) fewer = d;
    }
    const int more = count / fewer;
    // The candidates in order of preference, so a tie keeps the sheet as it is
    // and reads across first.
    const SheetLayout candidates[] = {
        {page_width, page_height, more, fewer},
        {page_width, page_height, fewer, more},
        {page_height, page_width, more, fewer},
        {page_height, page_width, fewer, more},
    };
    const auto scale = [&](const SheetLayout& s) {
        return std::min(s.width / s.across / page_width, s.height / s.down / page_height);
    };
    SheetLayout best = candidates[0];
    for (const SheetLayout& candidate : candidates) {
        if (scale(candidate) > scale(best) * (1 + 1e-9)) best = candidate;
    }
    return best;
}

}  // namespace penrill::shell
