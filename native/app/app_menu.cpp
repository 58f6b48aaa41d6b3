/*
 * Builds the menu bar and turns a chosen item into a keystroke in the page. build_app_menu
 * assembles each submenu through a MenuBuilder chain and returns the first failure it meets. The
 * ids given to `own` are the link to the second half: handle_menu_event receives one, treats
 * "quit" itself and passes the rest to menu_key_script, which looks them up in kBridge. An id
 * missing from that table produces no script, so a new item needs a row there or a case in the
 * handler.
 */
#include "app/app_menu.h"

#include <array>

namespace penrill::app {

namespace {

struct KeyBridge {
    std::string_view id;
    // Lower-case even where shift is set: "save-as" sends 's' with shiftKey true, whereas a real
    // keyboard would normally report 'S'.
    std::string_view key;
    bool meta;
    bool ctrl;
    bool shift;
};

// Each item becomes the keystroke the page's own shortcut listener expects.
constexpr std::array<KeyBridge, 10> kBridge = {{
    {"new", "n", true, false, false},
    {"open", "o", true, false, false},
    {"save", "s", true, false, false},
    {"save-as", "s", true, false, true},
    {"print", "p", true, false, false},
    {"close-tab", "w", true, false, false},
    {"toggle-mode", "/", true, false, false},
    {"cycle-theme", "d", true, false, true},
    {"next-tab", "Tab", false, true, false},
    {"previous-tab", "Tab", false, true, true},
}};

// Spells the value as a JavaScript literal for the script text.
const char* flag(bool value) { return value ? "true" : "false"; }

// The first failing step ends the build with its failure.
struct MenuBuilder {
    // Once set, `own` does nothing more and `submenu` returns this instead of a menu. The other
    // steps may still append, but those items are dropped with the builder.
    std::optional<CommandError> failure;
    std::vector<shell::MenuEntry> items;

    MenuBuilder& own(std::string id, std::string title, std::string_view shortcut) {
        if (failure) return *this;
        auto item = shell::new_menu_item(std::move(id), std::move(title), true, shortcut);
        if (!item) failure = item.error();
        else items.push_back(std::move(item.value()));
        return *this;
    }
    MenuBuilder& standard(shell::StandardItem kind, std::optional<shell::AboutMetadata> about = std::nullopt) {
        items.push_back(shell::new_standard_item(kind, std::move(about)));
        return *this;
    }
    MenuBuilder& separator() {
        items.push_back(shell::new_separator());
        return *this;
    }
    // Ends the chain and moves the items out, so a builder serves for one submenu. The earlier
    // steps return a reference to a temporary, which lives only until the end of the full
    // expression.
    Result<shell::Submenu> submenu(std::string title) {
        if (failure) return *failure;
        return shell::new_submenu(std::move(title), true, std::move(items));
    }
};

}  // namespace

std::optional<std::string> menu_key_script(std::string_view id) {
    // The match is exact and case-sensitive.
    for (const KeyBridge& entry : kBridge) {
        if (entry.id != id) continue;
        // The key goes into a quoted JavaScript string without escaping, so a table key must not
        // hold a single quote or a backslash. For "next-tab" the object starts
        // {key:'Tab',metaKey:false,ctrlKey:true,shiftKey:false.
        return "window.dispatchEvent(new KeyboardEvent('keydown',{key:'" + std::string(entry.key) +
               "',metaKey:" + flag(entry.meta) + ",ctrlKey:" + flag(entry.ctrl) + ",shiftKey:" + flag(entry.shift) +
               ",bubbles:true,cancelable:true}))";
    }
    return std::nullopt;
}

Result<shell::Menu> build_app_menu(shell::App& app) {
    const shell::ApplicationContext& context = shell::app_context(app);
    const std::string name = context.package.name;
    const std::string version = context.config.version;
    using shell::StandardItem;

    std::vector<shell::Submenu> submenus;
    // Returns nothing on success, so the body of each `if (auto failed = ...)` below runs only on
    // an error. Submenus are collected in the order of these calls.
    auto add = [&](Result<shell::Submenu> submenu) -> std::optional<CommandError> {
        if (!submenu) return submenu.error();
        submenus.push_back(std::move(submenu.value()));
        return std::nullopt;
    };

    if (auto failed = add(MenuBuilder{}
                              .standard(StandardItem::About, shell::AboutMetadata{name, version})
                              .separator()
                              .standard(StandardItem::Services)
                              .separator()
                              .standard(StandardItem::Hide)
                              .standard(StandardItem::HideOthers)
                              .standard(StandardItem::ShowAll)
                              .separator()
                              .own("quit", "Quit " + name, "Cmd+Q")
                              .submenu(name)))
        return *failed;
    if (auto failed = add(MenuBuilder{}
                              .own("new", "New", "Cmd+N")
                              .own("open", "Open\u2026", "Cmd+O")
                              .separator()
                              .own("save", "Save", "Cmd+S")
                              .own("save-as", "Save As\u2026", "Cmd+Shift+S")
                              .separator()
                              .own("print", "Print\u2026", "Cmd+P")
                              .separator()
                              .own("close-tab", "Close Tab", "Cmd+W")
                              .submenu("File")))
        return *failed;
    if (auto failed = add(MenuBuilder{}
                              .standard(StandardItem::Undo)
                              .standard(StandardItem::Redo)
                              .separator()
                              .standard(StandardItem::Cut)
                              .standard(StandardItem::Copy)
                              .standard(StandardItem::Paste)
                              .standard(StandardItem::SelectAll)
                              .submenu("Edit")))
        return *failed;
    if (auto failed = add(MenuBuilder{}
                              .own("toggle-mode", "Show Markdown or Formatted Text", "Cmd+/")
                              .own("cycle-theme", "Change Theme", "Cmd+Shift+D")
                              .separator()
                              .standard(StandardItem::Fullscreen)
                              .submenu("View")))
        return *failed;
    // Built apart from `add` because set_windows_menu needs the finished submenu while it is still
    // held here, before it is moved into the list.
    auto window_menu = MenuBuilder{}
                           .standard(StandardItem::Minimize)
                           .standard(StandardItem::Zoom)
                           .separator()
                           .own("next-tab", "Show Next Tab", "Ctrl+Tab")
                           .own("previous-tab", "Show Previous Tab", "Ctrl+Shift+Tab")
                           .submenu("Window");
    if (!window_menu) return window_menu.error();
    shell::set_windows_menu(window_menu.value());
    submenus.push_back(std::move(window_menu.value()));
    return shell::new_menu(std::move(submenus));
}

void handle_menu_event(shell::App& app, std::string id) {
    auto window = shell::find_webview_window(app, "main");
    // Without the window there is nothing to act on, so the event is dropped, "quit" included.
    if (!window) return;
    // Handled before the table lookup, which has no row for it. It asks the window to close and
    // does not end the process here.
    if (id == "quit") {
        shell::request_window_close(*window);
        return;
    }
    if (auto script = menu_key_script(id)) shell::eval_script(*window, std::move(*script));
}

}  // namespace penrill::app
