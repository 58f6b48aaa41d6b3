#pragma once
// Writing a whole file so that it is always either its old or its new bytes,
// and keeping the program's data folder where interrupted in-place saves are
// kept aside until they finish.
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <variant>

#include "platform/result.h"

namespace penrill::documents {

/// Shown when an in-place save could not first keep a copy of the old file.
inline constexpr std::string_view kNoBackupText =
    "Penrill could not keep a copy of the old file, so it left the file as it was.";

/// Sets the program's data folder (created on first use); saves that must write in place keep their backups there.
void set_data_folder(std::string folder);

/// The data folder set at start-up, or empty.
const std::string& data_folder();

/// The user's data folder as the desktop names it: $XDG_DATA_HOME, else ~/.local/share.
std::string user_data_folder();

/// Replaces `target` (in `folder`, named `name`) with `contents`; `old` is the existing
/// file's status or null when there is none. The target ends as old or new bytes, never
/// cut; no temp file outlives the call except for a kill inside one rename, and that
/// name is reused by the next save of the same target.
Result<std::monostate> write_whole_file(const std::string& target, const std::string& folder, const std::string& name,
                                        std::string_view contents, const struct stat* old);

/// Settles the backup of every in-place save that a crash cut short; run once at start-up.
/// The old bytes go back only over a file that save tore; a file that finished the save
/// or never saw it stays, and one that changed since keeps its bytes while the old ones
/// are kept aside under "unfinished-saves" in the data folder.
void restore_interrupted_saves();

/// Test seam: runs inside an in-place save once the file holds all its new bytes, just
/// before the save's backup is dropped. Empty by default.
void set_in_place_save_pause(std::function<void()> pause);

}  // namespace penrill::documents
