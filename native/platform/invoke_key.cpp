/*
 * Draws random bytes from the kernel and encodes them as printable text. The buffer is filled
 * completely before encoding, so a failed read yields no key rather than a partly random one.
 */
#include "platform/invoke_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

namespace penrill::shell {

namespace {
constexpr char kZ85Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::string z85_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    // A tail shorter than four bytes is left out of the text.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                              (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
        char group[5];
        // Remainders come out lowest digit first, so the group fills from the right: bytes 0, 0,
        // 0, 86 give "00011".
        for (int k = 4; k >= 0; --k) {
            group[k] = kZ85Alphabet[value % 85];
            value /= 85;
        }
        out.append(group, 5);
    }
    return out;
}

std::optional<std::string> draw_invoke_key() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // A call may return fewer bytes than asked or be interrupted by a signal, so the loop
        // resumes at the first unfilled byte.
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    return z85_encode(bytes);
}

}  // namespace penrill::shell
