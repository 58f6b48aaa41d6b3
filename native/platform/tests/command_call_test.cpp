/*
 * Covers both ends of a native command: reading arguments out of a call, and answering it exactly
 * once with JSON text. The argument tests build a CommandCall by hand and compare the whole error
 * text. The reply tests collect deliveries in a vector, so a second answer or a missing one shows
 * up in its size. The last tests check the text encoding that answers and error texts go through.
 */
#include "platform/command_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace penrill::shell {
namespace {

struct Answer {
    bool ok;
    std::string json;
};

// A reply that records every delivery into `answers`.
Reply recording_reply(const std::string& name, std::vector<Answer>& answers) {
    // The vector is captured by reference and must outlive the reply, because a reply dropped
    // unanswered still delivers from its destructor.
    return Reply(name, [&answers](bool ok, std::string json) { answers.push_back({ok, std::move(json)}); });
}

CommandCall call_with(std::string name, Json args) {
    CommandCall call;
    call.name = std::move(name);
    call.args = std::move(args);
    return call;
}

// The NUL case is built with an explicit length of 3; without it the string would end after "a"
// and the test would prove nothing.
TEST(TakeStringArg, ReadsTextMembersIncludingEmptyAndNul) {
    for (std::string text : {std::string("/tmp/a.md"), std::string(), std::string("a\0b", 3), std::string("é✓")}) {
        auto call = call_with("read_text_file", Json{{"path", text}, {"extra", 1}});
        auto got = take_string_arg("read_text_file", "path", call);
        ASSERT_TRUE(got) << got.error().text;
        EXPECT_EQ(got.value(), text);
    }
}

// The text names the JSON type and, for scalars, the value. 18446744073709551615 is the largest
// unsigned 64-bit number and must not turn negative, and 2.0 keeps its ".0" so that it still reads
// as floating point.
TEST(TakeStringArg, WrongTypesNameWhatWasFound) {
    const std::string prefix = "invalid args `path` for command `read_text_file`: invalid type: ";
    struct Case {
        Json value;
        std::string found;
    };
    const std::vector<Case> cases = {
        {Json(nullptr), "null"},
        {Json(true), "boolean `true`"},
        {Json(false), "boolean `false`"},
        {Json(5), "integer `5`"},
        {Json(-7), "integer `-7`"},
        {Json(18446744073709551615ULL), "integer `18446744073709551615`"},
        {Json(1.5), "floating point `1.5`"},
        {Json(2.0), "floating point `2.0`"},
        {Json(0.1), "floating point `0.1`"},
        {Json::array({"a"}), "sequence"},
        {Json::object({{"a", 1}}), "map"},
    };
    for (const auto& c : cases) {
        auto call = call_with("read_text_file", Json{{"path", c.value}});
        auto got = take_string_arg("read_text_file", "path", call);
        ASSERT_FALSE(got) << c.value.dump();
        EXPECT_EQ(got.error().text, prefix + c.found + ", expected a string");
    }
}

// Arguments that are no object are treated as an object without the key, not as a type error.
// "Path" does not stand in for "path", since keys are case-sensitive.
TEST(TakeStringArg, MissingKeyAndNonObjectArgsGiveMissingKeyText) {
    const std::string missing =
        "invalid args `path` for command `read_text_file`: command read_text_file missing required key path";
    for (Json args : {Json::object(), Json{{"Path", "x.md"}}, Json(nullptr), Json::array({"x.md"}), Json("x.md"), Json(3)}) {
        auto call = call_with("read_text_file", args);
        auto got = take_string_arg("read_text_file", "path", call);
        ASSERT_FALSE(got) << args.dump();
        EXPECT_EQ(got.error().text, missing);
    }
}

// The two bytes would parse as an empty object, yet the error is the one for a bytes payload: a
// raw body is not read as JSON.
TEST(TakeStringArg, RawBodyGivesBytesPayloadText) {
    CommandCall call;
    call.name = "write_text_file";
    call.args = RawBody{'{', '}'};
    auto got = take_string_arg("write_text_file", "contents", call);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text,
              "invalid args `contents` for command `write_text_file`: command write_text_file expected a value for "
              "key contents but the IPC call used a bytes payload");
}

// Unlike take_string_arg, this takes no command name and puts the call's own name into the error.
TEST(TakeArgValue, ReturnsAnyJsonAndUsesTheCallsName) {
    auto call = call_with("print_document", Json{{"job", {{"copies", 2}}}});
    auto got = take_arg_value(call, "job");
    ASSERT_TRUE(got);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(got.value(), (Json{{"copies", 2}}));

    auto absent = take_arg_value(call, "other");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().text,
              "invalid args `other` for command `print_document`: command print_document missing required key other");

    // A member that is present but null counts as found; only an absent key is an error.
    auto null_member = take_arg_value(call_with("print_document", Json{{"job", nullptr}}), "job");
    ASSERT_TRUE(null_member);
    EXPECT_TRUE(null_member.value().is_null());
}

