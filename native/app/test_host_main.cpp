// The editor with WebDriver automation allowed, for the desktop end-to-end
// tests only. Unlike the shipped program it reads four variables:
// PENRILL_TEST_START_URL opens a page other than the app's own,
// PENRILL_TEST_PRINT_DIR confirms every print dialog as prepared, with prints
// to the file printer going to that folder, PENRILL_TEST_SHEETS_LIMIT_MS sets
// the time limit of every redraw of sheets, and PENRILL_TEST_SHEETS_HANG
// makes the redraw child hang instead of drawing.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/run_application.h"
#include "platform/print.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--compose-sheets") == 0 && std::getenv("PENRILL_TEST_SHEETS_HANG")) {
        for (;;) pause();
    }
    if (const auto code = penrill::shell::compose_sheets_if_asked(argc, argv)) return *code;
    penrill::app::run_application_with([](penrill::shell::AppBuilder& builder) {
        penrill::shell::allow_automation(builder);
        if (const char* url = std::getenv("PENRILL_TEST_START_URL")) builder.start_url_override = url;
        if (const char* folder = std::getenv("PENRILL_TEST_PRINT_DIR")) penrill::shell::confirm_print_dialogs_into(folder);
        if (const char* limit = std::getenv("PENRILL_TEST_SHEETS_LIMIT_MS")) {
            penrill::shell::limit_sheet_redraws_to(std::chrono::milliseconds(std::stoll(limit)));
        }
    });
}
