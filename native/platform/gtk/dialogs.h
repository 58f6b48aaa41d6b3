#pragma once
#include <gtk/gtk.h>

#include <string>

#include "platform/command_call.h"

namespace penrill::shell {

class App;

/// Runs "open", "save" or "message" of the dialog facility; answers when the user closes the dialog.
void run_dialog_command(App& app, GtkWindow* parent, const std::string& command, CommandCall& call);

}  // namespace penrill::shell
