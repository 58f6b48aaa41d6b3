/*
 * Sends hand-built calls through dispatch_command and checks whether the name was taken, how often
 * the reply fired and the exact JSON it carried. A small helper wires a recording reply into each
 * call, so a test reads the result as soon as the dispatch returns. The cases cover unknown names,
 * bad arguments, working file commands on a temporary folder and the two session records.
 */
#include "documents/command_dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "documents/safe_write.h"
#include "temp_folder.h"

namespace penrill::documents {
namespace {

using shell::CommandCall;
using shell::Json;
using shell::RawBody;
using testing::file_bytes;
using testing::put_file;
using testing::TempFolder;

// `handled` is what the dispatcher returned; the other fields are filled by the reply.
// `deliveries` counts calls of the reply, so a missing answer shows as 0 and a doubled one as 2.
struct Outcome {
    bool handled = false;
    int deliveries = 0;
    bool ok = false;
    std::string json;
};

// The reply writes into `outcome` by reference, so these tests need commands that answer before
// dispatch_command returns.
Outcome dispatch(const std::string& name, std::variant<Json, RawBody> args) {
    Outcome outcome;
    CommandCall call;
    call.name = name;
    call.args = std::move(args);
    call.reply = shell::Reply(name, [&outcome](bool ok, std::string json) {
        ++outcome.deliveries;
        outcome.ok = ok;
        outcome.json = std::move(json);
    });
    outcome.handled = dispatch_command(std::move(call));
    return outcome;
}

// Errors travel as JSON strings, so dumping the expected text adds the same quotes and escapes the
// reply has.
std::string rejected(const std::string& text) { return Json(text).dump(); }

TEST(DispatchCommand, OnlyTheExactDocumentNamesAreHandled) {
    // Each near miss differs from a real name by letter case or by one letter more or less; the
    // empty name is tried too.
    for (const char* name : {"Read_text_file", "read_text_files", "read_text_fil", "READ_TEXT_FILE", "List_printers",
                             "print_documents", "", "read_image_data_urL", "delete_markdown_filE"}) {
        // The arguments would suit read_text_file, so the refusal can only come from the name.
        Outcome out = dispatch(name, Json{{"path", "/x.md"}});
        EXPECT_FALSE(out.handled) << name;
        // The dropped reply answers for the shell, once.
        EXPECT_EQ(out.deliveries, 1) << name;
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.json, rejected(std::string("Command ") + name + " not found"));
    }
}

TEST(DispatchCommand, PrintingCommandsAreHandled) {
    // Extra arguments change nothing for the printer list.
    Outcome listed = dispatch("list_printers", Json{{"job", 1}});
    EXPECT_TRUE(listed.handled);
    EXPECT_TRUE(listed.ok);
    // Only the shape is checked, since the printers depend on the machine.
    EXPECT_TRUE(Json::parse(listed.json).is_array());
    // Without a calling window the print is refused before `job` is read.
    Outcome printed = dispatch("print_document", Json::object());
    EXPECT_TRUE(printed.handled);
    EXPECT_EQ(printed.deliveries, 1);
    EXPECT_EQ(printed.json, rejected("current webview is not a webview window"));
}

// Checks that a call with a bad argument is still handled, answers once with the exact text and
// has no effect on disk.
TEST(DispatchCommand, ArgumentFailuresStopTheCallInTableOrder) {
    TempFolder dir;
    const std::string untouched = dir / "untouched.md";
    struct Case {
        std::string name;
        std::variant<Json, RawBody> args;
        std::string error;
    };
    // A null value is a type error, while an absent key has its own text, and an array counts as
    // having no keys. The write with `contents` 7 and no `path` must complain about `path`, which
    // shows that arguments are checked in order. A part name is matched against known names, so
    // "../texts" is refused and never becomes a path.
    const std::vector<Case> cases = {
        {"read_text_file", Json{{"path", 5}},
         "invalid args `path` for command `read_text_file`: invalid type: integer `5`, expected a string"},
        {"read_text_file", Json{{"path", nullptr}},
         "invalid args `path` for command `read_text_file`: invalid type: null, expected a string"},
        {"read_text_file", Json::object(),
         "invalid args `path` for command `read_text_file`: command read_text_file missing required key path"},
        {"read_text_file", Json::array(),
         "invalid args `path` for command `read_text_file`: command read_text_file missing required key path"},
        {"write_text_file", Json{{"contents", 7}},
         "invalid args `path` for command `write_text_file`: command write_text_file missing required key path"},
        {"write_text_file", Json{{"path", untouched}, {"contents", Json::array()}},
         "invalid args `contents` for command `write_text_file`: invalid type: sequence, expected a string"},
        {"write_text_file", RawBody{'h', 'i'},
         "invalid args `path` for command `write_text_file`: command write_text_file expected a value for key path "
         "but the IPC call used a bytes payload"},
        {"create_markdown_file", Json::object(),
         "invalid args `root` for command `create_markdown_file`: command create_markdown_file missing required key "
         "root"},
        {"delete_markdown_file", Json{{"root", dir.path()}, {"relative", {{"a", 1}}}},
         "invalid args `relative` for command `delete_markdown_file`: invalid type: map, expected a string"},
        {"list_markdown_files", Json{{"root", 1.5}},
         "invalid args `root` for command `list_markdown_files`: invalid type: floating point `1.5`, expected a string"},
        {"read_image_data_url", Json{{"path", true}},
         "invalid args `path` for command `read_image_data_url`: invalid type: boolean `true`, expected a string"},
        {"write_session_record", Json{{"contents", "{}"}, {"part", 3}},
         "invalid args `part` for command `write_session_record`: invalid type: integer `3`, expected a string"},
        {"write_session_record", Json{{"contents", "{}"}, {"part", "tabs"}}, "The session has no record named tabs."},
        {"read_session_record", Json{{"part", "../texts"}}, "The session has no record named ../texts."},
    };
    for (const auto& c : cases) {
        Outcome out = dispatch(c.name, c.args);
        EXPECT_TRUE(out.handled) << c.name;
        EXPECT_EQ(out.deliveries, 1) << c.name;
        EXPECT_FALSE(out.ok) << c.name;
        EXPECT_EQ(out.json, rejected(c.error)) << c.name;
    }
    // One case names this file correctly but gives bad contents. If the file exists, the write
    // began before all its arguments were checked.
    EXPECT_FALSE(std::filesystem::exists(untouched));
}

// The steps build on each other in one folder: doc.md is written first, and the later listings
// expect to find it.
TEST(DispatchCommand, AnswersEachCommandAsJson) {
    TempFolder dir;
    const std::string doc = dir / "doc.md";

    Outcome wrote = dispatch("write_text_file", Json{{"path", doc}, {"contents", "say \"hi\"\n"}, {"extra", 1}});
    EXPECT_TRUE(wrote.ok);
    // A command with no value to return answers null, and the unknown `extra` key is ignored.
    EXPECT_EQ(wrote.json, "null");
    EXPECT_EQ(file_bytes(doc), "say \"hi\"\n");

    Outcome read = dispatch("read_text_file", Json{{"path", doc}});
    EXPECT_TRUE(read.ok);
    // The file's text comes back as one JSON string, with its quotes and newline escaped.
    EXPECT_EQ(read.json, "\"say \\\"hi\\\"\\n\"");

    Outcome missing = dispatch("read_text_file", Json{{"path", dir / "gone.md"}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.json, rejected("No such file or directory (os error 2)"));

    put_file(dir / "pic.gif", "GIF");
    Outcome image = dispatch("read_image_data_url", Json{{"path", dir / "pic.gif"}});
    // Three bytes fill one base64 group exactly, so "GIF" becomes "R0lG" without padding.
    EXPECT_EQ(image.json, "\"data:image/gif;base64,R0lG\"");

    Outcome made = dispatch("create_markdown_file", Json{{"root", dir.path()}, {"relative", "B.md"}});
    EXPECT_TRUE(made.ok);
    // The answer holds the resolved root, which differs from dir.path() when the temporary folder
    // is reached through a link.
    const std::string canonical = std::filesystem::canonical(dir.path());
    EXPECT_EQ(made.json, Json(canonical + "/B.md").dump());

    Outcome listed = dispatch("list_markdown_files", Json{{"root", dir.path()}});
    EXPECT_TRUE(listed.ok);
    // Names sort by bytes, so "B" (0x42) comes before "d" (0x64), and pic.gif is left out as it is
    // not markdown.
    EXPECT_EQ(listed.json, "[\"B.md\",\"doc.md\"]");

    Outcome deleted = dispatch("delete_markdown_file", Json{{"root", dir.path()}, {"relative", "B.md"}});
    EXPECT_TRUE(deleted.ok);
    EXPECT_EQ(deleted.json, "null");
    EXPECT_EQ(dispatch("list_markdown_files", Json{{"root", dir.path()}}).json, "[\"doc.md\"]");

    Outcome refused = dispatch("delete_markdown_file", Json{{"root", dir.path()}, {"relative", "../doc.md"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, rejected("That file is outside the open folder."));
}

TEST(DispatchCommand, SessionCallsKeepTheTabsAndTheCleanTextsApart) {
    TempFolder dir;
    // The folder does not exist yet, so the first read must answer null and the first write must
    // create it.
    set_data_folder(dir / "data");
    EXPECT_EQ(dispatch("read_session_record", Json{{"part", "texts"}}).json, "null");
    EXPECT_TRUE(dispatch("write_session_record", Json{{"contents", "tabs"}}).ok);
    EXPECT_TRUE(dispatch("write_session_record", Json{{"contents", "texts"}, {"part", "texts"}}).ok);
    // A call without `part` means the tabs, and the later write of the texts must not have
    // replaced them.
    EXPECT_EQ(dispatch("read_session_record", Json::object()).json, "\"tabs\"");
    EXPECT_EQ(dispatch("read_session_record", Json{{"part", "texts"}}).json, "\"texts\"");
    // The data folder outlives this test, so it is unset again to keep later tests from using a
    // deleted folder.
    set_data_folder("");
}

}  // namespace
}  // namespace penrill::documents
