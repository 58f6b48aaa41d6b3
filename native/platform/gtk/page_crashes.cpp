// What a window does when its page's web process ends: reload, but never in
// a loop. A page that keeps crashing waits for the user instead.
#include "platform/gtk/gtk_app.h"
#include "platform/reload_budget.h"

namespace penrill::shell {

namespace {

constexpr const char* kStoppedText = "The page stopped unexpectedly.";

struct CrashWatch {
    App* app;
    std::shared_ptr<WindowState> state;
    ReloadBudget budget;
    GtkWidget* message = nullptr;  // the open message, if any
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* watch = static_cast<CrashWatch*>(data);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    watch->message = nullptr;
    // The page keeps its stored session; reloading starts it from there.
    if (response == GTK_RESPONSE_ACCEPT && watch->state->view) webkit_web_view_reload(watch->state->view);
}

void show_stopped_message(CrashWatch& watch) {
    if (watch.message || !watch.state->window) return;
    const std::string& name = watch.app->context.config.productName;
    GtkWidget* dialog = gtk_message_dialog_new(watch.state->window, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_NONE, "%s", name.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", kStoppedText);
    gtk_window_set_title(GTK_WINDOW(dialog), name.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Close", GTK_RESPONSE_CLOSE, "_Reload", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), &watch);
    watch.message = dialog;
    // The window may not have been revealed by a page that never ran.
    gtk_widget_show(GTK_WIDGET(watch.state->window));
    gtk_widget_show(dialog);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto* watch = static_cast<CrashWatch*>(data);
    // A crashed page would leave a blank window; reloading restores the session.
    if (watch->budget.try_spend(ReloadBudget::Clock::now())) {
        webkit_web_view_reload(view);
    } else {
        show_stopped_message(*watch);
    }
}

}  // namespace

void watch_page_crashes(App& app, const std::shared_ptr<WindowState>& window) {
    auto* watch = new CrashWatch{&app, window, ReloadBudget{}};
    g_signal_connect_data(window->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), watch,
                          [](gpointer data, GClosure*) { delete static_cast<CrashWatch*>(data); }, GConnectFlags(0));
}

}  // namespace penrill::shell
