/*
 * Turns a named call from the page into one document, print or session operation and answers it
 * with JSON text or an error. dispatch_command maps the name to a Command, run reads the arguments
 * and calls the matching function, and the outcome goes to the call's reply. Argument errors and
 * operation errors travel in the same Result, so a recognised call is answered at a single place.
 * An unrecognised name is turned away before its arguments are looked at.
 */
#include "documents/command_dispatcher.h"

#include <string_view>

#include "documents/folder_commands.h"
#include "documents/image_file_commands.h"
#include "documents/session_record_commands.h"
#include "documents/text_file_commands.h"
#include "print/print_command.h"
#include "print/printer_list.h"

namespace penrill::documents {

namespace {

using shell::CommandCall;
using shell::json_escape_string;
using shell::json_string_array;
using shell::take_string_arg;

// A new command needs an enumerator here, a comparison in recognise under the length of its name,
// and a case in run.
enum class Command {
    ReadText,
    WriteText,
    ReadImage,
    ListFiles,
    CreateFile,
    DeleteFile,
    ListPrinters,
    Print,
    ReadSession,
    WriteSession,
    None
};

// The length picks the candidates and the bytes decide, case significant.
Command recognise(std::string_view name) {
    // `print_document` has 14 characters, so it is compared with the two names of that length
    // only. A name listed under the wrong length could never match.
    switch (name.size()) {
    case 13:
        if (name == "list_printers") return Command::ListPrinters;
        break;
    case 14:
        if (name == "read_text_file") return Command::ReadText;
        if (name == "print_document") return Command::Print;
        break;
    case 15:
        if (name == "write_text_file") return Command::WriteText;
        break;
    case 19:
        if (name == "read_image_data_url") return Command::ReadImage;
        if (name == "list_markdown_files") return Command::ListFiles;
        if (name == "read_session_record") return Command::ReadSession;
        break;
    case 20:
        if (name == "create_markdown_file") return Command::CreateFile;
        if (name == "delete_markdown_file") return Command::DeleteFile;
        if (name == "write_session_record") return Command::WriteSession;
        break;
    default:
        break;
    }
    return Command::None;
}

// Quotes and escapes a successful text so that the reply is a JSON string; an error passes through
// unchanged.
Result<std::string> as_json_text(Result<std::string> text) {
    if (!text) return text;
    return json_escape_string(text.value());
}

// Operations that yield no value answer with the JSON literal null, which the page can tell apart
// from an error.
Result<std::string> as_json_null(const Result<Done>& done) {
    if (!done) return done.error();
    return std::string("null");
}

// The record a session call names with its optional `part`: "texts" for the
// clean texts, the tabs when absent.
Result<SessionPart> session_part(const CommandCall& call) {
    const auto* args = std::get_if<shell::Json>(&call.args);
    // Only a missing key selects the tabs. Once `part` is present, a failure to read it is
    // returned and does not fall back to them.
    if (!args || !args->is_object() || !args->contains("part")) return SessionPart::Tabs;
    auto part = take_string_arg(call.name, "part", call);
    if (!part) return part.error();
    // `texts` is the one value accepted; the tabs are chosen by leaving the key out, so any other
    // text ends in the error below.
    if (part.value() == "texts") return SessionPart::CleanTexts;
    return CommandError{"The session has no record named " + part.value() + "."};
}

// Reads the arguments in table order; the first that cannot be read is the answer.
Result<std::string> run(Command command, const CommandCall& call) {
    const std::string_view name = call.name;
    switch (command) {
    case Command::ReadText: {
        auto path = take_string_arg(name, "path", call);
        // The argument has the same Result type as run, so a failed one can be returned whole;
        // results of other types have to pass on their error() instead.
        if (!path) return path;
        return as_json_text(read_text_file(path.value()));
    }
    case Command::WriteText: {
        auto path = take_string_arg(name, "path", call);
        if (!path) return path;
        auto contents = take_string_arg(name, "contents", call);
        if (!contents) return contents;
        return as_json_null(write_text_file(path.value(), contents.value()));
    }
    case Command::ReadImage: {
        auto path = take_string_arg(name, "path", call);
        if (!path) return path;
        return as_json_text(read_image_data_url(path.value()));
    }
    case Command::ListFiles: {
        auto root = take_string_arg(name, "root", call);
        if (!root) return root;
        auto files = list_markdown_files(root.value());
        if (!files) return files.error();
        return json_string_array(files.value());
    }
    case Command::CreateFile: {
        auto root = take_string_arg(name, "root", call);
        if (!root) return root;
        auto relative = take_string_arg(name, "relative", call);
        if (!relative) return relative;
        return as_json_text(create_markdown_file(root.value(), relative.value()));
    }
    case Command::DeleteFile: {
        auto root = take_string_arg(name, "root", call);
        if (!root) return root;
        auto relative = take_string_arg(name, "relative", call);
        if (!relative) return relative;
        return as_json_null(delete_markdown_file(root.value(), relative.value()));
    }
    case Command::ListPrinters:
        // The printer list and the print result are returned without the JSON wrapping used
        // elsewhere, so those functions have to deliver text that is ready for the reply.
        return print::list_printers();
    case Command::Print: {
        // Checked before the job is taken, so a call without a web view is refused whatever its
        // arguments are.
        if (!call.webview) return CommandError{"current webview is not a webview window"};
        auto job = shell::take_arg_value(call, "job");
        if (!job) return job.error();
        return print::print_document(call.webview, job.value());
    }
    case Command::ReadSession: {
        auto part = session_part(call);
        if (!part) return part.error();
        auto record = read_session_record(part.value());
        if (!record) return record.error();
        // A record that does not exist answers null, while an existing but empty one answers a
        // quoted empty string, so the page can tell them apart.
        return record.value() ? json_escape_string(*record.value()) : std::string("null");
    }
    case Command::WriteSession: {
        auto contents = take_string_arg(name, "contents", call);
        if (!contents) return contents;
        // The part is settled before anything is written, so a wrong record name leaves the stored
        // session untouched.
        auto part = session_part(call);
        if (!part) return part.error();
        return as_json_null(write_session_record(contents.value(), part.value()));
    }
    case Command::None:
        break;
    }
    // Reached only for Command::None, which dispatch_command has already filtered out; it gives
    // run a result on that path too.
    return CommandError{"Command " + call.name + " not found"};
}

}  // namespace

bool dispatch_command(shell::CommandCall call) {
    const Command command = recognise(call.name);
    // Dropping the call unanswered lets its reply report the unknown name.
    if (command == Command::None) return false;
    // run is evaluated as an argument, so the command's function has returned before the reply is
    // resolved.
    shell::resolve_invoke(call.reply, run(command, call));
    return true;
}

}  // namespace penrill::documents
