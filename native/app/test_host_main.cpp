// The editor with WebDriver automation allowed, for the desktop end-to-end
// tests only. Unlike the shipped program it reads one variable,
// PENRILL_TEST_START_URL, to open a page other than the app's own.
#include <cstdlib>

#include "app/run_application.h"

int main() {
    penrill::app::run_application_with([](penrill::shell::AppBuilder& builder) {
        penrill::shell::allow_automation(builder);
        if (const char* url = std::getenv("PENRILL_TEST_START_URL")) builder.start_url_override = url;
    });
}
