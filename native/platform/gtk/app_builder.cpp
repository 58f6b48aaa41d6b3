// Builder operations and the run of the application's main loop.
#include <cstdlib>

#include "platform/gtk/gtk_app.h"
#include "platform/invoke_key.h"

namespace penrill::shell {

AppBuilder new_app_builder() {
    AppBuilder builder;
    auto key = draw_invoke_key();
    if (!key) fatal("failed to set up the application: the system's entropy source gave no invoke key");
    builder.invoke_key = std::move(*key);
    // Until a handler is set, every call is unknown.
    builder.command_handler = [](CommandCall) { return false; };
    builder.setup_hook = [](App&) {};
    return builder;
}

void register_facility(AppBuilder& builder, Facility facility) {
    if (facility.name.empty()) fatal("a shell facility must have a name");
    builder.facilities.push_back(std::move(facility));
}

void set_menu_factory(AppBuilder& builder, MenuFactory factory) { builder.menu_factory = std::move(factory); }
void add_menu_event_listener(AppBuilder& builder, MenuEventListener listener) {
    builder.menu_listeners.push_back(std::move(listener));
}
void set_command_handler(AppBuilder& builder, CommandHandler handler) { builder.command_handler = std::move(handler); }
const ApplicationContext& app_context(const App& app) { return app.context; }
void set_setup_hook(AppBuilder& builder, SetupHook hook) { builder.setup_hook = std::move(hook); }
void allow_automation(AppBuilder& builder) { builder.automation_allowed = true; }

namespace {

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* app = static_cast<App*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app->context.config.productName.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(app->context.package.version.major),
                                        static_cast<guint64>(app->context.package.version.minor),
                                        static_cast<guint64>(app->context.package.version.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                         auto* app = static_cast<App*>(data);
                         auto main = app->windows.find("main");
                         return main == app->windows.end() ? nullptr : main->second->view;
                     }),
                     app);
}

gboolean first_event(gpointer data) {
    auto* app = static_cast<App*>(data);
    create_configured_windows(*app);
    app->builder.setup_hook(*app);
    return G_SOURCE_REMOVE;
}

}  // namespace

std::string build_and_run(AppBuilder builder, ApplicationContext context) {
    mark_main_thread();
    if (!gtk_init_check(nullptr, nullptr)) return "failed to run the GTK shell: cannot open a display";
    // The page blinks its carets and rests them after a while without input; the
    // engine's own blink never rests, and every blink repaints and composites the view.
    // Its caret is kept solid by a blink time too long to end, not by turning blinking
    // off: with blinking off the engine services its caret at every display refresh.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", G_MAXINT, nullptr);

    static App app;  // lives until the process exits
    app.builder = std::move(builder);
    app.context = std::move(context);
    if (!app.context.assets) return "failed to run the GTK shell: the application context has no assets";
    app.context.assets->setup();
    g_set_prgname(app.context.config.identifier.c_str());
    g_set_application_name(app.context.config.productName.c_str());

    // Page storage lives under the identifier so it survives restarts.
    std::string data_dir = std::string(g_get_user_data_dir()) + "/" + app.context.config.identifier;
    std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + app.context.config.identifier;
    WebKitWebsiteDataManager* data_manager = WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                     "base-cache-directory", cache_dir.c_str(), nullptr));
    app.web_context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    register_asset_scheme(app);
    if (app.builder.menu_factory) {
        auto menu = app.builder.menu_factory(app);
        if (!menu) return "failed to build the application menu: " + menu.error().text;
        app.menu = std::move(menu.value());
    }
    if (app.builder.automation_allowed) {
        webkit_web_context_set_automation_allowed(app.web_context, TRUE);
        g_signal_connect(app.web_context, "automation-started", G_CALLBACK(on_automation_started), &app);
    }

    // The windows are made at the loop's first event, before anything else runs.
    g_idle_add_full(G_PRIORITY_HIGH, first_event, &app, nullptr);
    gtk_main();
    std::exit(0);
}

}  // namespace penrill::shell
