#pragma once
// The `print_document` command: checks the page's job, hands the print to the
// main thread and waits for it to start.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "platform/window_handle.h"

namespace penrill::print {

/// How long the command waits for the print dialog to open.
inline constexpr std::chrono::seconds kPrintStartWait{5};

/// Prints the window's page with `job`; answers "null" once the print dialog is up.
Result<std::string> print_document(const shell::WindowHandle& window, const nlohmann::json& job);

}  // namespace penrill::print
