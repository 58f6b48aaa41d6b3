// The sheet redraw runs in a short-lived child process of this same program.
// Each print's PDF brings its own embedded fonts, and cairo keeps the last
// scaled fonts of a process alive (with their faces and the PDF's font files)
// with no safe way to flush them inside a GTK program; in a child they go
// when it exits. The parent and the child talk through two small JSON files
// in the print's private folder.
#include <glib/gstdio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/gtk/print_gtk.h"

namespace penrill::shell {

namespace {

// Runs a sheet redraw in a child copy of this program and hands the result to a callback on the
// main loop. compose_sheets_in_child writes the request, starts the child and leaves a Waiting
// record behind; the child enters through compose_sheets_if_asked, redraws in run_child and writes
// the answer, which on_child_exited reads back. Both ends share the JSON keys and set names, so a
// change to one side must be matched on the other. The two file names are fixed, so a folder
// serves one redraw at a time.
constexpr const char* kChildFlag = "--compose-sheets";
constexpr const char* kRequestName = "request.json";
constexpr const char* kAnswerName = "answer.json";

const char* set_name(SheetSet set) { return set == SheetSet::Even ? "even" : set == SheetSet::Odd ? "odd" : "all"; }

// An unknown name is taken as All and not refused, so a new set needs its name in both set_name
// and here, or the child redraws with the wrong one.
SheetSet set_named(const std::string& name) {
    return name == "even" ? SheetSet::Even : name == "odd" ? SheetSet::Odd : SheetSet::All;
}

std::optional<std::string> read_file(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
    std::string out(contents, length);
    g_free(contents);
    return out;
}

// g_file_set_contents writes a temporary file and renames it into place, so a child killed while
// writing does not leave half an answer under the final name.
bool write_file(const std::string& path, const std::string& contents) {
    return g_file_set_contents(path.c_str(), contents.data(), static_cast<gssize>(contents.size()), nullptr);
}

std::string request_json(const SheetsRequest& request, const std::string& answer_path) {
    nlohmann::json ranges = nlohmann::json::array();
    // A range of 1 to -1 travels as [1,-1]; run_child reads the two ends back by position.
    for (const auto& [first, last] : request.choice.ranges) ranges.push_back({first, last});
    return nlohmann::json{
        {"source", request.source_pdf},
        {"output", request.output_path},
        {"format", request.format},
        {"answer", answer_path},
        {"per_sheet", request.per_sheet},
        {"margins", {{"right", request.margins.right}, {"bottom", request.margins.bottom}}},
        {"ranges", ranges},
        {"set", set_name(request.choice.sheet_set)},
        {"reverse", request.choice.reverse},
        {"copies", request.choice.copies},
        {"collate", request.choice.collate},
    }
        .dump();
}

// A missing key or a wrong type throws, and on_child_exited then treats the file as no answer. The
// time-out flag is not part of the answer, because only the parent knows of it.
SheetsResult result_of(const nlohmann::json& answer) {
    SheetsResult result;
    result.ok = answer.at("ok").get<bool>();
    result.nothing_chosen = answer.at("nothing_chosen").get<bool>();
    result.document_pages = answer.at("document_pages").get<int>();
    result.error = answer.at("error").get<std::string>();
    return result;
}

// The child's whole life: one request read, one redraw, one answer written.
int run_child(const std::string& request_path) {
    const auto text = read_file(request_path);
    if (!text) return 2;
    std::string answer_path;
    SheetsResult result;
    try {
        const auto request = nlohmann::json::parse(*text);
        // The answer path is taken before the other fields, so that a fault in one of those can
        // still be reported through the answer file.
        answer_path = request.at("answer").get<std::string>();
        SheetChoice choice;
        for (const auto& range : request.at("ranges")) choice.ranges.emplace_back(range.at(0).get<int>(), range.at(1).get<int>());
        choice.sheet_set = set_named(request.at("set").get<std::string>());
        choice.reverse = request.at("reverse").get<bool>();
        choice.copies = request.at("copies").get<int>();
        choice.collate = request.at("collate").get<bool>();
        const PageMargins margins{request.at("margins").at("right").get<double>(),
                                  request.at("margins").at("bottom").get<double>()};
        const int per_sheet = request.at("per_sheet").get<int>();
        if (per_sheet < 1) {
            result.error = "the pages per sheet are not valid";
        } else {
            result = compose_sheets(request.at("source").get<std::string>(), choice, per_sheet, margins,
                                    request.at("output").get<std::string>(), request.at("format").get<std::string>());
        }
    } catch (const nlohmann::json::exception& e) {
        // Still empty means the request failed before it named an answer file, which leaves only
        // the exit status to report with.
        if (answer_path.empty()) return 2;
        result = SheetsResult{};
        result.error = std::string("the print request could not be read: ") + e.what();
    }
    const nlohmann::json answer{{"ok", result.ok},
                                {"nothing_chosen", result.nothing_chosen},
                                {"document_pages", result.document_pages},
                                {"error", result.error}};
    // Status 0 says that the answer was written, not that the redraw worked; a failed redraw is
    // told by "ok" in the answer.
    return write_file(answer_path, answer.dump()) ? 0 : 2;
}

// The state of one pending wait. The asynchronous wait owns it and on_child_exited frees it; the
// timer only borrows it, so the destructor must remove a timer that has not fired yet, or it would
// run on freed memory.
struct Waiting {
    std::string answer_path;
    std::function<void(SheetsResult)> done;
    GSubprocess* child = nullptr;  // a reference, for the time limit
    guint limit_timer = 0;
    std::chrono::milliseconds limit{0};
    bool timed_out = false;

