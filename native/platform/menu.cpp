/*
 * Builds a menu bar as plain data, from the inside out: entries go into submenus, and submenus
 * into a menu. Missing ids, missing titles and unreadable shortcuts are refused as each piece is
 * made, so the error surfaces before the pieces are assembled.
 */
#include "platform/menu.h"

namespace penrill::shell {

// Peels modifiers off the front until no separator is left, and the remainder is the key. "Cmd++"
// splits at index 3, leaving "+" as the key. Modifier names are case-sensitive, so "cmd+s" gives
// none.
std::optional<Shortcut> parse_shortcut(std::string_view text) {
    Shortcut shortcut;
    while (!text.empty()) {
        // The key itself may be "+", so only split on a "+" that has text after it.
        auto plus = text.find('+', 1);
        std::string_view part = text.substr(0, plus);
        text = plus == std::string_view::npos ? std::string_view{} : text.substr(plus + 1);
        if (plus == std::string_view::npos) {
            if (part.empty()) return std::nullopt;
            shortcut.key = std::string(part);
            // Single letters are lowered so that "Cmd+S" and "Cmd+s" compare equal. Longer names
            // such as "Tab" keep their case.
            if (shortcut.key.size() == 1 && shortcut.key[0] >= 'A' && shortcut.key[0] <= 'Z') {
                shortcut.key[0] = static_cast<char>(shortcut.key[0] - 'A' + 'a');
            }
            return shortcut;
        }
        if (part == "Cmd" || part == "Command" || part == "CmdOrCtrl" || part == "CommandOrControl") {
            shortcut.primary = true;
        } else if (part == "Ctrl" || part == "Control") {
            shortcut.control = true;
        } else if (part == "Shift") {
            shortcut.shift = true;
        } else if (part == "Alt" || part == "Option") {
            shortcut.alt = true;
        } else {
            return std::nullopt;
        }
    }
    // Reached when the text is empty or ends after a modifier, as in "Cmd+".
    return std::nullopt;
}

Result<MenuEntry> new_menu_item(std::string id, std::string title, bool enabled, std::string_view shortcut) {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::Own;
    if (id.empty()) return CommandError{"a menu item needs an id"};
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.enabled = enabled;
    // An empty text means the item has no shortcut and is not an error.
    if (!shortcut.empty()) {
        entry.shortcut = parse_shortcut(shortcut);
        if (!entry.shortcut) return CommandError{"unknown shortcut " + std::string(shortcut)};
    }
    return entry;
}

MenuEntry new_standard_item(StandardItem kind, std::optional<AboutMetadata> about) {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::Standard;
    entry.standard = kind;
    entry.about = std::move(about);
    return entry;
}

// A default-constructed entry already has the Separator kind.
MenuEntry new_separator() { return MenuEntry{}; }

Result<Submenu> new_submenu(std::string title, bool enabled, std::vector<MenuEntry> items) {
    if (title.empty()) return CommandError{"a submenu needs a title"};
    return Submenu{std::move(title), enabled, std::move(items), false};
}

void set_windows_menu(Submenu& submenu) { submenu.windows_menu = true; }

Result<Menu> new_menu(std::vector<Submenu> submenus) { return Menu{std::move(submenus)}; }

}  // namespace penrill::shell
