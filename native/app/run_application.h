#pragma once
#include <functional>

#include "platform/shell.h"

namespace penrill::app {

/// The program's start: assembles the shell with its handlers and runs it; does not return.
[[noreturn]] void run_application();

/// The same run with one more builder step; the test host uses it to allow automation.
[[noreturn]] void run_application_with(const std::function<void(shell::AppBuilder&)>& adjust);

}  // namespace penrill::app
