// The editor with WebDriver automation allowed, for the desktop end-to-end
// tests only. Unlike the shipped program it reads two variables:
// PENRILL_TEST_START_URL opens a page other than the app's own, and
// PENRILL_TEST_PRINT_DIR confirms every print dialog as prepared, with prints
// to the file printer going to that folder.
#include <cstdlib>

#include "app/run_application.h"
#include "platform/print.h"

int main(int argc, char** argv) {
    if (const auto code = penrill::shell::compose_sheets_if_asked(argc, argv)) return *code;
    penrill::app::run_application_with([](penrill::shell::AppBuilder& builder) {
        penrill::shell::allow_automation(builder);
        if (const char* url = std::getenv("PENRILL_TEST_START_URL")) builder.start_url_override = url;
        if (const char* folder = std::getenv("PENRILL_TEST_PRINT_DIR")) penrill::shell::confirm_print_dialogs_into(folder);
    });
}
