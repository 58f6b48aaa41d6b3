#pragma once
// Listing, creating and deleting the Markdown files of the open folder.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "documents/text_file_commands.h"
#include "platform/result.h"

namespace penrill::documents {

/// Most paths a listing collects.
inline constexpr std::size_t kMaxListedFiles = 4000;

/// Deepest folder level read below the listed folder (the folder itself is level 0).
inline constexpr int kMaxFolderLevel = 16;

inline constexpr std::string_view kChooseFolderText = "Choose a folder.";
inline constexpr std::string_view kNotMarkdownText = "That file is not markdown.";
inline constexpr std::string_view kInvalidNameText = "That file name is not valid.";
inline constexpr std::string_view kOutsideFolderText = "That file is outside the open folder.";
inline constexpr std::string_view kFolderNotInFolderText = "That folder is not in the open folder.";
inline constexpr std::string_view kAlreadyExistsText = "That file already exists.";
inline constexpr std::string_view kNotInFolderText = "That file is not in the open folder.";

/// True when `name` ends in ".md", ".markdown" or ".mdx", ASCII case ignored.
bool is_markdown_name(std::string_view name);

/// `path` as UTF-8 text, ill-formed bytes replaced by U+FFFD and a leading "\\?\" dropped.
std::string path_to_string(std::string_view path);

/// The comparison form of a folder path: path text without trailing "/".
std::string normalize_folder_path(std::string_view path);

/// True when `path` is `folder` or lies below it, both in comparison form.
bool is_inside_folder(std::string_view folder, std::string_view path);

/// The canonical path of the folder named by `root`.
Result<std::string> resolve_root_folder(std::string_view root);

/// The resolved path that `relative` names below the canonical `folder`, refused when it leads outside.
Result<std::string> resolve_file_in_folder(const std::string& folder, std::string_view relative);

/// Appends the Markdown files below `directory` to `list`, as paths relative to `canonical_folder`.
void collect_markdown_files(const std::string& directory, const std::string& canonical_folder, int level,
                            std::vector<std::string>& list);

/// The Markdown files below `root`, folder-relative and sorted by bytes.
Result<std::vector<std::string>> list_markdown_files(std::string_view root);

/// Creates an empty Markdown file at `relative` below `root`; answers its absolute path.
Result<std::string> create_markdown_file(std::string_view root, std::string_view relative);

/// Deletes the regular Markdown file at `relative` below `root`.
Result<Done> delete_markdown_file(std::string_view root, std::string_view relative);

}  // namespace penrill::documents
