#include "documents/text_file_commands.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "documents/file_io.h"
#include "documents/os_error.h"
#include "documents/regular_file.h"
#include "platform/utf8.h"

namespace penrill::documents {

namespace {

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
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            ssize_t len = ::readlink(current.c_str(), target.data(), target.size());
            if (len < 0) return last_os_error();
            if (static_cast<std::size_t>(len) < target.size()) {
                target.resize(static_cast<std::size_t>(len));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (!target.empty() && target[0] == '/') {
            current = std::move(target);
        } else {
            current = split_path(current).folder + "/" + target;
        }
    }
    return os_error(ELOOP);
}

Result<Done> write_in_place(const std::string& path, std::string_view contents) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) return last_os_error();
    if (int err = write_all(fd.get(), contents)) return os_error(err);
    if (::close(fd.release()) != 0) return last_os_error();
    return Done{};
}

std::string temp_name_for(const SplitPath& target) {
    static std::atomic<unsigned> counter{0};
    return target.folder + "/." + target.name + ".penrill-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + ".tmp";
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
    if (text.value().find('\0') != std::string::npos) return CommandError{std::string(kNotTextContentText)};
    return text;
}

Result<Done> write_text_file(std::string_view path, std::string_view contents) {
    if (auto error = check_text_file_name(path)) return *error;
    if (contents.size() > kTextLimitBytes) return CommandError{std::string(kDocumentTooLargeText)};
    if (!is_passable_path(path)) return nul_in_path_error();

    auto resolved = resolve_write_target(path);
    if (!resolved) return resolved.error();
    const std::string& target = resolved.value();
    const SplitPath parts = split_path(target);
    if (parts.name.empty()) return write_in_place(target, contents);

    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return os_error(EISDIR);
    // Replacing goes through the folder, so ask the file itself whether it may be written.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return last_os_error();
    // Devices and pipes are written, never replaced by a new file.
    if (exists && !S_ISREG(st.st_mode)) return write_in_place(target, contents);

    // A new file gets 0666 less the umask from the kernel; an existing file's
    // mode is copied after creation.
    const mode_t create_mode = exists ? 0600 : 0666;
    std::string temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        temp = temp_name_for(parts);
        fd = UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode));
        if (!fd && errno != EEXIST) break;
    }
    if (!fd) {
        const int err = errno;
        // A writable file in a folder we may not add to can still be saved in place.
        if (exists && (err == EACCES || err == EPERM)) return write_in_place(target, contents);
        return os_error(err);
    }

    auto fail = [&](int err) -> Result<Done> {
        fd = UniqueFd();
        ::unlink(temp.c_str());
        return os_error(err);
    };
    if (exists) {
        // Ownership is kept where we are allowed to; the permission bits always.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)::fchown(fd.get(), st.st_uid, st.st_gid);
        if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return fail(errno);
    }
    if (int err = write_all(fd.get(), contents)) return fail(err);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (::close(fd.release()) != 0) return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);

    // Make the rename itself durable; a failure here no longer risks the content.
    UniqueFd folder(::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) (void)::fsync(folder.get());
    return Done{};
}

}  // namespace penrill::documents
