#pragma once
// Operating-system failures rendered as the texts the page shows.
#include <string>
#include <string_view>

#include "platform/result.h"

namespace penrill::documents {

/// Text for a file whose bytes are not UTF-8.
inline constexpr std::string_view kInvalidUtf8Text = "stream did not contain valid UTF-8";

/// Text for a path that holds a NUL character and so cannot reach the system.
inline constexpr std::string_view kNulInPathText = "file name contained an unexpected NUL byte";

/// The system's message for `error_number` followed by " (os error N)".
std::string os_error_text(int error_number);

/// The CommandError for `error_number`, as os_error_text words it.
CommandError os_error(int error_number);

/// The CommandError for the current errno.
CommandError last_os_error();

/// True when `path` can be handed to the system (it holds no NUL).
bool is_passable_path(std::string_view path);

/// The CommandError for a path holding a NUL character.
CommandError nul_in_path_error();

}  // namespace penrill::documents
