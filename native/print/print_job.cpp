/*
 * Turns a JSON print job into a request with bounded values, in two steps. read_print_job checks
 * types and keeps the defaults for whatever is absent; make_print_request then trims, clamps and
 * maps the values. A page list is first rewritten in a plain form by normalize_page_list, then
 * split into ranges, which are sorted and merged. The first failure ends the work, so the order of
 * the checks decides which message comes back.
 */
#include "print/print_job.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "print/text_rules.h"

namespace penrill::print {

namespace {

using Json = nlohmann::json;

// Gives the shortest text that reads back as the same double, with ".0" added where it would look
// like an integer: 2 becomes "2.0", while 0.5 and 1e+30 stay. The "n" in the search leaves inf and
// nan alone.
std::string number_text(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// How the reader names a value it did not expect.
std::string unexpected(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + number_text(value.get<double>()) + "`";
    // Dumping as JSON quotes and escapes the text, and the replace handler keeps invalid UTF-8
    // from throwing.
    case Json::value_t::string: return "string " + Json(value.get<std::string>()).dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "null";
    }
}

CommandError invalid_type(const Json& value, std::string_view expected) {
    return {"invalid type: " + unexpected(value) + ", expected " + std::string(expected)};
}

Result<std::string> read_string(const Json& value) {
    if (!value.is_string()) return invalid_type(value, "a string");
    return value.get<std::string>();
}

Result<bool> read_bool(const Json& value) {
    if (!value.is_boolean()) return invalid_type(value, "a boolean");
    return value.get<bool>();
}

Result<std::uint32_t> read_u32(const Json& value) {
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    // is_number_integer also holds for unsigned values, so this test has to come first. A floating
    // value such as 2.0 passes neither test and is refused as the wrong type.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > kMax) return CommandError{"invalid value: integer `" + std::to_string(n) + "`, expected u32"};
        return static_cast<std::uint32_t>(n);
    }
    if (value.is_number_integer()) {  // only negative numbers land here
        return CommandError{"invalid value: integer `" + std::to_string(value.get<std::int64_t>()) + "`, expected u32"};
    }
    return invalid_type(value, "u32");
}

// The order ties each name to a case in read_field and to a position in an array job, so
// reordering changes what array callers mean. A key added at the end without its own case would be
// written to pages_per_side.
constexpr std::array<std::string_view, 10> kKeys = {"printer", "copies", "collate", "orientation", "color",
                                                    "sides",   "pages",  "paper",   "scale",       "pagesPerSide"};

// Reads the member at table position `index` into `job`.
Result<bool> read_field(PrintJob& job, std::size_t index, const Json& value) {
    auto put_string = [&](std::string& field) -> Result<bool> {
        auto text = read_string(value);
        if (!text) return text.error();
        field = std::move(text.value());
        return true;
    };
    auto put_u32 = [&](std::uint32_t& field) -> Result<bool> {
        auto n = read_u32(value);
        if (!n) return n.error();
        field = n.value();
        return true;
    };
    switch (index) {
    case 0: return put_string(job.printer);
    case 1: return put_u32(job.copies);
    case 2: {
        auto b = read_bool(value);
        if (!b) return b.error();
        job.collate = b.value();
        return true;
    }
    case 3: return put_string(job.orientation);
    case 4: return put_string(job.color);
    case 5: return put_string(job.sides);
    case 6: return put_string(job.pages);
    case 7: return put_string(job.paper);
    case 8: return put_u32(job.scale);
    default: return put_u32(job.pages_per_side);
    }
}

bool ascii_equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

CommandError error(std::string_view text) { return {std::string(text)}; }

// A number of a normalised entry as a signed 32-bit page.
Result<std::int32_t> entry_page(std::string_view digits) {
    // The list check lets numbers up to 4294967295 through, so one like 3000000000 is refused only
    // here, where it has to fit a signed 32-bit page.
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n > 2147483647u) return error(kPageAboveRangeLimit);
    return static_cast<std::int32_t>(n);
}

}  // namespace

// Accepts an object by key or an array by position. Unknown keys are ignored, but a known key
// holding null is an error, not an absent value.
Result<PrintJob> read_print_job(const Json& job) {
    PrintJob out;
    if (job.is_object()) {
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            auto it = job.find(kKeys[i]);
            if (it == job.end()) continue;
            auto read = read_field(out, i, *it);
            if (!read) return read.error();
        }
        // Margin stands outside the table, so an array job cannot set it and keeps the default.
        if (auto it = job.find("margin"); it != job.end()) {
            auto margin = read_u32(*it);
            if (!margin) return margin.error();
            out.margin = margin.value();
        }
        return out;
    }
    if (job.is_array()) {
        // A shorter array is fine and leaves the remaining fields at their defaults.
        if (job.size() > kKeys.size()) {
            return CommandError{"invalid length " + std::to_string(job.size()) + ", expected fewer elements in array"};
        }
        for (std::size_t i = 0; i < job.size(); ++i) {
            auto read = read_field(out, i, job[i]);
            if (!read) return read.error();
        }
        return out;
    }
    return invalid_type(job, "struct PrintJob");
}

