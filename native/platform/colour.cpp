/*
 * Turns a JSON value into an Rgba colour, accepting a "#" hex string, an array of three or four
 * numbers, or an object with named channels. The JSON type picks the form, and one bad channel
 * rejects the whole value. Alpha may be left out in each form and is then 255.
 */
#include "platform/colour.h"

#include <string>

namespace penrill::shell {

namespace {

std::optional<std::uint8_t> channel(const nlohmann::json& v) {
    // Fractional number types are refused even when whole, so 255.0 is not a channel.
    if (!v.is_number_integer() && !v.is_number_unsigned()) return std::nullopt;
    auto n = v.get<long long>();
    // An unsigned value too big for long long turns negative in the conversion and is refused here
    // too.
    if (n < 0 || n > 255) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Rgba> from_hex(const std::string& text) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    std::string digits = text.substr(1);
    if (digits.size() == 3 || digits.size() == 4) {
        std::string wide;
        // Short forms double each digit: "#1af" becomes "11aaff", which gives 17, 170, 255.
        for (char c : digits) wide += std::string(2, c);
        digits = wide;
    }
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    std::uint8_t parts[4] = {0, 0, 0, 255};
    // Six digits fill only three parts, leaving the preset alpha.
    for (std::size_t i = 0; i < digits.size() / 2; ++i) {
        int hi = hex_digit(digits[2 * i]), lo = hex_digit(digits[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        parts[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Rgba{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

std::optional<Rgba> parse_colour(const nlohmann::json& value) {
    if (value.is_string()) return from_hex(value.get<std::string>());
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        Rgba out;
        std::uint8_t* fields[] = {&out.r, &out.g, &out.b, &out.a};
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto c = channel(value[i]);
            if (!c) return std::nullopt;
            *fields[i] = *c;
        }
        return out;
    }
    if (value.is_object()) {
        Rgba out;
        const char* names[] = {"red", "green", "blue", "alpha"};
        std::uint8_t* fields[] = {&out.r, &out.g, &out.b, &out.a};
        for (int i = 0; i < 4; ++i) {
            if (!value.contains(names[i])) {
                // Only alpha, the last name, may be missing.
                if (i == 3) break;
                return std::nullopt;
            }
            auto c = channel(value[names[i]]);
            if (!c) return std::nullopt;
            *fields[i] = *c;
        }
        return out;
    }
    return std::nullopt;
}

}  // namespace penrill::shell
