#pragma once
// The single native entry for the page's named calls.
#include "platform/command_call.h"

namespace penrill::documents {

/// Runs the named document command and answers the call once; false, without
/// an answer of its own, when the name is not one it handles.
bool dispatch_command(shell::CommandCall call);

}  // namespace penrill::documents
