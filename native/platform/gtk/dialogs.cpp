// Native file and message dialogs. They answer asynchronously, so the page's
// call stays pending while the dialog is up and the loop keeps running.
#include "platform/gtk/dialogs.h"

namespace penrill::shell {

namespace {

// What a dialog needs once the command has returned. A show function allocates it, and the
// response handler takes ownership and frees it after settling the reply.
struct Pending {
    Reply reply;
    bool multiple = false;
    bool ok_cancel = false;
};

// Returns a copy of the "options" member. A raw body, arguments that are no object, or a missing
// or mistyped member all give an empty object, so the option readers can call find without
// checking again.
Json options_of(const CommandCall& call) {
    const Json* args = std::get_if<Json>(&call.args);
    if (!args || !args->is_object()) return Json::object();
    auto found = args->find("options");
    return found != args->end() && found->is_object() ? *found : Json::object();
}

// A missing key and a value of the wrong type both read as empty text, which the callers treat as
// not set.
std::string text_option(const Json& options, const char* key) {
    auto found = options.find(key);
    return found != options.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only a JSON true counts; the number 1 or the text "true" reads as false.
bool flag_option(const Json& options, const char* key) {
    auto found = options.find(key);
    return found != options.end() && found->is_boolean() && found->get<bool>();
}

// Malformed entries and extensions are skipped one by one, so a bad filter does not stop the
// dialog from opening.
void add_filters(GtkFileChooser* chooser, const Json& options) {
    auto filters = options.find("filters");
    if (filters == options.end() || !filters->is_array()) return;
    for (const Json& entry : *filters) {
        if (!entry.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        std::string name = text_option(entry, "name");
        gtk_file_filter_set_name(filter, name.c_str());
        if (auto exts = entry.find("extensions"); exts != entry.end() && exts->is_array()) {
            for (const Json& ext : *exts) {
                if (!ext.is_string()) continue;
                // Match the extension in any letter case, as the file rules do.
                std::string pattern = "*.";
                // Each ASCII letter becomes a two-letter set and other bytes stay as they are:
                // "mp3" gives "*.[mM][pP]3". The dot is already in the pattern, so extensions are
                // expected without one.
                for (char ch : ext.get<std::string>()) {
                    if (g_ascii_isalpha(ch)) {
                        pattern += '[';
                        pattern += g_ascii_tolower(ch);
                        pattern += g_ascii_toupper(ch);
                        pattern += ']';
                    } else {
                        pattern += ch;
                    }
                }
                gtk_file_filter_add_pattern(filter, pattern.c_str());
            }
        }
        // The chooser takes over the new filter's floating reference, so there is nothing to
        // release here.
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// GIO returns null for a file with no local path, and that becomes an empty string. The returned
// text is the caller's to free, hence the copy.
std::string path_of(GFile* file) {
    gchar* path = g_file_get_path(file);
    std::string out = path ? path : "";
    g_free(path);
    return out;
}

// Modal and kept over the window: while a dialog is up, no key or click reaches the
// page behind it, even when the window itself has the keyboard focus.
void show_over(GtkWindow* parent, GtkWidget* dialog) {
    GtkWindow* window = GTK_WINDOW(dialog);
    if (parent) gtk_window_set_transient_for(window, parent);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_destroy_with_parent(window, TRUE);
    gtk_widget_show(dialog);
}

// Ends both the open and the save dialog. The page receives null when the user cancels or closes
// the dialog, an array of paths when several may be chosen, and otherwise one path as a string.
// With multiple set, a single choice is still an array of one.
void on_chooser_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    Json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        if (pending->multiple) {
            answer = Json::array();
            for (GSList* f = files; f; f = f->next) answer.push_back(path_of(G_FILE(f->data)));
        } else if (files) {
            answer = path_of(G_FILE(files->data));
        }
        // The caller owns both the list and a reference to each file in it, so both are released
        // together.
        g_slist_free_full(files, g_object_unref);
    }
    // The files have to be read before this, since the chooser goes away with the dialog. The
    // reply is settled afterwards, so the dialog is already closed when the page continues.
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // File names on Linux need not be UTF-8, and a plain dump would throw on such bytes; the
    // replace handler writes U+FFFD for them.
    resolve_invoke(pending->reply, answer.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Answers true or false. With a lone OK button, closing the dialog any other way still counts as
// acknowledged and gives true; with OK and Cancel it gives false.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    bool ok = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES ||
              (!pending->ok_cancel && response == GTK_RESPONSE_DELETE_EVENT);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    resolve_invoke(pending->reply, std::string(ok ? "true" : "false"));
}

// Returns as soon as the dialog is shown; on_chooser_response answers later through the reply
// moved into Pending.
void show_open(GtkWindow* parent, CommandCall& call) {
    Json options = options_of(call);
    bool directory = flag_option(options, "directory");
    auto* pending = new Pending{std::move(call.reply), flag_option(options, "multiple")};
    std::string title = text_option(options, "title");
    if (title.empty()) title = directory ? "Open Folder" : "Open";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), parent, directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, pending->multiple);
    // Keeps the choice to local files, because the answer is made of file system paths.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (!directory) add_filters(chooser, options);
    std::string start = text_option(options, "defaultPath");
    // The chooser otherwise opens on Recent, which lists files only, so a folder could not be picked there.
    if (start.empty() && directory) start = g_get_home_dir();
    // Here defaultPath is used whole as the starting folder, while show_save splits it into folder
    // and file name.
    if (!start.empty()) gtk_file_chooser_set_current_folder(chooser, start.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
    show_over(parent, dialog);
}

// Leaves multiple at false, so on_chooser_response answers with one path or null.
void show_save(GtkWindow* parent, CommandCall& call) {
    Json options = options_of(call);
    auto* pending = new Pending{std::move(call.reply)};
    std::string title = text_option(options, "title");
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.empty() ? "Save As" : title.c_str(), parent,
                                                    GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
                                                    "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK itself asks before an existing file is chosen, so the accept response comes only after
    // the user agrees to overwrite.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, options);
    std::string suggested = text_option(options, "defaultPath");
    if (!suggested.empty()) {
        // A full path names both the folder and the file; a bare name only the file.
        if (g_path_is_absolute(suggested.c_str())) {
            // For "/home/me/notes/a.md" the folder is "/home/me/notes" and the name "a.md". Both
            // are new strings that must be freed.
            gchar* folder = g_path_get_dirname(suggested.c_str());
            gchar* name = g_path_get_basename(suggested.c_str());
            gtk_file_chooser_set_current_folder(chooser, folder);
            gtk_file_chooser_set_current_name(chooser, name);
            g_free(folder);
            g_free(name);
        } else {
            gtk_file_chooser_set_current_name(chooser, suggested.c_str());
        }
    }
    g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
    show_over(parent, dialog);
}

// Takes its settings from the top level of the arguments, not from an "options" member as the file
// dialogs do. A missing or non-text message rejects the call before any dialog is made, while the
// reply still belongs to the call.
void show_message(GtkWindow* parent, CommandCall& call) {
    const Json* args = std::get_if<Json>(&call.args);
    Json options = args && args->is_object() ? *args : Json::object();
    auto message = take_string_arg("message", "message", call);
    if (!message) {
        resolve_invoke(call.reply, message.error());
        return;
    }
    std::string kind = text_option(options, "kind");
    // Any other kind, or none at all, shows as information.
    GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING : kind == "error" ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
    bool ok_cancel = text_option(options, "buttons") == "OkCancel";
    auto* pending = new Pending{std::move(call.reply), false, ok_cancel};
    // The message is passed through "%s" so that percent signs in it are shown as text and not
    // read as format directives.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type,
                                               ok_cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                               message.value().c_str());
    std::string title = text_option(options, "title");
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
    show_over(parent, dialog);
}

}  // namespace

// The three known commands take over the reply and answer it themselves; any other name is
// rejected at once with a text naming the command.
void run_dialog_command(App&, GtkWindow* parent, const std::string& command, CommandCall& call) {
    if (command == "open") return show_open(parent, call);
    if (command == "save") return show_save(parent, call);
    if (command == "message") return show_message(parent, call);
    resolve_invoke(call.reply, CommandError{"The command plugin:dialog|" + command + " is not available in this shell."});
}

}  // namespace penrill::shell
