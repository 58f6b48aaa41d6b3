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

class App {
public:
    AppBuilder builder;
    ApplicationContext context;
    WebKitWebContext* web_context = nullptr;
    std::map<std::string, std::shared_ptr<WindowState>, std::less<>> windows;
};

/// Creates the windows of the configuration, hidden or shown as configured.
void create_configured_windows(App& app);

/// Registers the app scheme that serves the embedded front end.
void register_asset_scheme(App& app);

/// Installs the page bridge (script and message handler) on a content manager.
void install_page_bridge(App& app, WebKitUserContentManager* manager, const std::string& window_label,
                         const std::string& webview_label);

/// Runs a shell command of the page ("plugin:<facility>|<command>"); false when unknown.
bool run_shell_command(App& app, const std::shared_ptr<WindowState>& caller, CommandCall& call);

/// Records the main thread; called once before the loop starts.
void mark_main_thread();

GdkRGBA to_gdk(Rgba colour);

}  // namespace penrill::shell
