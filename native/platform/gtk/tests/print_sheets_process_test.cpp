// The sheet redraw in a child process, for real: this test program is also
// the child (its main answers --compose-sheets first, as the app's does).
#include <cairo-pdf.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <poppler.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gtk/print_gtk.h"

// Set for the child of one test: it then hangs where the redraw would run.
constexpr const char* kHangVariable = "PENRILL_TEST_SHEETS_HANG";

namespace penrill::shell {
namespace {

// Gives a test its own temporary folder with a three-page source PDF; the request, the answer and
// the drawn sheets land there too. The child is started from /proc/self/exe, which here is this
// test program, and main hands over to the redraw before any test can run in it. Tests build on
// request(), pass it through draw() and then judge both the returned result and the file left in
// the folder.
class SheetsChild : public testing::Test {
protected:
    void SetUp() override {
        gchar* dir = g_dir_make_tmp("penrill-sheets-test-XXXXXX", nullptr);
        ASSERT_NE(dir, nullptr);
        folder_ = dir;
        g_free(dir);
        source_ = folder_ + "/pages.pdf";
        write_pages(source_, 3);
    }

    // g_rmdir removes only an empty folder, so the files go first. A folder that could not be
    // opened skips the loop.
    void TearDown() override {
        GDir* dir = g_dir_open(folder_.c_str(), 0, nullptr);
        while (const char* name = dir ? g_dir_read_name(dir) : nullptr) g_remove((folder_ + "/" + name).c_str());
        if (dir) g_dir_close(dir);
        g_rmdir(folder_.c_str());
    }

    // A PDF of `count` A4 pages with a line of text each, so each one has a font.
    static void write_pages(const std::string& path, int count) {
        // The size is in points, 595 by 842 for upright A4; the test of turned sheets expects
        // these same numbers.
        cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
        cairo_t* cr = cairo_create(surface);
        for (int i = 0; i < count; ++i) {
            cairo_move_to(cr, 72, 72);
            cairo_show_text(cr, ("Page " + std::to_string(i + 1)).c_str());
            cairo_show_page(cr);
        }
        // The context holds a reference to the surface, so the PDF is completed only once both
        // have been released.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // The sheet count of a PDF and the text of its first sheet.
    static std::pair<int, std::string> read_sheets(const std::string& path) {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, nullptr);
        g_free(uri);
        // A count of -1 matches no expected number, so an unreadable file fails the comparison and
        // poppler is not called with a null document.
        if (!document) return {-1, ""};
        const int count = poppler_document_get_n_pages(document);
        PopplerPage* first = poppler_document_get_page(document, 0);
        gchar* text = poppler_page_get_text(first);
        std::pair<int, std::string> out{count, text ? text : ""};
        g_free(text);
        g_object_unref(first);
        g_object_unref(document);
        return out;
    }

    // The fields are filled by position and must follow the order in SheetsRequest. The margins
    // are 36 points, half an inch.
    SheetsRequest request(SheetChoice choice, int per_sheet = 1) const {
        return SheetsRequest{source_, std::move(choice), per_sheet, PageMargins{36, 36}, folder_ + "/sheets.pdf", "pdf"};
    }

    // Starts the child and runs the main loop until it answers; `started` sees the child first.
    SheetsResult draw(const SheetsRequest& asked, const std::function<void(GSubprocess*)>& started = nullptr,
                      std::chrono::milliseconds limit = std::chrono::minutes(5)) {
        // The callback writes into this local by reference, which holds because the loop below
        // does not end before the callback has run.
        std::optional<SheetsResult> answer;
        std::string error;
        GSubprocess* child = compose_sheets_in_child(
            asked, folder_, limit, nullptr, [&](SheetsResult drawn) { answer = std::move(drawn); }, &error);
        // An ASSERT would not compile in a function that returns a value, so the null child is
        // checked again by hand.
        EXPECT_NE(child, nullptr) << error;
        if (!child) return {};
        if (started) started(child);
        while (!answer) g_main_context_iteration(nullptr, TRUE);
        // This releases the caller's reference; a test that wants to ask the child something
        // afterwards must take its own in `started`.
        g_object_unref(child);
        return *answer;
    }