    ~Waiting() {
        if (limit_timer) g_source_remove(limit_timer);
        g_object_unref(child);
    }
};

// A redraw that outlives its limit is taken as hung: it is killed, and its
// exit then ends the wait like any other.
gboolean on_time_limit(gpointer data) {
    auto* waiting = static_cast<Waiting*>(data);
    // Returning G_SOURCE_REMOVE drops the timer, so its id is cleared first; otherwise the
    // destructor would remove a source that no longer exists.
    waiting->limit_timer = 0;
    waiting->timed_out = true;
    g_subprocess_force_exit(waiting->child);
    return G_SOURCE_REMOVE;
}

void on_child_exited(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Waiting> waiting(static_cast<Waiting*>(data));
    auto* child = G_SUBPROCESS(source);
    GError* error = nullptr;
    // Cancelling ends the wait but does not kill the child, and freeing the record stops the limit
    // timer too. A caller that cancels has to end the child itself if it must not run on.
    if (!g_subprocess_wait_finish(child, result, &error)) {
        g_clear_error(&error);  // cancelled: whoever asked has gone
        return;
    }
    std::optional<SheetsResult> drawn;
    if (const auto text = read_file(waiting->answer_path)) {
        try {
            drawn = result_of(nlohmann::json::parse(*text));
        } catch (const nlohmann::json::exception&) {
        }
    }
    // A readable answer wins over the time limit: a child that finished writing just before it was
    // killed still has its result passed on.
    if (!drawn && waiting->timed_out) {
        drawn.emplace();
        drawn->timed_out = true;
        drawn->error = "the sheet redraw took longer than " + std::to_string(waiting->limit.count()) + " ms";
    } else if (!drawn) {
        drawn.emplace();
        drawn->error = g_subprocess_get_if_signaled(child)
                           ? "the sheet redraw was killed by signal " + std::to_string(g_subprocess_get_term_sig(child))
                           : "the sheet redraw ended without an answer";
    }
    waiting->done(std::move(*drawn));
}

}  // namespace

// Returns a reference the caller must release, or null with *error set, in which case `done` is
// not called. Otherwise `done` runs later from the main loop, unless the wait is cancelled.
GSubprocess* compose_sheets_in_child(const SheetsRequest& request, const std::string& folder,
                                     std::chrono::milliseconds limit, GCancellable* cancellable,
                                     std::function<void(SheetsResult)> done, std::string* error) {
    const std::string request_path = folder + "/" + kRequestName;
    const std::string answer_path = folder + "/" + kAnswerName;
    if (!write_file(request_path, request_json(request, answer_path))) {
        *error = "the print request could not be written";
        return nullptr;
    }
    // /proc/self/exe runs this program's own file even when it has been
    // replaced on disk since it started.
    GError* gerror = nullptr;
    GSubprocess* child =
        g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &gerror, "/proc/self/exe", kChildFlag, request_path.c_str(), nullptr);
    if (!child) {
        *error = gerror->message;
        g_clear_error(&gerror);
        return nullptr;
    }
    // The record takes a reference of its own, so the timer can still kill the child after the
    // caller has released the returned one.
    auto* waiting = new Waiting{answer_path, std::move(done), G_SUBPROCESS(g_object_ref(child))};
    waiting->limit = limit;
    // The timer takes an unsigned int of milliseconds. A negative limit becomes 0 and one above
    // G_MAXUINT, about 49 days, is capped there, where a plain cast would wrap round.
    const auto interval = std::clamp<std::int64_t>(limit.count(), 0, G_MAXUINT);
    waiting->limit_timer = g_timeout_add(static_cast<guint>(interval), on_time_limit, waiting);
    g_subprocess_wait_async(child, cancellable, on_child_exited, waiting);
    return child;
}

// No value means an ordinary start; a number is the exit status main must return with at once.
std::optional<int> compose_sheets_if_asked(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], kChildFlag) != 0) return std::nullopt;
    if (argc != 3) return 2;
    return run_child(argv[2]);
}

// The results of g_remove are ignored, since a killed child may have left no answer. Call it only
// after the wait has ended, as the answer is read then.
void remove_sheets_exchange(const std::string& folder) {
    for (const char* name : {kRequestName, kAnswerName}) g_remove((folder + "/" + name).c_str());
}

}  // namespace penrill::shell
