/*
 * Prepares the window "main": background colours, icon, and a detached thread that reveals the
 * window if it stays hidden. If the window is not found, nothing is done.
 */
#include "app/setup_main_window.h"

#include <chrono>

#include "app/window_icon.h"

namespace penrill::app {

namespace {
constexpr shell::Rgba kDarkColour{16, 20, 18, 255};    // "#101412"
constexpr shell::Rgba kLightColour{228, 234, 230, 255};  // "#e4eae6"
constexpr auto kRevealDelay = std::chrono::seconds(8);
}  // namespace

shell::Rgba window_colour(std::optional<shell::Theme> theme) {
    return theme == shell::Theme::Dark ? kDarkColour : kLightColour;
}

void reveal_if_still_hidden(shell::WindowHandle window) {
    shell::sleep_full(kRevealDelay);
    // Only a clear "not visible" goes on; a failed query means the window is gone.
    if (shell::query_window_visible(window) != std::optional<bool>(false)) return;
    shell::show_window(window);
    shell::focus_window(window);
}

void setup_main_window(shell::App& app) {
    auto window = shell::find_webview_window(app, "main");
    if (!window) return;

    const shell::Rgba colour = window_colour(shell::query_window_theme(*window));
    // The web view is coloured only if the window accepted its colour.
    if (shell::set_window_background(*window, colour)) shell::set_webview_background(*window, colour);

    // An icon that cannot be decoded or made is skipped, whereas a thread that cannot start is
    // fatal, as the hidden window would lose its fallback.
    if (auto picture = shell::decode_image_rgba8(window_icon_png())) {
        if (auto icon = shell::make_window_icon(picture->rgba, picture->width, picture->height)) {
            shell::set_window_icon(*window, *icon);
        }
    }

    std::string error;
    // The thread outlives this function, so it owns a cloned handle.
    if (!shell::spawn_detached_thread([handle = shell::clone_window_handle(*window)]() mutable {
            reveal_if_still_hidden(std::move(handle));
        }, &error)) {
        shell::fatal("failed to spawn thread: " + error);
    }
}

}  // namespace penrill::app
