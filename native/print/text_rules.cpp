/*
 * Trims and lower-cases text by Unicode rules, falling back to ASCII rules when the bytes are not
 * valid UTF-8. Both entry points validate first, because the decoder reads continuation bytes
 * without bounds checks. Trimming returns a view into the caller's buffer, which must outlive it,
 * while lower-casing returns its own string.
 */
#include "print/text_rules.h"

#include <glib.h>

#include <cstdint>

#include "platform/utf8.h"

namespace penrill::print {

namespace {

// The Unicode White_Space property.
bool is_white_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the well-formed sequence at `i` (the text is known to be valid UTF-8).
std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(s[i]);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves just the lead byte's payload bits: for E3 80 80, length is 3, the mask is
    // 0x0F, and the result is 0x3000.
    std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string_view trim_text(std::string_view text) {
    if (!is_valid_utf8(text)) {
        // Only ASCII white space can be told apart in bytes that are not UTF-8.
        const auto first = text.find_first_not_of(" \t\n\v\f\r");
        if (first == std::string_view::npos) return {};
        return text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
    }
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!is_white_space(decode_at(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = text.size();
    // Text that is all white space has begin at the end already, so this loop is skipped and the
    // view is empty.
    while (end > begin) {
        // Step back over continuation bytes to the lead byte, since decoding must start there.
        std::size_t start = end - 1;
        while (start > begin && is_continuation(text[start])) --start;
        std::size_t length = 0;
        if (!is_white_space(decode_at(text, start, length))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string lowercase_text(std::string_view text) {
    if (!is_valid_utf8(text)) {
        std::string out(text);
        // Bytes above 0x7F pass through unchanged, whatever the locale.
        for (char& c : out) c = g_ascii_tolower(c);
        return out;
    }
    gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(lower);
    g_free(lower);
    return out;
}

}  // namespace penrill::print