    std::string folder_;
    std::string source_;
};

TEST_F(SheetsChild, DrawsTheChosenSheetsAndAnswers) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> ranges;
        SheetSet set;
        bool reverse;
        int copies;
        int per_sheet;
        int sheets;
        const char* first_text;  // shows the order arrived in the child
    };
    // Ranges count pages from 0, and -1 leaves the end open. The third case covers all three
    // pages, keeps sheets 1 and 3 as the odd ones and turns them round, so "Page 3" comes first.
    // Two to a sheet makes 2 sheets of 3 pages, and finding "Page 2" on the first proves that they
    // share it. Two copies of 3 pages make 6 sheets.
    const Case cases[] = {
        {"every page", {}, SheetSet::All, false, 1, 1, 3, "Page 1"},
        {"two to a sheet", {}, SheetSet::All, false, 1, 2, 2, "Page 2"},
        {"a range, odd pages, reversed", {{0, 1}, {2, 2}}, SheetSet::Odd, true, 1, 1, 2, "Page 3"},
        {"an open end", {{1, -1}}, SheetSet::All, false, 1, 1, 2, "Page 2"},
        {"two collated copies", {}, SheetSet::All, false, 2, 1, 6, "Page 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetChoice choice;
        choice.ranges = c.ranges;
        choice.sheet_set = c.set;
        choice.reverse = c.reverse;
        choice.copies = c.copies;
        const SheetsResult drawn = draw(request(choice, c.per_sheet));
        EXPECT_TRUE(drawn.ok) << drawn.error;
        EXPECT_FALSE(drawn.nothing_chosen);
        EXPECT_EQ(drawn.document_pages, 3);
        const auto [sheets, first_text] = read_sheets(folder_ + "/sheets.pdf");
        EXPECT_EQ(sheets, c.sheets);
        EXPECT_NE(first_text.find(c.first_text), std::string::npos) << first_text;
    }
}

TEST_F(SheetsChild, WritesTheFormatAsked) {
    SheetsRequest asked = request({});
    asked.output_path = folder_ + "/sheets.ps";
    asked.format = "ps";
    const SheetsResult drawn = draw(asked);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    gchar* contents = nullptr;
    // g_file_get_contents adds a zero byte after the data, so the prefix check can treat it as a
    // string.
    ASSERT_TRUE(g_file_get_contents(asked.output_path.c_str(), &contents, nullptr, nullptr));
    EXPECT_TRUE(g_str_has_prefix(contents, "%!PS"));
    g_free(contents);
}

TEST_F(SheetsChild, AnswersWhenNoChosenPageIsInTheDocument) {
    SheetChoice past_the_end;
    // Counted from 0, these are pages 6 to 8 of a document that has 3. The answer still carries
    // the page count, although nothing was drawn.
    past_the_end.ranges = {{5, 7}};
    const SheetsResult drawn = draw(request(past_the_end));
    EXPECT_FALSE(drawn.ok);
    EXPECT_TRUE(drawn.nothing_chosen);
    EXPECT_EQ(drawn.document_pages, 3);
}

TEST_F(SheetsChild, AnswersAnErrorForAMissingSource) {
    SheetsRequest asked = request({});
    asked.source_pdf = folder_ + "/absent.pdf";
    const SheetsResult drawn = draw(asked);
    EXPECT_FALSE(drawn.ok);
    EXPECT_FALSE(drawn.nothing_chosen);
    EXPECT_EQ(drawn.document_pages, 0);
    EXPECT_FALSE(drawn.error.empty());
    // The folder is new for this test, so a file found here could only come from the failed
    // redraw.
    EXPECT_FALSE(g_file_test((folder_ + "/sheets.pdf").c_str(), G_FILE_TEST_EXISTS));
}

// A child that dies before it answers is a failure, never a wait for ever.
TEST_F(SheetsChild, AChildKilledBeforeItAnswersIsAFailure) {
    const SheetsResult drawn = draw(request({}), [](GSubprocess* child) { g_subprocess_force_exit(child); });
    EXPECT_FALSE(drawn.ok);
    // The kill came from the test and not from the limit timer, so this must be told apart from a
    // time-out.
    EXPECT_FALSE(drawn.timed_out);
    EXPECT_FALSE(drawn.error.empty());
}

// Two portrait pages go side by side on a turned sheet, and six three across it.
TEST_F(SheetsChild, TurnsTheSheetForTwoAndSixToASheet) {
    // Four to a sheet is the counter-example: two by two fits the upright page, so the sheet stays
    // 595 by 842 while the other two swap width and height.
    for (const auto& [per_sheet, width, height] : {std::tuple{2, 842, 595}, std::tuple{6, 842, 595}, std::tuple{4, 595, 842}}) {
        SCOPED_TRACE(per_sheet);
        const SheetsResult drawn = draw(request({}, per_sheet));
        ASSERT_TRUE(drawn.ok) << drawn.error;
        gchar* uri = g_filename_to_uri((folder_ + "/sheets.pdf").c_str(), nullptr, nullptr);
        PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, nullptr);
        g_free(uri);
        ASSERT_NE(document, nullptr);
        PopplerPage* sheet = poppler_document_get_page(document, 0);
        double w = 0, h = 0;
        poppler_page_get_size(sheet, &w, &h);
        EXPECT_EQ(std::lround(w), width);
        EXPECT_EQ(std::lround(h), height);
        g_object_unref(sheet);
        g_object_unref(document);
    }
}

