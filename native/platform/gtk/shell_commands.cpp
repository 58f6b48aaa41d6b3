// The shell's own commands the page calls as "plugin:<facility>|<command>".
// Only admitted calls get here; a granted command this shell does not carry
// out is answered with a clear error.
#include <gio/gio.h>

#include <unordered_map>

#include "platform/access_control.h"
#include "platform/colour.h"
#include "platform/gtk/dialogs.h"
#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

namespace {

using Answer = Result<std::string>;

// Carries out the shell commands that a page calls and resolves each reply with JSON text or an
// error. run_shell_command builds a Call, deals with window destruction and dialogs itself, and
// looks the other names up in the table from handlers(). Window commands pass through with_window,
// which finds the target and checks that its GTK window is still there before the command touches
// it. The event commands share the listener lists in app.events. Apart from the command text a
// Call holds only references, so it must not outlive the run_shell_command that made it.
struct Call {
    App& app;
    const std::shared_ptr<WindowState>& caller;
    CommandCall& call;
    std::string command;  // the part after "|"
};

// The window a command addresses: its `label` argument, or the calling window.
Result<WindowHandle> target_window(Call& c) {
    // A call that comes without a calling window is aimed at "main".
    std::string label = c.caller ? c.caller->label : "main";
    // Arguments that are not a JSON object, or have no label, keep the default. A label that is
    // there but cannot be taken as text is an error and does not fall back to the caller's window.
    if (const Json* args = std::get_if<Json>(&c.call.args); args && args->is_object() && args->contains("label")) {
        auto text = take_string_arg(c.command, "label", c.call);
        if (!text) return text.error();
        label = text.value();
    }
    auto found = find_webview_window(c.app, label);
    if (!found) return CommandError{"window not found"};
    return *found;
}

// An Answer carries JSON text, so a command with nothing to give back answers the JSON word null.
Answer null_or_gone(bool ok) {
    if (!ok) return CommandError{"window not found"};
    return std::string("null");
}

// A window can be missing in two ways: no window has the label, or its state is still held but the
// GTK window in it is null. Both end in the same error, so `fn` may use s.window without a check.
// `fn` runs before this returns, which is why the commands can capture their Call by reference.
template <class Fn>
Answer with_window(Call& c, Fn&& fn) {
    auto window = target_window(c);
    if (!window) return window.error();
    if (!window.value().state()->window) return CommandError{"window not found"};
    return fn(*window.value().state(), window.value());
}

// Dumping puts quotes and escapes round a string, so a theme of dark goes out as "dark", quotes
// included. Text that is already JSON must not pass through here, or it would be quoted a second
// time.
Answer json(const Json& value) { return value.dump(); }

// The window and the webview colour commands differ only in `apply`. A false from it is answered
// as a missing window, while a value that does not parse is answered as a bad argument.
Answer colour_command(Call& c, bool (*apply)(const WindowHandle&, Rgba)) {
    return with_window(c, [&](WindowState&, const WindowHandle& handle) -> Answer {
        auto value = take_arg_value(c.call, "value");
        if (!value) return value.error();
        auto colour = parse_colour(value.value());
        if (!colour) return CommandError{"invalid args `value` for command `" + c.command + "`: not a colour"};
        return null_or_gone(apply(handle, *colour));
    });
}

// GTK measures in logical pixels and the answer is in device pixels: 800 by 600 at a scale factor
// of 2 is reported as 1600 by 1200.
Json size_of(GtkWidget* widget, bool outer) {
    int scale = gtk_widget_get_scale_factor(widget);
    int width = 0, height = 0;
    if (outer && GTK_IS_WINDOW(widget)) {
        gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    } else {
        width = gtk_widget_get_allocated_width(widget);
        height = gtk_widget_get_allocated_height(widget);
    }
    return {{"width", width * scale}, {"height", height * scale}};
}

Json position_of(GtkWindow* window) {
    int x = 0, y = 0;
    gtk_window_get_position(window, &x, &y);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    return {{"x", x * scale}, {"y", y * scale}};
}

bool window_state(GtkWindow* window, GdkWindowState flag) {
    // A window that has not been realised has no GdkWindow yet; the flag then reads as not set.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk && (gdk_window_get_state(gdk) & flag);
}

Answer listen(Call& c) {
    auto event = take_string_arg(c.command, "event", c.call);
    if (!event) return event.error();
    auto handler = take_arg_value(c.call, "handler");
    if (!handler) return handler.error();
    // A fraction such as 1.5 is refused here, because get<std::uint64_t> would cut it to 1 without
    // a word and name another callback.
    if (!handler.value().is_number_unsigned() && !handler.value().is_number_integer()) {
        return CommandError{"invalid args `handler` for command `listen`: expected a callback id"};
    }
    std::string label = c.caller ? c.caller->label : "main";
    // One counter numbers the listeners of all events. The id stored in the list is the same one
    // sent back to the page, which needs it together with the event name to call unlisten.
    std::uint64_t id = c.app.events.next_id++;
    c.app.events.by_event[event.value()].push_back(EventListener{id, handler.value().get<std::uint64_t>(), label});
    return json(id);
}

// An unknown event, an id that is not in its list and an eventId that is not a number are all
// answered with null like a real removal, so taking a listener off twice is not an error.
Answer unlisten(Call& c) {
    auto event = take_string_arg(c.command, "event", c.call);
    if (!event) return event.error();
    auto id = take_arg_value(c.call, "eventId");
    if (!id) return id.error();
    auto found = c.app.events.by_event.find(event.value());
    if (found != c.app.events.by_event.end() && id.value().is_number()) {
        auto wanted = id.value().get<std::uint64_t>();
        std::erase_if(found->second, [&](const EventListener& l) { return l.event_id == wanted; });
        // listen creates the list for a new event name, so the emptied list is dropped again;
        // otherwise names nobody listens to would pile up in the map. `found` is no longer valid
        // after this.
        if (found->second.empty()) c.app.events.by_event.erase(found);
    }
    return std::string("null");
}

Answer open_url(Call& c) {
    auto url = take_string_arg(c.command, "url", c.call);
    if (!url) return url.error();
    // The address is put to the access rules before the launch, and a refusal goes back to the
    // page as the error text.
    if (auto refusal = c.app.context.access->check_open_url(url.value())) return CommandError{*refusal};
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.value().c_str(), nullptr, &error)) {
        // The text is copied out before g_clear_error frees the message it comes from.
        std::string text = error ? error->message : "no application opens this address";
        g_clear_error(&error);
        return CommandError{"Failed to open url " + url.value() + ": " + text};
    }
    return std::string("null");
}

