// Feeds arbitrary call payloads through the dispatcher. Path and root texts are
// pinned inside a scratch folder so that the commands cannot touch anything else.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "documents/command_dispatcher.h"
#include "documents/folder_commands.h"

namespace {

using penrill::shell::CommandCall;
using penrill::shell::Json;
using penrill::shell::RawBody;

const std::string& scratch_folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "penrill-dispatch-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        static std::string scratch = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);
        });
        std::filesystem::create_directories(pattern + "/sub");
        for (const char* name : {"/a.md", "/sub/b.markdown", "/pic.png"}) {
            if (FILE* f = std::fopen((pattern + name).c_str(), "w")) {
                std::fputs("# text\n", f);
                std::fclose(f);
            }
        }
        return std::filesystem::canonical(pattern).string();
    }();
    return folder;
}

void pin_paths(Json& args) {
    if (!args.is_object()) return;
    if (auto it = args.find("root"); it != args.end() && it->is_string()) *it = scratch_folder();
    if (auto it = args.find("path"); it != args.end() && it->is_string()) {
        std::string name = it->get<std::string>();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        *it = scratch_folder() + "/" + name;
    }
}

constexpr const char* kNames[] = {
    "read_text_file",      "write_text_file",      "read_image_data_url",  "list_markdown_files",
    "create_markdown_file", "delete_markdown_file", "list_printers",        "print_document",
    "Read_text_file",      "read_text_files",      "",                     "delete_markdown_fil",
    "read_session_record", "write_session_record",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    CommandCall call;
    call.name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    if (data[0] & 0x80) {
        call.args = RawBody(data + 1, data + size);
    } else {
        Json args = Json::parse(data + 1, data + size, nullptr, false);
        if (args.is_discarded()) args = Json(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        pin_paths(args);
        call.args = std::move(args);
    }

    int deliveries = 0;
    bool ok = false;
    std::string answer;
    call.reply = penrill::shell::Reply(call.name, [&](bool good, std::string json) {
        ++deliveries;
        ok = good;
        answer = std::move(json);
    });
    const std::string name = call.name;
    penrill::documents::dispatch_command(std::move(call));

    // Every call is answered exactly once, with valid JSON; failures with a non-empty text.
    if (deliveries != 1) std::abort();
    Json parsed = Json::parse(answer, nullptr, false);
    if (parsed.is_discarded()) std::abort();
    if (!ok && (!parsed.is_string() || parsed.get<std::string>().empty())) std::abort();
    if (ok && name == "create_markdown_file" &&
        !penrill::documents::is_inside_folder(scratch_folder(), parsed.get<std::string>())) {
        std::abort();
    }
    return 0;
}
