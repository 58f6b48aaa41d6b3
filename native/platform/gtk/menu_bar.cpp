// The window's menu bar, and key routing that lets the page see every key
// before a menu accelerator does (as key equivalents reach a Mac app).
#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

namespace {

// One per own menu item, holding its own copy of the id. The item's activate closure owns it and
// deletes it when the signal is disconnected.
struct ItemLink {
    App* app;
    std::string id;
};

// Shared by the standard items of one menu bar and owned by the bar, so no item frees it. It holds
// a plain pointer, so the WindowState must outlive the bar.
struct WindowLink {
    App* app;
    WindowState* window;
};

// Single characters convert by code, so "z" (0x7A) gives GDK_KEY_z; longer keys such as "F11" or
// "Tab" are looked up by GDK name. An unknown name yields GDK_KEY_VoidSymbol, which
// add_accelerator takes as no shortcut.
guint keyval_for(const std::string& key) {
    if (key == "/") return GDK_KEY_slash;
    if (key == "+") return GDK_KEY_plus;
    if (key.size() == 1) return gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(key[0])));
    return gdk_keyval_from_name(key.c_str());
}

void add_accelerator(GtkWidget* item, GtkAccelGroup* accels, const Shortcut& shortcut) {
    guint keyval = keyval_for(shortcut.key);
    if (keyval == 0 || keyval == GDK_KEY_VoidSymbol) return;
    int mods = 0;
    // The primary modifier is Ctrl on this platform, so primary and control set the same bit, and
    // a shortcut that names both still needs Ctrl once. Ctrl+Shift+Z ends up as the Control and
    // Shift masks together.
    if (shortcut.primary || shortcut.control) mods |= GDK_CONTROL_MASK;
    if (shortcut.shift) mods |= GDK_SHIFT_MASK;
    if (shortcut.alt) mods |= GDK_MOD1_MASK;
    gtk_widget_add_accelerator(item, "activate", accels, keyval, GdkModifierType(mods), GTK_ACCEL_VISIBLE);
    // Shift+Tab arrives as ISO_Left_Tab; the same item must answer it.
    if (keyval == GDK_KEY_Tab && shortcut.shift) {
        // The flags are zero here, so only the first accelerator is drawn in the menu and this one
        // works unseen.
        gtk_widget_add_accelerator(item, "activate", accels, GDK_KEY_ISO_Left_Tab, GdkModifierType(mods),
                                   GtkAccelFlags(0));
    }
}

void on_own_item(GtkMenuItem*, gpointer data) {
    auto* link = static_cast<ItemLink*>(data);
    for (auto& listener : link->app->builder.menu_listeners) listener(*link->app, link->id);
}

// Undo and Redo go to the focused editor as its own shortcut, so editors with
// their own history undo; plain fields fall back to the web view's undo.
constexpr const char* kUndoScript =
    "(function(){var t=document.activeElement||document.body;"
    "var e=new KeyboardEvent('keydown',{key:'z',code:'KeyZ',ctrlKey:true,shiftKey:%s,bubbles:true,cancelable:true});"
    "if(t.dispatchEvent(e))document.execCommand('%s');})()";