// A redraw that hangs is killed at its limit and answered as stopped, so the
// print it belongs to ends.
TEST_F(SheetsChild, AHangingChildIsKilledAtItsLimit) {
    // The child inherits the environment as it is when it starts, and main looks for this variable
    // there.
    g_setenv(kHangVariable, "1", TRUE);
    GSubprocess* seen = nullptr;
    const SheetsResult drawn =
        draw(request({}), [&](GSubprocess* child) { seen = G_SUBPROCESS(g_object_ref(child)); }, std::chrono::milliseconds(300));
    // Unset before the ASSERT that follows, since an early return would leave it set and hang the
    // children of later tests.
    g_unsetenv(kHangVariable);
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(g_subprocess_get_if_signaled(seen));
    EXPECT_EQ(g_subprocess_get_term_sig(seen), SIGKILL);
    g_object_unref(seen);
    EXPECT_FALSE(drawn.ok);
    EXPECT_TRUE(drawn.timed_out);
    EXPECT_FALSE(drawn.error.empty());
}

// The print that asked may be gone before the child ends: its answer must not run.
TEST_F(SheetsChild, ACancelledWaitDropsTheAnswer) {
    GCancellable* cancellable = g_cancellable_new();
    bool answered = false;
    std::string error;
    GSubprocess* child = compose_sheets_in_child(
        request({}), folder_, std::chrono::minutes(5), cancellable, [&](SheetsResult) { answered = true; }, &error);
    ASSERT_NE(child, nullptr) << error;
    // The wait is cancelled before the child is killed; the other way round, the exit could finish
    // the wait first and the answer would be delivered.
    g_cancellable_cancel(cancellable);
    g_subprocess_force_exit(child);
    g_subprocess_wait(child, nullptr, nullptr);
    // Runs whatever is still pending without blocking. Without it on_child_exited would have had
    // no chance to run, and the check below would prove nothing.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(answered);
    g_object_unref(child);
    g_object_unref(cancellable);
}

TEST(SheetsChildEntry, TakesOnlyItsOwnArgument) {
    char program[] = "penrill", flag[] = "--compose-sheets", other[] = "--other", absent[] = "/nonexistent/request.json";
    char* plain[] = {program, nullptr};
    char* unrelated[] = {program, other, nullptr};
    char* unreadable[] = {program, flag, absent, nullptr};
    char* missing[] = {program, flag, nullptr};
    // The first two are ordinary starts and give no value. The last two carry the flag and give
    // status 2: one names a request that cannot be read, the other stops at the argument count
    // before argv[2] is looked at.
    EXPECT_EQ(compose_sheets_if_asked(1, plain), std::nullopt);
    EXPECT_EQ(compose_sheets_if_asked(2, unrelated), std::nullopt);
    EXPECT_EQ(compose_sheets_if_asked(3, unreadable), 2);
    EXPECT_EQ(compose_sheets_if_asked(2, missing), 2);
}

}  // namespace
}  // namespace penrill::shell

// The order matters: the hang comes first, then the child's work, and only then the tests. A child
// that got as far as the tests would run them all again and start children of its own.
int main(int argc, char** argv) {
    // The flag is tested as well as the variable, so a test run that has the variable in its own
    // environment does not hang itself.
    if (argc > 1 && std::strcmp(argv[1], "--compose-sheets") == 0 && g_getenv(kHangVariable)) {
        // pause returns after a signal that has a handler, hence the loop; the kill at the limit
        // ends it.
        for (;;) pause();
    }
    // The condition asks whether there is a value, not whether it is non-zero, so a child that
    // succeeds with 0 also returns here.
    if (const auto code = penrill::shell::compose_sheets_if_asked(argc, argv)) return *code;
    // The child needs no display; prove it by giving none.
    g_unsetenv("DISPLAY");
    // Children started later inherit this environment, so they run without a display too.
    g_unsetenv("WAYLAND_DISPLAY");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