using Handler = Answer (*)(Call&);

// The table is built on the first call and kept. Its keys are views of string literals, which live
// as long as the program; a key made from a temporary string would dangle. The outer lambdas
// capture nothing, which lets them convert to the plain function pointer Handler, so whatever they
// need must come through the Call.
const std::unordered_map<std::string_view, Handler>& handlers() {
    static const std::unordered_map<std::string_view, Handler> table = {
        {"plugin:window|show", [](Call& c) { return with_window(c, [](WindowState&, const WindowHandle& h) { return null_or_gone(show_window(h)); }); }},
        {"plugin:window|set_focus", [](Call& c) { return with_window(c, [](WindowState&, const WindowHandle& h) { return null_or_gone(focus_window(h)); }); }},
        {"plugin:window|set_title", [](Call& c) {
             // The window is found before the argument is taken, so a call that is wrong in both
             // ways reports the missing window.
             return with_window(c, [&](WindowState& s, const WindowHandle&) -> Answer {
                 auto title = take_string_arg(c.command, "value", c.call);
                 if (!title) return title.error();
                 gtk_window_set_title(s.window, title.value().c_str());
                 return std::string("null");
             });
         }},
        {"plugin:window|set_background_color", [](Call& c) { return colour_command(c, set_window_background); }},
        {"plugin:webview|set_webview_background_color", [](Call& c) { return colour_command(c, set_webview_background); }},
        {"plugin:window|title", [](Call& c) { return with_window(c, [](WindowState&, const WindowHandle& h) { return json(query_window_title(h).value_or("")); }); }},
        {"plugin:window|is_visible", [](Call& c) { return with_window(c, [](WindowState&, const WindowHandle& h) { return json(query_window_visible(h).value_or(false)); }); }},
        {"plugin:window|is_focused", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(bool(gtk_window_is_active(s.window))); }); }},
        {"plugin:window|is_maximized", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(bool(gtk_window_is_maximized(s.window))); }); }},
        {"plugin:window|is_minimized", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(window_state(s.window, GDK_WINDOW_STATE_ICONIFIED)); }); }},
        {"plugin:window|is_fullscreen", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(window_state(s.window, GDK_WINDOW_STATE_FULLSCREEN)); }); }},
        {"plugin:window|is_resizable", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(bool(gtk_window_get_resizable(s.window))); }); }},
        {"plugin:window|is_decorated", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(bool(gtk_window_get_decorated(s.window))); }); }},
        {"plugin:window|is_closable", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(bool(gtk_window_get_deletable(s.window))); }); }},
        {"plugin:window|is_maximizable", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(bool(gtk_window_get_resizable(s.window))); }); }},
        {"plugin:window|is_minimizable", [](Call& c) { return with_window(c, [](WindowState&, const WindowHandle&) { return json(true); }); }},
        {"plugin:window|is_enabled", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(bool(gtk_widget_get_sensitive(GTK_WIDGET(s.window)))); }); }},
        {"plugin:window|is_always_on_top", [](Call& c) { return with_window(c, [](WindowState&, const WindowHandle&) { return json(false); }); }},
        {"plugin:window|inner_size", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(size_of(gtk_bin_get_child(GTK_BIN(s.window)), false)); }); }},
        {"plugin:window|outer_size", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(size_of(GTK_WIDGET(s.window), true)); }); }},
        {"plugin:window|inner_position", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(position_of(s.window)); }); }},
        {"plugin:window|outer_position", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(position_of(s.window)); }); }},
        {"plugin:window|scale_factor", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(double(gtk_widget_get_scale_factor(GTK_WIDGET(s.window)))); }); }},
        {"plugin:window|theme", [](Call& c) { return with_window(c, [](WindowState&, const WindowHandle& h) { return json(query_window_theme(h) == Theme::Dark ? "dark" : "light"); }); }},
        {"plugin:window|get_all_windows", [](Call& c) {
             Json labels = Json::array();
             for (const auto& [label, state] : c.app.windows) labels.push_back(label);
             return json(labels);
         }},
        {"plugin:webview|get_all_webviews", [](Call& c) {
             Json views = Json::array();
             // A window and its webview go by the same label here, so both fields carry it.
             for (const auto& [label, state] : c.app.windows) views.push_back({{"label", label}, {"windowLabel", label}});
             return json(views);
         }},
        {"plugin:webview|webview_size", [](Call& c) { return with_window(c, [](WindowState& s, const WindowHandle&) { return json(size_of(GTK_WIDGET(s.view), false)); }); }},
        {"plugin:webview|webview_position", [](Call& c) {
             return with_window(c, [](WindowState& s, const WindowHandle&) {
                 int x = 0, y = 0;
                 // Maps the view's own corner, 0 by 0, into the coordinates of the window around
                 // it.
                 gtk_widget_translate_coordinates(GTK_WIDGET(s.view), GTK_WIDGET(s.window), 0, 0, &x, &y);
                 return json({{"x", x}, {"y", y}});
             });
         }},
        {"plugin:app|name", [](Call& c) { return json(c.app.context.config.productName); }},
        {"plugin:app|version", [](Call& c) { return json(c.app.context.config.version); }},
        {"plugin:app|identifier", [](Call& c) { return json(c.app.context.config.identifier); }},
        {"plugin:app|supports_multiple_windows", [](Call&) { return json(true); }},
        {"plugin:event|listen", listen},
        {"plugin:event|unlisten", unlisten},
        {"plugin:opener|open_url", open_url},
    };
    return table;
}

}  // namespace

