/*
 * Checks print_document where it answers with an error: jobs it refuses, and a window that is gone
 * before the print can run. The first test passes an empty window handle and compares exact error
 * texts. The second passes a readable job with a handle on a fresh WindowState and also measures
 * how long the answer takes.
 */
#include "print/print_command.h"

#include <gtest/gtest.h>

#include "platform/gtk/gtk_app.h"
#include "platform/print_reply.h"

namespace penrill::print {
namespace {

using Json = nlohmann::json;

// Every refusal comes before the print is handed over, so no window is needed.
TEST(PrintDocument, RefusesBadJobsInCheckOrder) {
    struct Case {
        Json job;
        std::string error;
    };
    // Two rows carry two faults each to pin the order. The numeric color is reported ahead of the
    // bad printer name, because the whole job is read before its values are checked; the bad
    // printer name is then reported ahead of the pages "x".
    const std::vector<Case> cases = {
        {Json::array({"", 1, true, "", "", "", "", "", 100, 1, 1}),
         "invalid args `job` for command `print_document`: invalid length 11, expected fewer elements in array"},
        {Json("all"), "invalid args `job` for command `print_document`: invalid type: string \"all\", expected struct PrintJob"},
        {Json{{"copies", -1}}, "invalid args `job` for command `print_document`: invalid value: integer `-1`, expected u32"},
        {Json{{"color", 5}, {"printer", "a\nb"}},
         "invalid args `job` for command `print_document`: invalid type: integer `5`, expected a string"},
        {Json{{"printer", "a\nb"}, {"pages", "x"}}, "That printer name is not valid."},
        {Json{{"pages", std::string(201, '1')}}, "That page range is too long."},
        {Json{{"pages", "1,,2"}}, "Enter pages like 1-3, 5."},
        {Json{{"pages", "0-3"}}, "Page numbers start at 1."},
        {Json{{"pages", "5-3"}}, "A page range has to start at the lower page."},
        {Json{{"pages", "3000000000"}}, "Enter pages like 2-5."},
    };
    for (const Case& c : cases) {
        auto answer = print_document(shell::WindowHandle{}, c.job);
        ASSERT_FALSE(answer.ok()) << c.job.dump();
        EXPECT_EQ(answer.error().text, c.error) << c.job.dump();
    }
}

TEST(PrintDocument, AWindowGoneBeforeThePrintRunsAnswersAtOnce) {
    // The window closed after the call was made: its print is dropped unrun.
    auto closed = std::make_shared<shell::WindowState>();
    const auto start = shell::monotonic_now();
    auto answer = print_document(shell::WindowHandle(closed), Json::object());
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text, "Print did not start.");
    // The text alone could also arrive after a long wait, so this bound is what shows that the
    // answer came promptly.
    EXPECT_LT(shell::monotonic_now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace penrill::print