// Reads one page number counted from one. A single leading plus and leading zeros are accepted, so
// "+7" and "007" both give 7, while "+" and "++7" fail.
Result<std::uint32_t> parse_page_number(std::string_view text) {
    std::string_view rest = trim_text(text);
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty()) return error(kEnterPages);
    std::uint64_t value = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return error(kEnterPages);
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so the value stays below 42949672960 and cannot overflow 64
        // bits, however long the text is.
        if (value > std::numeric_limits<std::uint32_t>::max()) return error(kEnterPages);
    }
    if (value == 0) return error(kPagesStartAtOne);
    return static_cast<std::uint32_t>(value);
}

// Rewrites a list with plain numbers and commas: "+3,5-5,07-9" becomes "3,5,7-9". Order and
// duplicates are kept for merge_page_ranges to settle. An empty entry, as in "1,,2" or after a
// trailing comma, fails the whole list.
Result<std::string> normalize_page_list(std::string_view trimmed) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = trimmed.find(',', start);
        const std::string_view part =
            trim_text(trimmed.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (part.empty()) return error(kEnterPages);
        if (!out.empty()) out += ',';
        const std::size_t dash = part.find('-');
        if (dash == std::string_view::npos) {
            auto n = parse_page_number(part);
            if (!n) return n.error();
            out += std::to_string(n.value());
        } else {
            // Splits at the first dash. In "1-2-3" the right part is "2-3" and fails on its dash,
            // and "3-" fails because its right part is empty.
            auto left = parse_page_number(part.substr(0, dash));
            if (!left) return left.error();
            auto right = parse_page_number(part.substr(dash + 1));
            if (!right) return right.error();
            if (right.value() < left.value()) return error(kRangeStartsLow);
            out += std::to_string(left.value());
            if (right.value() != left.value()) out += '-' + std::to_string(right.value());
        }
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

// Numbers out of range are clamped and unknown words fall back to a default; only the printer name
// and the page list can make this fail.
Result<PrintRequest> make_print_request(const PrintJob& job) {
    PrintRequest request;
    const std::string_view printer = trim_text(job.printer);
    // The length is in bytes, so a name with non-ASCII letters reaches the limit sooner. An empty
    // name passes.
    if (printer.size() > 220 || printer.find_first_of("\n\r") != std::string_view::npos) {
        return error(kPrinterNameInvalid);
    }
    request.printer = std::string(printer);
    // Zero copies become 1 and 500 become 99.
    request.copies = job.copies == 0 ? 1 : std::min<std::uint32_t>(job.copies, 99);
    // Percent to factor: 5 is raised to 10 and gives 0.1, 250 is cut to 200 and gives 2.0.
    request.scale_factor = std::clamp<std::uint32_t>(job.scale, 10, 200) / 100.0;
    switch (job.pages_per_side) {
    case 2: case 4: case 6: case 9: case 16: request.pages_per_side = job.pages_per_side; break;
    default: request.pages_per_side = 1;
    }
    request.collate = job.collate;
    // Millimetres to points, capped at 32 mm: 10 gives about 28.35 points.
    request.margin_points = std::min<std::uint32_t>(job.margin, 32) * 72.0 / 25.4;
    request.landscape = job.orientation == "landscape";
    request.grayscale = job.color == "grayscale";
    request.duplex = job.sides == "long-edge"    ? Duplex::LongEdge
                     : job.sides == "short-edge" ? Duplex::ShortEdge
                                                 : Duplex::OneSided;

    const std::string_view pages = trim_text(job.pages);
    // A blank list or "all" in any case leaves page_ranges empty.
    if (!pages.empty() && !ascii_equals_ignoring_case(pages, "all")) {
        if (pages.size() > 200) return error(kPageRangeTooLong);
        auto list = normalize_page_list(pages);
        if (!list) return list.error();
        // GTK prints several ranges, so every entry of the list becomes a range
        // (a Mac prints one and refuses the rest).
        std::string_view rest = list.value();
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view entry = rest.substr(0, comma);
            const std::size_t dash = entry.find('-');
            // Normalising has left only digits with at most one dash, and the first number never
            // exceeds the last. The pages still count from one.
            auto first = entry_page(entry.substr(0, dash));
            if (!first) return first.error();
            auto last = dash == std::string_view::npos ? first : entry_page(entry.substr(dash + 1));
            if (!last) return last.error();
            request.page_ranges.push_back({first.value(), last.value()});
            // Without the npos test, comma + 1 would wrap to 0 and the last entry would be read
            // again forever.
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        }
        request.page_ranges = merge_page_ranges(std::move(request.page_ranges));
    }

    // Any other paper name leaves paper_inches untouched.
    if (job.paper == "a4") request.paper_inches = {210 / 25.4, 297 / 25.4};
    if (job.paper == "letter") request.paper_inches = {8.5, 11.0};
    if (job.paper == "legal") request.paper_inches = {8.5, 14.0};
    return request;
}

// Joins ranges that overlap or merely adjoin: {5, 6}, {1, 2}, {3, 3} becomes {1, 3}, {5, 6}.
// Sorting by first page lets each range be compared with the last merged one alone.
std::vector<PageRange> merge_page_ranges(std::vector<PageRange> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const PageRange& a, const PageRange& b) { return a.first < b.first; });
    std::vector<PageRange> merged;
    for (const PageRange& r : ranges) {
        // Widened, so a range that ends at the last page number still touches nothing past it.
        if (!merged.empty() && std::int64_t{r.first} <= std::int64_t{merged.back().last} + 1) {
            // The maximum matters for nested ranges: {2, 3} after {1, 9} must not shorten it to 3.
            merged.back().last = std::max(merged.back().last, r.last);
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

}  // namespace penrill::print
