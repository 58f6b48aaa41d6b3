/*
 * Checks and repairs UTF-8 with one shared step. Both public functions walk the bytes from the
 * front, pass over ASCII themselves and hand other bytes to sequence_length, which gives either
 * the length to advance or the count of bad bytes. The check stops at the first bad sequence,
 * while the repair writes U+FFFD and carries on behind it.
 */
#include "platform/utf8.h"

#include <cstdint>
#include <cstring>

namespace penrill {

namespace {

// Length of the well-formed sequence starting at `i`, or 0 with `bad` set to the
// number of bytes that form the maximal ill-formed subpart there.
std::size_t sequence_length(const unsigned char* s, std::size_t n, std::size_t i, std::size_t& bad) {
    // Callers deal with ASCII first; a byte below 0x80 would be reported as bad here.
    const unsigned char lead = s[i];
    std::size_t need;
    // Narrowed for the first continuation byte only, which is enough to exclude overlong forms,
    // surrogates and values that are too high.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= n) {
            bad = k;
            return 0;
        }
        const unsigned char c = s[i + k];
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        if (c < min || c > max) {
            // Counts the bytes accepted so far, without the offending one, which may start a
            // sequence itself: E2 9C 61 gives 2, ED A0 gives 1.
            bad = k;
            return 0;
        }
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Documents are mostly ASCII: skip it eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            // The mask tests the top bit of all eight bytes, so byte order does not matter.
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t len = sequence_length(s, n, i, bad);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::string out;
    out.reserve(n + 8);
    std::size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            out += static_cast<char>(s[i++]);
            continue;
        }
        std::size_t bad = 0;
        const std::size_t len = sequence_length(s, n, i, bad);
        if (len) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            i += bad;
        }
    }
    return out;
}

}  // namespace penrill
