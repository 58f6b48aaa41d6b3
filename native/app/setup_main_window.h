#pragma once
#include "platform/shell.h"

namespace penrill::app {

/// Themes the window `main` and its web view, sets its icon and starts the reveal fallback.
void setup_main_window(shell::App& app);

/// Shows and focuses the window 8 seconds on, unless it is visible by then.
void reveal_if_still_hidden(shell::WindowHandle window);

/// The window colour for a theme; a theme that could not be read counts as light.
shell::Rgba window_colour(std::optional<shell::Theme> theme);

}  // namespace penrill::app