// Fills the two gaps of kUndoScript: shiftKey, then the editing command. Redo gives shiftKey true
// and 'redo', which an editor sees as Ctrl+Shift+Z. If the editor cancels the event, dispatchEvent
// returns false and execCommand is skipped, so one menu click does not undo twice.
void run_history(WindowState* window, bool redo) {
    if (!window->view) return;
    char script[512];
    std::snprintf(script, sizeof script, kUndoScript, redo ? "true" : "false", redo ? "redo" : "undo");
    webkit_web_view_evaluate_javascript(window->view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void on_standard_item(GtkMenuItem* item, gpointer data) {
    auto* link = static_cast<WindowLink*>(data);
    WindowState* window = link->window;
    // The state can outlive its GTK window, whose pointer is then null; the cases below use it
    // without checking again.
    if (!window->window) return;
    auto kind = static_cast<StandardItem>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "penrill-standard")));
    switch (kind) {
        case StandardItem::About: {
            const ApplicationContext& context = link->app->context;
            GtkWidget* about = gtk_about_dialog_new();
            gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(about), context.config.productName.c_str());
            gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(about), context.config.version.c_str());
            gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(about), nullptr);
            gtk_window_set_transient_for(GTK_WINDOW(about), window->window);
            gtk_window_set_modal(GTK_WINDOW(about), TRUE);
            // The dialog is not run in a nested loop: this returns while it is still open, and any
            // response, closing included, destroys it.
            g_signal_connect(about, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
            gtk_widget_show(about);
            break;
        }
        case StandardItem::Undo: run_history(window, false); break;
        case StandardItem::Redo: run_history(window, true); break;
        case StandardItem::Cut: webkit_web_view_execute_editing_command(window->view, WEBKIT_EDITING_COMMAND_CUT); break;
        case StandardItem::Copy: webkit_web_view_execute_editing_command(window->view, WEBKIT_EDITING_COMMAND_COPY); break;
        case StandardItem::Paste: webkit_web_view_execute_editing_command(window->view, WEBKIT_EDITING_COMMAND_PASTE); break;
        case StandardItem::SelectAll:
            webkit_web_view_execute_editing_command(window->view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
            break;
        case StandardItem::Fullscreen: {
            // The state comes from the GDK window, so it also reflects a change made by the window
            // manager. Before the window is realised there is no GDK window, and it counts as not
            // full screen.
            GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window->window));
            bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
            full ? gtk_window_unfullscreen(window->window) : gtk_window_fullscreen(window->window);
            break;
        }
        case StandardItem::Minimize: gtk_window_iconify(window->window); break;
        case StandardItem::Zoom:
            gtk_window_is_maximized(window->window) ? gtk_window_unmaximize(window->window)
                                                    : gtk_window_maximize(window->window);
            break;
        // Kinds for which standard_look has no look never become items, so they do not arrive
        // here.
        default: break;
    }
}

// The shortcut is text for parse_shortcut, or null for an item without one.
struct StandardLook {
    const char* title;
    const char* shortcut;
};

// Titles and shortcuts of a GTK desktop; items with no counterpart here are left out.
std::optional<StandardLook> standard_look(StandardItem kind) {
    switch (kind) {
        case StandardItem::About: return StandardLook{"About", nullptr};
        case StandardItem::Undo: return StandardLook{"Undo", "Ctrl+Z"};
        case StandardItem::Redo: return StandardLook{"Redo", "Ctrl+Shift+Z"};
        case StandardItem::Cut: return StandardLook{"Cut", "Ctrl+X"};
        case StandardItem::Copy: return StandardLook{"Copy", "Ctrl+C"};
        case StandardItem::Paste: return StandardLook{"Paste", "Ctrl+V"};
        case StandardItem::SelectAll: return StandardLook{"Select All", "Ctrl+A"};
        case StandardItem::Fullscreen: return StandardLook{"Full Screen", "F11"};
        case StandardItem::Minimize: return StandardLook{"Minimize", nullptr};
        case StandardItem::Zoom: return StandardLook{"Zoom", nullptr};
        // These kinds get no look, and realise_menu_bar leaves them out. With no default label, a
        // compiler that warns about incomplete switches points out a kind added later.
        case StandardItem::Services:
        case StandardItem::Hide:
        case StandardItem::HideOthers:
        case StandardItem::ShowAll: return std::nullopt;
    }
    return std::nullopt;
}

// Key under which a window stores its own item with this id: "save" becomes
// "penrill-menu-item:save". realise_menu_bar and show_menu_item_busy must build it alike. If two
// own items of a window share an id, the one added later is found.
std::string item_key(const std::string& id) { return "penrill-menu-item:" + id; }

// GtkWindow's own handler would try accelerators before the focused widget. Returning TRUE in both
// cases stops that handler, so a key the page has used cannot also activate a menu item.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
    GtkWindow* window = GTK_WINDOW(widget);
    // The focused widget (the page) first; an accelerator only for keys it left alone.
    if (gtk_window_propagate_key_event(window, event)) return TRUE;
    gtk_window_activate_key(window, event);
    return TRUE;
}

}  // namespace

