// Creates the configured windows with their web views.
#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

namespace {

struct WindowLink {
    App* app;
    std::shared_ptr<WindowState> state;
};

void on_destroy(GtkWidget*, gpointer data) {
    auto* link = static_cast<WindowLink*>(data);
    link->state->window = nullptr;
    link->state->view = nullptr;
    link->app->windows.erase(link->state->label);
    // The application ends once its last window is gone.
    if (link->app->windows.empty()) gtk_main_quit();
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    // A crashed page would leave a blank window; reloading restores the session.
    webkit_web_view_reload(view);
}

void on_automation_close(WebKitWebView*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (state->window) gtk_widget_destroy(GTK_WIDGET(state->window));
}

}  // namespace

void create_configured_windows(App& app) {
    for (const WindowConfig& config : app.context.config.windows) {
        auto state = std::make_shared<WindowState>();
        state->label = config.label;
        state->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        GtkWindow* window = state->window;
        gtk_window_set_title(window, config.title.c_str());
        gtk_window_set_default_size(window, static_cast<int>(config.width), static_cast<int>(config.height));
        if (config.minWidth || config.minHeight) {
            GdkGeometry hints{};
            hints.min_width = static_cast<int>(config.minWidth.value_or(0));
            hints.min_height = static_cast<int>(config.minHeight.value_or(0));
            gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        }
        if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        gtk_window_set_resizable(window, config.resizable);
        gtk_window_set_decorated(window, config.decorations);
        gtk_window_set_focus_on_map(window, config.focus);
        if (app.context.default_window_icon.width) {
            set_window_icon(WindowHandle(state), app.context.default_window_icon);
        }

        WebKitUserContentManager* manager = webkit_user_content_manager_new();
        install_page_bridge(app, manager, config.label, config.label);
        state->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context,
                                                   "user-content-manager", manager, "is-controlled-by-automation",
                                                   app.builder.automation_allowed ? TRUE : FALSE, nullptr));
        g_object_unref(manager);
        if (config.backgroundColor) {
            set_window_background(WindowHandle(state), *config.backgroundColor);
            set_webview_background(WindowHandle(state), *config.backgroundColor);
        }

        auto* link = new WindowLink{&app, state};
        g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), link,
                              [](gpointer data, GClosure*) { delete static_cast<WindowLink*>(data); },
                              GConnectFlags(0));
        g_signal_connect(state->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
        if (app.builder.automation_allowed) {
            g_signal_connect(state->view, "close", G_CALLBACK(on_automation_close), state.get());
        }

        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(state->view));
        gtk_widget_show(GTK_WIDGET(state->view));
        app.windows[config.label] = state;

        std::string uri = std::string(kAppOrigin) + "/" + config.url;
        if (!app.builder.start_url_override.empty()) uri = app.builder.start_url_override;
        webkit_web_view_load_uri(state->view, uri.c_str());
        if (config.visible) gtk_widget_show(GTK_WIDGET(window));
    }
}

}  // namespace penrill::shell
