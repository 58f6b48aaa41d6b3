/*
 * Wraps the bytes between two externally defined symbols in a span, without copying them.
 */
#include "app/window_icon.h"

extern "C" const std::uint8_t penrill_window_icon_png[];
extern "C" const std::uint8_t penrill_window_icon_png_end[];

namespace penrill::app {

std::span<const std::uint8_t> window_icon_png() {
    return {penrill_window_icon_png, penrill_window_icon_png_end};
}

}  // namespace penrill::app
