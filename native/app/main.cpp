/*
 * Handles a sheet-composing launch first; otherwise starts the application.
 */
#include "app/run_application.h"
#include "platform/print.h"

int main(int argc, char** argv) {
    if (const auto code = penrill::shell::compose_sheets_if_asked(argc, argv)) return *code;
    penrill::app::run_application();
}
