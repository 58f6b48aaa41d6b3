#include "documents/safe_write.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sstream>
#include <unistd.h>

#include "documents/file_io.h"
#include "documents/os_error.h"

namespace penrill::documents {

namespace {

using Done = std::monostate;

std::string& folder_slot() {
    static std::string folder;
    return folder;
}

// One name per target, so an interrupted save leaves at most one file that the next save reuses.
std::string fixed_temp_name(const std::string& folder, const std::string& name) {
    return folder + "/." + name + ".penrill-save";
}

bool lacks_unnamed_files(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

void sync_folder(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) (void)::fsync(fd.get());
}

int make_folders(const std::string& path) {
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (at == std::string::npos) return 0;
    }
}

// Writes into a file no one can see yet and gives it the target's name in one
// rename; 0 or the errno of the step that failed.
int replace_by_rename(const std::string& target, const std::string& folder, const std::string& name,
                      std::string_view contents, const struct stat* old) {
    // A new file gets 0666 less the umask from the kernel; an existing file's mode is copied.
    const mode_t create_mode = old ? 0600 : 0666;
    const std::string fixed = fixed_temp_name(folder, name);
    UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, create_mode));
    const bool unnamed = static_cast<bool>(fd);
    if (!fd) {
        if (!lacks_unnamed_files(errno)) return errno;
        (void)::unlink(fixed.c_str());
        fd = UniqueFd(::open(fixed.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode));
        if (!fd) return errno;
    }
    auto fail = [&](int err) {
        fd = UniqueFd();
        if (!unnamed) ::unlink(fixed.c_str());
        return err;
    };
    if (old) {
        // Ownership is kept where we are allowed to; the permission bits always.
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) (void)::fchown(fd.get(), old->st_uid, old->st_gid);
        if (::fchmod(fd.get(), old->st_mode & 07777) != 0) return fail(errno);
    }
    if (int err = write_all(fd.get(), contents)) return fail(err);
    if (::fsync(fd.get()) != 0) return fail(errno);
    if (unnamed) {
        // The name exists only between this link and the rename below.
        (void)::unlink(fixed.c_str());
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, fixed.c_str(), AT_SYMLINK_FOLLOW) != 0) return fail(errno);
    }
    if (::close(fd.release()) != 0 || ::rename(fixed.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(fixed.c_str());
        return err;
    }
    // Make the rename itself durable; a failure here no longer risks the content.
    sync_folder(folder);
    return 0;
}

std::string backup_folder() { return data_folder() + "/save-backups"; }

std::string backup_path_for(const std::string& target) {
    std::ostringstream name;
    name << backup_folder() << '/' << std::hex << std::hash<std::string>{}(target) << ".bak";
    return name.str();
}

Result<std::string> read_all_at_start(int fd, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t used = 0;
    while (used < size) {
        ssize_t got = ::pread(fd, bytes.data() + used, size - used, static_cast<off_t>(used));
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_os_error();
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

// Rewrites an open file from its start with `bytes`, cuts what is left after them and syncs.
int overwrite(int fd, std::string_view bytes) {
    if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
    if (int err = write_all(fd, bytes)) return err;
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
    if (::fsync(fd) != 0) return errno;
    return 0;
}

// The old bytes an earlier in-place save of `target` kept and never dropped, or
// nothing. Such a save was cut short, so the file itself may be torn.
std::optional<std::string> kept_bytes_of(const std::string& target, const std::string& backup) {
    UniqueFd in(::open(backup.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!in || ::fstat(in.get(), &st) != 0) return std::nullopt;
    auto record = read_all_at_start(in.get(), static_cast<std::size_t>(st.st_size));
    if (!record || record.value().size() <= target.size() || record.value().compare(0, target.size(), target) != 0 ||
        record.value()[target.size()] != '\0') {
        return std::nullopt;
    }
    return record.value().substr(target.size() + 1);
}

// For a file whose folder takes no new file: the old bytes are first kept in the
// data folder, space for the new ones is reserved, and only then is the file rewritten.
Result<Done> write_in_place_kept(const std::string& target, std::string_view contents, const struct stat& old) {
    UniqueFd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd) return last_os_error();
    if (data_folder().empty() || make_folders(backup_folder()) != 0) return CommandError{std::string(kNoBackupText)};
    const std::string backup = backup_path_for(target);

    // A backup left by a cut save holds the last whole bytes, where the file may now
    // be torn: it stays as it is, and this save keeps nothing newer in its place.
    std::optional<std::string> old_bytes = kept_bytes_of(target, backup);
    const bool kept_earlier = old_bytes.has_value();
    if (!kept_earlier) {
        auto read = read_all_at_start(fd.get(), static_cast<std::size_t>(old.st_size));
        if (!read) return read.error();
        old_bytes = std::move(read.value());
        std::string record = target;
        record.push_back('\0');
        record += *old_bytes;
        const std::string backup_name = backup.substr(backup_folder().size() + 1);
        if (replace_by_rename(backup, backup_folder(), backup_name, record, nullptr) != 0) {
            return CommandError{std::string(kNoBackupText)};
        }
    }
    auto drop_backup = [&] {
        ::unlink(backup.c_str());
        sync_folder(backup_folder());
    };

    // A full disk fails here, before a byte of the old file is cut; holes in a sparse
    // old file need blocks too, so the whole new length is reserved.
    if (!contents.empty()) {
        if (::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(contents.size())) != 0 &&
            errno != EOPNOTSUPP) {
            const int err = errno;
            // Nothing was cut; an earlier backup still waits for the next start.
            if (!kept_earlier) drop_backup();
            return os_error(err);
        }
    }
    if (int err = overwrite(fd.get(), contents)) {
        // Put the old bytes back now; if even that fails the backup stays for the next start.
        if (overwrite(fd.get(), *old_bytes) == 0) drop_backup();
        return os_error(err);
    }
    drop_backup();
    return Done{};
}

}  // namespace

void set_data_folder(std::string folder) { folder_slot() = std::move(folder); }

const std::string& data_folder() { return folder_slot(); }

std::string user_data_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

Result<Done> write_whole_file(const std::string& target, const std::string& folder, const std::string& name,
                              std::string_view contents, const struct stat* old) {
    const int err = replace_by_rename(target, folder, name, contents, old);
    if (err == 0) return Done{};
    // A writable file in a folder we may not add to is still saved, in place.
    if (old && (err == EACCES || err == EPERM)) return write_in_place_kept(target, contents, *old);
    return os_error(err);
}

void restore_interrupted_saves() {
    if (data_folder().empty()) return;
    const std::string folder = backup_folder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".bak") names.emplace_back(name);
    }
    ::closedir(dir);
    for (const auto& name : names) {
        const std::string path = folder + "/" + name;
        UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st;
        if (!in || ::fstat(in.get(), &st) != 0) continue;
        auto record = read_all_at_start(in.get(), static_cast<std::size_t>(st.st_size));
        if (!record) continue;
        const auto split = record.value().find('\0');
        if (split == std::string::npos) {
            ::unlink(path.c_str());
            continue;
        }
        const std::string target = record.value().substr(0, split);
        const std::string_view old_bytes = std::string_view(record.value()).substr(split + 1);
        UniqueFd out(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        // A target that is gone has nothing to put back; one that cannot be written keeps its backup.
        if (!out && errno != ENOENT) continue;
        if (out && overwrite(out.get(), old_bytes) != 0) continue;
        ::unlink(path.c_str());
    }
    sync_folder(folder);
}

}  // namespace penrill::documents
