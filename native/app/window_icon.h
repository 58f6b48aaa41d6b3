#pragma once
#include <cstdint>
#include <span>

namespace penrill::app {

/// The window icon: the same 128x128 PNG the page names as its icon.
std::span<const std::uint8_t> window_icon_png();

}  // namespace penrill::app
