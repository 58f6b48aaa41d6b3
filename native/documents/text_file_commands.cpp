/*
 * Checks, loads and saves text documents named by path. Reading and writing both start with the
 * name check, so a path with another ending is turned away before the file system is touched. A
 * read then passes a size cap, a UTF-8 check and a NUL check. A save follows symbolic links first,
 * and what it finds at the target decides between writing through the existing name and handing
 * over to write_whole_file.
 */
#include "documents/text_file_commands.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "documents/file_io.h"
#include "documents/os_error.h"
#include "documents/regular_file.h"
#include "documents/safe_write.h"
#include "platform/utf8.h"

namespace penrill::documents {

namespace {

// Only `text` is folded, so `ending` must be given in lower case: "NOTES.MD" matches ".md", but an
// ending of ".MD" would match nothing.
bool ends_with_folded(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    text = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

struct SplitPath {
    std::string folder;
    std::string name;
};

// "/a.md" gives "/" and "a.md", a bare "a.md" gives the folder ".", and a path ending in a slash
// gives an empty name.
SplitPath split_path(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Follows symbolic links at the path's own name so that a save replaces the
// file the link leads to, not the link. A path that cannot be examined is
// returned as it is; the write that follows reports why.
Result<std::string> resolve_write_target(std::string_view path) {
    std::string current(path);
    // The bound ends a cycle of links, which would otherwise loop forever.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // A link's reported size can be 0, hence the fallback of 255; the extra byte leaves room
        // to tell a complete target from a cut one.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            ssize_t len = ::readlink(current.c_str(), target.data(), target.size());
            if (len < 0) return last_os_error();
            // readlink cuts a long target without an error, so a full buffer may be incomplete and
            // is read again at twice the size.
            if (static_cast<std::size_t>(len) < target.size()) {
                target.resize(static_cast<std::size_t>(len));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (!target.empty() && target[0] == '/') {
            current = std::move(target);
        } else {
            // A relative target counts from the link's own folder: "/d/a.md" leading to "../b.md"
            // becomes "/d/../b.md".
            current = split_path(current).folder + "/" + target;
        }
    }
    return os_error(ELOOP);
}

Result<Done> write_in_place(const std::string& path, std::string_view contents) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) return last_os_error();
    if (int err = write_all(fd.get(), contents)) return os_error(err);
    // release() gives up ownership first so that the descriptor is not closed twice; a delayed
    // write error may only show up in close.
    if (::close(fd.release()) != 0) return last_os_error();
    return Done{};
}

}  // namespace

std::optional<CommandError> check_text_file_name(std::string_view path) {
    if (path.size() >= 3) {
        for (std::string_view ending : {".md", ".markdown", ".txt", ".mdx"}) {
            if (ends_with_folded(path, ending)) return std::nullopt;
        }
    }
    return CommandError{std::string(kNotTextNameText)};
}

Result<std::string> read_text_file(std::string_view path) {
    if (auto error = check_text_file_name(path)) return *error;
    auto file = open_regular_file(path, kTextLimitBytes, kFileTooLargeText);
    if (!file) return file.error();
    bool too_large = false;
    // The cap also holds when the file grew after its status was read.
    auto text = read_fd_capped(file.value().fd.get(), kTextLimitBytes, file.value().size, too_large);
    if (!text) return text;
    if (too_large) return CommandError{std::string(kFileTooLargeText)};
    if (!is_valid_utf8(text.value())) return CommandError{std::string(kInvalidUtf8Text)};
    // NUL is valid UTF-8, so the check above lets it through.
    if (text.value().find('\0') != std::string::npos) return CommandError{std::string(kNotTextContentText)};
    return text;
}

Result<Done> write_text_file(std::string_view path, std::string_view contents) {
    if (auto error = check_text_file_name(path)) return *error;
    if (contents.size() > kTextLimitBytes) return CommandError{std::string(kDocumentTooLargeText)};
    // A NUL would end the C string early, and the system calls would act on a shorter path.
    if (!is_passable_path(path)) return nul_in_path_error();

    auto resolved = resolve_write_target(path);
    if (!resolved) return resolved.error();
    const std::string& target = resolved.value();
    const SplitPath parts = split_path(target);
    // The name check rules out a trailing slash in `path`, but a link's target can have one.
    if (parts.name.empty()) return write_in_place(target, contents);

    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return os_error(EISDIR);
    // Replacing goes through the folder, so ask the file itself whether it may be written.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return last_os_error();
    // Devices and pipes are written, never replaced by a new file.
    if (exists && !S_ISREG(st.st_mode)) return write_in_place(target, contents);

    return write_whole_file(target, parts.folder, parts.name, contents, exists ? &st : nullptr);
}

}  // namespace penrill::documents