// Key routing is connected before the menu check, so a window without a menu, for which this
// returns null, has it too. Otherwise the bar is returned without a parent, for the caller to
// place.
GtkWidget* realise_menu_bar(App& app, WindowState& window) {
    g_signal_connect(window.window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
    if (!app.menu) return nullptr;

    GtkAccelGroup* accels = gtk_accel_group_new();
    gtk_window_add_accel_group(window.window, accels);
    // The window took its own reference in the call above, which keeps the group valid for the
    // rest of this function.
    g_object_unref(accels);
    GtkWidget* bar = gtk_menu_bar_new();
    auto* window_link = new WindowLink{&app, &window};
    g_object_set_data_full(G_OBJECT(bar), "penrill-window-link", window_link,
                           [](gpointer p) { delete static_cast<WindowLink*>(p); });

    // Skipped entries leave last_was_separator as it was. Copy, separator, Hide, separator, Paste
    // therefore becomes Copy, separator, Paste: Hide has no look here, and the second separator
    // still finds the flag set.
    for (const Submenu& submenu : app.menu->submenus) {
        GtkWidget* top = gtk_menu_item_new_with_label(submenu.title.c_str());
        GtkWidget* menu = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(menu), accels);
        bool last_was_separator = true;  // no separator at the top or twice in a row
        for (const MenuEntry& entry : submenu.items) {
            GtkWidget* item = nullptr;
            if (entry.kind == MenuEntry::Kind::Separator) {
                if (last_was_separator) continue;
                item = gtk_separator_menu_item_new();
                last_was_separator = true;
            } else if (entry.kind == MenuEntry::Kind::Own) {
                item = gtk_menu_item_new_with_label(entry.title.c_str());
                auto* link = new ItemLink{&app, entry.id};
                g_signal_connect_data(item, "activate", G_CALLBACK(on_own_item), link,
                                      [](gpointer p, GClosure*) { delete static_cast<ItemLink*>(p); }, GConnectFlags(0));
                if (entry.shortcut) add_accelerator(item, accels, *entry.shortcut);
                // Found again by id, and given back its title, when it shows busy work.
                g_object_set_data(G_OBJECT(window.window), item_key(entry.id).c_str(), item);
                // The item keeps its own copy of the title, because the label itself is
                // overwritten while the item is busy.
                g_object_set_data_full(G_OBJECT(item), "penrill-title", g_strdup(entry.title.c_str()), g_free);
                last_was_separator = false;
            } else {
                auto look = standard_look(entry.standard);
                if (!look) continue;
                std::string title = look->title;
                if (entry.standard == StandardItem::About) title += " " + app.context.config.productName;
                item = gtk_menu_item_new_with_label(title.c_str());
                // All standard items share one handler and one link, so the kind travels on the
                // item itself; on_standard_item reads it back under the same key.
                g_object_set_data(G_OBJECT(item), "penrill-standard", GINT_TO_POINTER(static_cast<int>(entry.standard)));
                g_signal_connect(item, "activate", G_CALLBACK(on_standard_item), window_link);
                if (look->shortcut) {
                    // A shortcut text that does not parse leaves the item in place, only without
                    // an accelerator.
                    if (auto shortcut = parse_shortcut(look->shortcut)) add_accelerator(item, accels, *shortcut);
                }
                last_was_separator = false;
            }
            gtk_widget_set_sensitive(item, entry.enabled);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
        // A trailing separator left by skipped items goes too.
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        GList* last = g_list_last(children);
        // The loop never adds two separators in a row, so removing one is enough. An empty menu
        // gives a null list and is left alone.
        if (last && GTK_IS_SEPARATOR_MENU_ITEM(last->data)) gtk_widget_destroy(GTK_WIDGET(last->data));
        g_list_free(children);

        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
        gtk_widget_set_sensitive(top, submenu.enabled);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    }
    gtk_widget_show_all(bar);
    return bar;
}

// Returns false when the window is gone or has no own item with this id; standard items are not
// stored under item_key and so are never found. A busy title that is present but empty still
// counts as busy.
bool show_menu_item_busy(WindowState& window, const std::string& id, const std::optional<std::string>& busy_title) {
    if (!window.window) return false;
    auto* item = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window.window), item_key(id).c_str()));
    if (!item) return false;
    const auto* title = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "penrill-title"));
    gtk_menu_item_set_label(GTK_MENU_ITEM(item), busy_title ? busy_title->c_str() : title);
    gtk_widget_set_sensitive(item, !busy_title);
    return true;
}

}  // namespace penrill::shell
