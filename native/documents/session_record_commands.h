#pragma once
// The session record kept as a file in the program's data folder, beside the
// page's own copy, so that a crash right after typing still finds it on disk.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/result.h"

namespace penrill::documents {

/// Largest session record kept, in bytes.
inline constexpr std::size_t kSessionLimitBytes = 64 * 1024 * 1024;

inline constexpr std::string_view kSessionTooLargeText = "The session is larger than 64 MB.";
inline constexpr std::string_view kNoDataFolderText = "Penrill has no data folder to keep the session in.";

/// The two records of a session: the tabs, written after every change, and the
/// clean texts of files on disk that the tabs leave out, written only when one changes.
enum class SessionPart { Tabs, CleanTexts };

/// The stored record's text, or nothing when none was written yet.
Result<std::optional<std::string>> read_session_record(SessionPart part = SessionPart::Tabs);

/// Replaces the stored record with `contents`, whole or not at all.
Result<std::monostate> write_session_record(std::string_view contents, SessionPart part = SessionPart::Tabs);

}  // namespace penrill::documents
