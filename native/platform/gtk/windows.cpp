// Creates the configured windows with their web views.
#include "platform/access_control.h"
#include "platform/gtk/gtk_app.h"
#include "platform/render_node.h"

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

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* link = static_cast<WindowLink*>(data);
    // With a page listener the page decides, and destroys the window itself.
    return emit_event(*link->app, link->state->label, "penrill://close-requested", nullptr) ? TRUE : FALSE;
}

bool is_external_scheme(const std::string& uri) {
    for (const char* scheme : {"http:", "https:", "mailto:", "tel:"}) {
        if (uri.starts_with(scheme)) return true;
    }
    return false;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* app = static_cast<App*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string uri = raw ? raw : "";
    // Only the app's own pages (and the test host's page) load, in any frame:
    // a data:, srcdoc or foreign frame would run code the app never served.
    // An empty frame holds nothing and shares the page's policy.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (uri.starts_with(std::string(kAppOrigin) + "/") || uri == "about:blank" ||
         (!app->builder.start_url_override.empty() && uri == app->builder.start_url_override))) {
        return FALSE;
    }
    // Anything else never replaces the editor in its window; addresses for the
    // system browser go there when the user followed a link.
    webkit_policy_decision_ignore(decision);
    if (webkit_navigation_action_is_user_gesture(action) && is_external_scheme(uri) && app->context.access &&
        !app->context.access->check_open_url(uri)) {
        g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
    }
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* link = static_cast<WindowLink*>(data);
    // A new page starts with no listeners; stale ones would swallow close requests.
    for (auto it = link->app->events.by_event.begin(); it != link->app->events.by_event.end();) {
        std::erase_if(it->second, [&](const EventListener& l) { return l.window_label == link->state->label; });
        it = it->second.empty() ? link->app->events.by_event.erase(it) : std::next(it);
    }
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
        // With no GPU the engine composites through a software GL: about 100 MiB more
        // in the web process and slower frames than drawing straight into the view.
        static const bool gpu = has_render_node();
        if (!gpu) {
            webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(state->view),
                                                             WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        }
        if (config.backgroundColor) {
            set_window_background(WindowHandle(state), *config.backgroundColor);
            set_webview_background(WindowHandle(state), *config.backgroundColor);
        }

        auto* link = new WindowLink{&app, state};
        g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), link,
                              [](gpointer data, GClosure*) { delete static_cast<WindowLink*>(data); },
                              GConnectFlags(0));
        watch_page_crashes(app, state);
        g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), link);
        g_signal_connect(state->view, "load-changed", G_CALLBACK(on_load_changed), link);
        g_signal_connect(state->view, "decide-policy", G_CALLBACK(on_decide_policy), &app);
        if (config.dragDropEnabled) connect_file_drops(app, state);
        if (app.builder.automation_allowed) {
            g_signal_connect(state->view, "close", G_CALLBACK(on_automation_close), state.get());
        }

        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        if (GtkWidget* bar = realise_menu_bar(app, *state)) gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(state->view), TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        gtk_widget_show(box);
        gtk_widget_show(GTK_WIDGET(state->view));
        app.windows[config.label] = state;

        std::string uri = std::string(kAppOrigin) + "/" + config.url;
        if (!app.builder.start_url_override.empty()) uri = app.builder.start_url_override;
        webkit_web_view_load_uri(state->view, uri.c_str());
        if (config.visible) gtk_widget_show(GTK_WIDGET(window));
    }
}

}  // namespace penrill::shell