// Each path through here either resolves the reply once or hands the call on to the dialog code; a
// path added without either would leave the page waiting.
void run_shell_command(App& app, const std::shared_ptr<WindowState>& caller, CommandCall& call) {
    const std::string& name = call.name;
    // "plugin:window|show" gives "show". In a name without a bar, find returns npos, and adding 1
    // wraps it to 0, so the whole name is kept.
    Call c{app, caller, call, name.substr(name.find('|') + 1)};

    // Kept out of the table because a handler's answer is sent only after the handler returns, and
    // by then this window would be gone.
    if (name == "plugin:window|destroy") {
        auto window = target_window(c);
        if (!window) {
            resolve_invoke(call.reply, window.error());
            return;
        }
        WindowState* state = window.value().state();
        // Answer before the page goes away with its window.
        resolve_invoke(call.reply, null_or_gone(state->window != nullptr));
        // A null window was answered as not found just above, and there is nothing left to
        // destroy.
        if (state->window) gtk_widget_destroy(GTK_WIDGET(state->window));
        return;
    }
    // The dialog code receives the whole call and with it the duty to answer, so nothing is
    // resolved here. Without a calling window the dialog gets no parent.
    if (name.starts_with("plugin:dialog|")) {
        run_dialog_command(app, caller ? caller->window : nullptr, c.command, call);
        return;
    }
    // The lookup uses the full name, so the same command under another facility is a different
    // entry.
    auto found = handlers().find(name);
    if (found == handlers().end()) {
        resolve_invoke(call.reply, CommandError{"The command " + name + " is not available in this shell."});
        return;
    }
    resolve_invoke(call.reply, found->second(c));
}

}  // namespace penrill::shell
