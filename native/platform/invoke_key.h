#pragma once
// The per-launch key that every page call must carry.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace penrill::shell {

/// Z85 text of `bytes` (length a multiple of 4): each big-endian 4-byte group becomes 5 characters.
std::string z85_encode(std::span<const std::uint8_t> bytes);

/// 16 bytes from the system's entropy source as 20 characters of Z85, or none when the source fails.
std::optional<std::string> draw_invoke_key();

}  // namespace penrill::shell