TEST(Reply, SettlesOnceAndIgnoresLaterAnswers) {
    std::vector<Answer> answers;
    {
        Reply reply = recording_reply("x", answers);
        EXPECT_FALSE(reply.answered());
        reply.settle(true, "null");
        EXPECT_TRUE(reply.answered());
        reply.settle(false, "\"again\"");
    }
    // Counted after the reply has gone out of scope, so this also shows that the destructor adds
    // no rejection once an answer was given.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].json, "null");
}

// Leaving the inner block destroys the reply, and the rejection carries the name it was made with.
// A handler that forgets to answer therefore still leaves the page with a result.
TEST(Reply, DroppedUnansweredRejectsAsUnknownCommand) {
    std::vector<Answer> answers;
    { Reply reply = recording_reply("list_printers", answers); }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].ok);
    EXPECT_EQ(answers[0].json, "\"Command list_printers not found\"");
}

TEST(Reply, MovesCarryTheAnswerAndAssignmentRejectsTheReplacedReply) {
    std::vector<Answer> first, second;
    Reply a = recording_reply("a", first);
    Reply moved(std::move(a));
    EXPECT_TRUE(a.answered());  // the moved-from reply has nothing left to answer
    Reply b = recording_reply("b", second);
    // Assignment first rejects the reply that b held, under its own name, and then takes over the
    // first one. The later settle on b thus lands in `first`, and `second` keeps just the
    // rejection.
    b = std::move(moved);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].json, "\"Command b not found\"");
    b.settle(true, "1");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].json, "1");
}

// A success text must already be JSON and goes out untouched, while an error is plain text and
// gets quoted and escaped here. Parsing the failure again gives back the original text, line break
// included.
TEST(ResolveInvoke, SuccessPassesJsonAndFailureIsAJsonString) {
    std::vector<Answer> answers;
    Reply ok = recording_reply("c", answers);
    resolve_invoke(ok, std::string("[\"a.md\"]"));
    Reply bad = recording_reply("c", answers);
    resolve_invoke(bad, CommandError{"That file is \"odd\".\n"});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].json, "[\"a.md\"]");
    EXPECT_FALSE(answers[1].ok);
    EXPECT_EQ(answers[1].json, "\"That file is \\\"odd\\\".\\n\"");
    EXPECT_EQ(Json::parse(answers[1].json).get<std::string>(), "That file is \"odd\".\n");
}

TEST(JsonText, EscapesAndStaysValidForAnyBytes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\t\x1f", "\"\\t\\u001f\""},
        {"é", "\"é\""},
        {"bad\xff", "\"bad\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_escape_string(c.in), c.out) << c.in;

    // The fast path writes exactly what the JSON library writes for valid text.
    std::string mixed;
    // Adds all 128 ASCII characters, so every control character, the quote and the backslash are
    // compared with the library's output.
    for (int c = 0; c < 0x80; ++c) mixed += static_cast<char>(c);
    // The last four bytes are U+10FFFF, the highest code point UTF-8 may carry.
    mixed += "é ✓ 😀 \xF4\x8F\xBF\xBF";
    // The second text puts a single quote between two long plain runs, so text lost on either side
    // of an escape would show.
    for (const std::string& text : {mixed, std::string(1000, 'a') + "\"" + std::string(1000, 'b')}) {
        EXPECT_EQ(json_escape_string(text), Json(text).dump());
    }
    // Ill-formed sequences, including a surrogate and one cut short at the end, become U+FFFD.
    for (const std::string& bad : {std::string("\xED\xA0\x80"), std::string("ok\xE2\x9C"), std::string("\xC0\xAF")}) {
        Json parsed = Json::parse(json_escape_string(bad));
        // Asks for at least one replacement character and leaves open how many a bad sequence
        // gives; the parse above fails the test if the text is not valid JSON.
        EXPECT_NE(parsed.get<std::string>().find("\xEF\xBF\xBD"), std::string::npos);
    }

    EXPECT_EQ(json_string_array({}), "[]");
    // Each element is escaped on its own, so a quote inside a file name cannot end its string
    // early.
    EXPECT_EQ(json_string_array({"A.md", "a/b.md", "\"x\".md"}), "[\"A.md\",\"a/b.md\",\"\\\"x\\\".md\"]");
}

}  // namespace
}  // namespace penrill::shell
