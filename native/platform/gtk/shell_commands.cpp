// The shell's own commands the page calls as "plugin:<facility>|<command>".
#include "platform/colour.h"
#include "platform/gtk/gtk_app.h"

namespace penrill::shell {

namespace {

using Answer = Result<std::string>;

// The window a command addresses: its `label` argument, or the calling window.
Result<WindowHandle> target_window(App& app, const std::shared_ptr<WindowState>& caller, const CommandCall& call,
                                   std::string_view command) {
    std::string label = caller ? caller->label : "main";
    if (const Json* args = std::get_if<Json>(&call.args); args && args->is_object() && args->contains("label")) {
        auto text = take_string_arg(command, "label", call);
        if (!text) return text.error();
        label = text.value();
    }
    auto found = find_webview_window(app, label);
    if (!found) return CommandError{"window not found"};
    return *found;
}

Answer done(bool ok, std::string_view what) {
    if (!ok) return CommandError{std::string(what) + " failed: the window is gone"};
    return std::string("null");
}

Answer colour_command(App& app, const std::shared_ptr<WindowState>& caller, const CommandCall& call,
                      std::string_view command, bool (*apply)(const WindowHandle&, Rgba)) {
    auto window = target_window(app, caller, call, command);
    if (!window) return window.error();
    auto value = take_arg_value(call, "value");
    if (!value) return value.error();
    auto colour = parse_colour(value.value());
    if (!colour) return CommandError{"invalid args `value` for command `" + std::string(command) + "`: not a colour"};
    return done(apply(window.value(), *colour), command);
}

}  // namespace

bool run_shell_command(App& app, const std::shared_ptr<WindowState>& caller, CommandCall& call) {
    const std::string& name = call.name;
    std::optional<Answer> answer;

    if (name == "plugin:window|show" || name == "plugin:window|set_focus" || name == "plugin:window|destroy" ||
        name == "plugin:window|is_visible" || name == "plugin:window|title" || name == "plugin:window|set_title") {
        std::string command = name.substr(name.find('|') + 1);
        auto window = target_window(app, caller, call, command);
        if (!window) {
            answer = window.error();
        } else if (command == "show") {
            answer = done(show_window(window.value()), command);
        } else if (command == "set_focus") {
            answer = done(focus_window(window.value()), command);
        } else if (command == "destroy") {
            WindowState* state = window.value().state();
            answer = done(state->window != nullptr, command);
            // Answer before the page goes away with its window.
            resolve_invoke(call.reply, std::move(*answer));
            if (state->window) gtk_widget_destroy(GTK_WIDGET(state->window));
            return true;
        } else if (command == "is_visible") {
            auto visible = query_window_visible(window.value());
            answer = visible ? Answer(*visible ? "true" : "false") : Answer(CommandError{"window not found"});
        } else if (command == "title") {
            auto title = query_window_title(window.value());
            answer = title ? Answer(json_escape_string(*title)) : Answer(CommandError{"window not found"});
        } else {  // set_title
            auto title = take_string_arg(command, "value", call);
            if (!title) {
                answer = title.error();
            } else {
                WindowState* state = window.value().state();
                gtk_window_set_title(state->window, title.value().c_str());
                answer = std::string("null");
            }
        }
    } else if (name == "plugin:window|set_background_color") {
        answer = colour_command(app, caller, call, "set_background_color", set_window_background);
    } else if (name == "plugin:webview|set_webview_background_color") {
        answer = colour_command(app, caller, call, "set_webview_background_color", set_webview_background);
    }

    if (!answer) return false;
    resolve_invoke(call.reply, std::move(*answer));
    return true;
}

}  // namespace penrill::shell
