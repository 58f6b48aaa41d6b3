/*
 * Lists, creates and deletes Markdown files below a root folder named by the caller. Each command
 * first turns the root into a canonical path; create and delete then pass the relative name
 * through resolve_file_in_folder, which relies on that form because it compares paths as text.
 * Listing walks open directory descriptors instead and gathers folder-relative names in one shared
 * list, sorted at the end.
 */
#include "documents/folder_commands.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "documents/file_io.h"
#include "documents/os_error.h"
#include "platform/utf8.h"

namespace penrill::documents {

namespace {

CommandError error_text(std::string_view text) { return {std::string(text)}; }

// realpath allocates the buffer, hence the copy and the free. It fails when the path does not
// exist, which is why resolve_file_in_folder resolves only the parent of a new file.
Result<std::string> canonicalize_path(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return last_os_error();
    std::string out(resolved);
    std::free(resolved);
    return out;
}

std::string join_path(const std::string& folder, std::string_view name) {
    std::string out = folder;
    // The check on the last character keeps a folder `/` from giving `//name`.
    if (out.empty() || out.back() != '/') out += '/';
    out.append(name);
    return out;
}

bool is_skipped_folder(std::string_view name) { return name == ".git" || name == "dist" || name == "node_modules"; }

// Walks the open folder `fd` (taken over and closed here) depth first;
// `prefix` is the folder-relative text of the folder, ending in "/" unless empty.
void walk_folder(int fd, std::string& prefix, int level, std::vector<std::string>& list) {
    // On success the stream owns the descriptor and closedir releases it; only the failure path
    // closes it directly.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The list is shared by all levels, so once it is full each enclosing walk stops at its
        // next entry too. Sorting comes later, so a capped list holds the files readdir happened
        // to deliver first.
        if (list.size() >= kMaxListedFiles) break;

        unsigned char kind = entry->d_type;
        // Some file systems do not report a type. The lookup does not follow links, so a link
        // stays DT_LNK and matches neither branch below.
        if (kind == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            kind = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (kind == DT_DIR) {
            // The root is level 0, so folders at kMaxFolderLevel are still read and deeper ones
            // are not.
            if (is_skipped_folder(name) || level + 1 > kMaxFolderLevel) continue;
            // O_NOFOLLOW: a folder swapped for a link after readdir is still not followed.
            int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;  // unreadable folders are left out silently
            // All levels share one prefix buffer. From `notes/` the kept length is 6; the child
            // works with `notes/a/`, and cutting back to 6 restores the text for the next entry.
            const std::size_t kept = prefix.size();
            prefix += path_to_string(name);
            prefix += '/';
            walk_folder(child, prefix, level + 1, list);
            prefix.resize(kept);
        } else if (kind == DT_REG) {
            std::string relative = prefix + path_to_string(name);
            if (is_markdown_name(relative)) list.push_back(std::move(relative));
        }
    }
    ::closedir(dir);
}

}  // namespace

// Only the ending counts, with ASCII letters compared regardless of case: `sub/README.MD` passes,
// and so does a file named just `.md`.
bool is_markdown_name(std::string_view name) {
    if (name.size() < 3) return false;
    for (std::string_view ending : {".md", ".markdown", ".mdx"}) {
        if (name.size() < ending.size()) continue;
        std::string_view tail = name.substr(name.size() - ending.size());
        bool same = true;
        for (std::size_t i = 0; i < ending.size() && same; ++i) {
            char c = tail[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == ending[i];
        }
        if (same) return true;
    }
    return false;
}

std::string path_to_string(std::string_view path) {
    std::string text = lossy_utf8(path);
    // Drops a leading `\\?\`, the four-character prefix of Windows extended-length paths.
    if (text.size() >= 4 && text.compare(0, 4, "\\\\?\\") == 0) text.erase(0, 4);
    return text;
}

std::string normalize_folder_path(std::string_view path) {
    // Linux names may hold "\" and may differ only in letter case, so both stay significant.
    std::string text = path_to_string(path);
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

bool is_inside_folder(std::string_view folder, std::string_view path) {
    const std::string f = normalize_folder_path(folder);
    const std::string p = normalize_folder_path(path);
    if (p == f) return true;
    // With the folder `/notes`, `/notes/a.md` is inside, but `/notes-old/a.md` is not, because a
    // slash must follow the prefix. The folder `/` normalizes to empty text, so the same test
    // accepts absolute paths below it.
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

Result<std::string> resolve_root_folder(std::string_view root) {
    // A NUL inside the text would end it early at c_str(), and the calls below would act on a
    // different, shorter path.
    if (!is_passable_path(root)) return nul_in_path_error();
    const std::string path(root);
    struct stat st;
    // stat follows links, so a link to a folder is accepted as root, and the canonical path
    // returned is that of its target.
    if (::stat(path.c_str(), &st) != 0) return last_os_error();
    if (!S_ISDIR(st.st_mode)) return error_text(kChooseFolderText);
    return canonicalize_path(path);
}

Result<std::string> resolve_file_in_folder(const std::string& folder, std::string_view relative) {
    if (!is_markdown_name(relative)) return error_text(kNotMarkdownText);
    if (relative.empty() || !is_passable_path(relative)) return error_text(kInvalidNameText);

    std::string target = folder;
    std::string_view last;
    std::size_t start = 0;
    // For `sub/a.md` the parts are `sub` and `a.md`; start then becomes 9, past the size of 8, and
    // the loop ends. A leading or doubled slash gives an empty part and is refused.
    while (start <= relative.size()) {
        // Only "/" separates: on Linux a "\\" is part of a name, and the listing gives such names.
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return error_text(kOutsideFolderText);
        target = join_path(target, part);
        last = part;
        start = end + 1;
    }

    std::string candidate;
    struct stat st;
    // An existing target is resolved as a whole, so a link is judged by where it leads and not by
    // where it lies.
    if (::stat(target.c_str(), &st) == 0) {
        auto canonical = canonicalize_path(target);
        if (!canonical) return canonical;
        candidate = std::move(canonical.value());
    } else {
        // A new file has no canonical path yet, so its parent is resolved and the name put back:
        // `/notes/sub/a.md` less the 4 characters of `a.md` leaves `/notes/sub/`.
        const std::string parent = target.substr(0, target.size() - last.size());
        auto canonical_parent = canonicalize_path(parent);
        if (!canonical_parent) return error_text(kFolderNotInFolderText);
        if (!is_inside_folder(folder, canonical_parent.value())) return error_text(kOutsideFolderText);
        candidate = join_path(canonical_parent.value(), last);
    }
    // For an existing target this is the only containment check, and it must run on the resolved
    // path.
    if (!is_inside_folder(folder, candidate)) return error_text(kOutsideFolderText);
    return candidate;
}

void collect_markdown_files(const std::string& directory, const std::string& canonical_folder, int level,
                            std::vector<std::string>& list) {
    if (level > kMaxFolderLevel || list.size() >= kMaxListedFiles) return;
    if (!is_passable_path(directory)) return;
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    std::string prefix;
    const std::string base = normalize_folder_path(canonical_folder);
    // Makes listed names relative to the canonical folder: `/notes/sub` under `/notes` starts with
    // the prefix `sub/`. When both are the same folder, as in list_markdown_files, the prefix
    // stays empty.
    if (directory.size() > base.size() + 1 && directory.compare(0, base.size(), base) == 0 &&
        directory[base.size()] == '/') {
        prefix = path_to_string(std::string_view(directory).substr(base.size() + 1));
        while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
        if (!prefix.empty()) prefix += '/';
    }
    walk_folder(fd, prefix, level, list);
}

Result<std::vector<std::string>> list_markdown_files(std::string_view root) {
    auto folder = resolve_root_folder(root);
    if (!folder) return folder.error();
    std::vector<std::string> list;
    collect_markdown_files(folder.value(), folder.value(), 0, list);
    // std::string compares as unsigned bytes, which is the order asked for.
    std::stable_sort(list.begin(), list.end());
    return list;
}

Result<std::string> create_markdown_file(std::string_view root, std::string_view relative) {
    auto folder = resolve_root_folder(root);
    if (!folder) return folder;
    auto path = resolve_file_in_folder(folder.value(), relative);
    if (!path) return path;
    struct stat st;
    // Answers the ordinary case; a file that appears between this check and the open is caught by
    // O_EXCL and gets the same text.
    if (::stat(path.value().c_str(), &st) == 0) return error_text(kAlreadyExistsText);
    // Exclusive and without following a link at the name: nothing already there,
    // a dangling link included, is opened or overwritten.
    UniqueFd fd(::open(path.value().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
        if (errno == EEXIST) return error_text(kAlreadyExistsText);
        return last_os_error();
    }
    // Releasing first keeps the destructor from closing the descriptor again, and closing by hand
    // lets a failure be reported.
    if (::close(fd.release()) != 0) return last_os_error();
    // The reply is the full canonical path, not the relative name that was passed in.
    return path_to_string(path.value());
}

Result<Done> delete_markdown_file(std::string_view root, std::string_view relative) {
    auto folder = resolve_root_folder(root);
    if (!folder) return folder.error();
    auto path = resolve_file_in_folder(folder.value(), relative);
    if (!path) return path.error();
    struct stat st;
    // The name test accepts a folder called `x.md` as well, so the file type is checked before
    // unlinking.
    if (::stat(path.value().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return error_text(kNotInFolderText);
    if (::unlink(path.value().c_str()) != 0) return last_os_error();
    return Done{};
}

}  // namespace penrill::documents
