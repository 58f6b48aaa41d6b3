#pragma once
// Reading and saving Markdown and text documents by absolute path.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/result.h"

namespace penrill::documents {

/// The value of a command that answers null.
using Done = std::monostate;

/// Largest document read or written, in bytes.
inline constexpr std::size_t kTextLimitBytes = 8388608;

inline constexpr std::string_view kNotTextNameText = "Penrill opens and saves markdown and text files.";
inline constexpr std::string_view kNotAFileText = "That path is not a file.";
inline constexpr std::string_view kFileTooLargeText = "That file is larger than 8 MB.";
inline constexpr std::string_view kNotTextContentText = "That file does not look like text.";
inline constexpr std::string_view kDocumentTooLargeText = "That document is larger than 8 MB.";

/// Nothing when `path` ends in ".md", ".markdown", ".txt" or ".mdx" (ASCII case ignored), else the name error.
std::optional<CommandError> check_text_file_name(std::string_view path);

/// The whole UTF-8 text of the file at `path`.
Result<std::string> read_text_file(std::string_view path);

/// Replaces the file at `path` with `contents`, keeping the old content whole if the save fails.
Result<Done> write_text_file(std::string_view path, std::string_view contents);

}  // namespace penrill::documents
