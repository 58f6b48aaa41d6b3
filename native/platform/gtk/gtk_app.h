#pragma once
// Private state of the GTK/WebKitGTK backend. Everything here is touched on
// the main thread only, except the shared WindowState pointer itself.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/shell.h"

namespace penrill::shell {

struct WindowState {
    std::string label;
    GtkWindow* window = nullptr;   // null once destroyed
    WebKitWebView* view = nullptr;
    GtkCssProvider* background_css = nullptr;
};

/// The page's event listeners: event name to (event id, callback id, window label).
struct EventListener {
    std::uint64_t event_id;
    std::uint64_t handler;
    std::string window_label;
};
struct EventRegistry {
    std::uint64_t next_id = 1;
    std::map<std::string, std::vector<EventListener>, std::less<>> by_event;
};

class App {
public:
    AppBuilder builder;
    ApplicationContext context;
    WebKitWebContext* web_context = nullptr;
    std::map<std::string, std::shared_ptr<WindowState>, std::less<>> windows;
    std::optional<Menu> menu;
    EventRegistry events;
};

/// Creates the windows of the configuration, hidden or shown as configured.
void create_configured_windows(App& app);

/// Reloads the window's page after its web process ends, at most a few times a
/// minute; then asks the user, leaving the page's stored session as it is.
void watch_page_crashes(App& app, const std::shared_ptr<WindowState>& window);

/// Registers the app scheme that serves the embedded front end.
void register_asset_scheme(App& app);

/// Installs the page bridge (script and message handler) on a content manager.
void install_page_bridge(App& app, WebKitUserContentManager* manager, const std::string& window_label,
                         const std::string& webview_label);

/// Runs an admitted shell command of the page ("plugin:<facility>|<command>") and answers it.
void run_shell_command(App& app, const std::shared_ptr<WindowState>& caller, CommandCall& call);

/// Builds the window's menu bar and wires key routing: the page sees keys first.
GtkWidget* realise_menu_bar(App& app, WindowState& window);

/// Greys the window's own menu item `id` and shows `busy_title`, or with none gives it back as built.
bool show_menu_item_busy(WindowState& window, const std::string& id, const std::optional<std::string>& busy_title);

/// Delivers an event to the page's listeners of `event` in `window_label`; false when none listens.
bool emit_event(App& app, const std::string& window_label, std::string_view event, const Json& payload);

/// Sends the page's file drags and drops as shell events instead of page drops.
void connect_file_drops(App& app, const std::shared_ptr<WindowState>& window);

/// Records the main thread; called once before the loop starts.
void mark_main_thread();

GdkRGBA to_gdk(Rgba colour);

}  // namespace penrill::shell
