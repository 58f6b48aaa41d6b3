#pragma once
// The platform-neutral description of a menu bar, built by the program's menu
// factory and realised by the backend.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace penrill::shell {

/// A keyboard shortcut in the shell's notation ("Cmd+Shift+S", "Ctrl+Tab").
struct Shortcut {
    bool primary = false;  // "Cmd": the platform's primary modifier (Control here)
    bool control = false;  // "Ctrl"
    bool shift = false;
    bool alt = false;
    std::string key;       // "s", "/", "Tab"
    bool operator==(const Shortcut&) const = default;
};

/// Reads a shortcut text; none when a part is unknown or the key is missing.
std::optional<Shortcut> parse_shortcut(std::string_view text);

/// Items the platform carries out itself.
enum class StandardItem {
    About, Services, Hide, HideOthers, ShowAll,
    Undo, Redo, Cut, Copy, Paste, SelectAll,
    Fullscreen, Minimize, Zoom,
};

/// The facts the About panel shows.
struct AboutMetadata {
    std::string name;
    std::string version;
};

/// One entry of a submenu.
struct MenuEntry {
    enum class Kind { Own, Standard, Separator };
    Kind kind = Kind::Separator;
    std::string id;
    std::string title;
    bool enabled = true;
    std::optional<Shortcut> shortcut;
    StandardItem standard = StandardItem::About;
    std::optional<AboutMetadata> about;
};

struct Submenu {
    std::string title;
    bool enabled = true;
    std::vector<MenuEntry> items;
    bool windows_menu = false;
};

/// The menu bar: submenus in order.
struct Menu {
    std::vector<Submenu> submenus;
};

/// An item of the program's own; fails when the shortcut cannot be read.
Result<MenuEntry> new_menu_item(std::string id, std::string title, bool enabled, std::string_view shortcut);
/// A standard item; the About item takes the facts it shows.
MenuEntry new_standard_item(StandardItem kind, std::optional<AboutMetadata> about = std::nullopt);
MenuEntry new_separator();
Result<Submenu> new_submenu(std::string title, bool enabled, std::vector<MenuEntry> items);
/// Marks a submenu as the application's window menu.
void set_windows_menu(Submenu& submenu);
Result<Menu> new_menu(std::vector<Submenu> submenus);

}  // namespace penrill::shell
