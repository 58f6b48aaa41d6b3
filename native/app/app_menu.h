#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace penrill::app {

/// The menu bar: the application menu, File, Edit, View and Window.
Result<shell::Menu> build_app_menu(shell::App& app);

/// Replays a chosen item of the program's own in the page, or asks the window to close for "quit".
void handle_menu_event(shell::App& app, std::string id);

/// The script that dispatches the item's keystroke in the page; none for ids outside the bridge table.
std::optional<std::string> menu_key_script(std::string_view id);

}  // namespace penrill::app
