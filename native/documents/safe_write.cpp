#include "documents/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sstream>
#include <unistd.h>

#include "documents/file_io.h"
#include "documents/os_error.h"
#include "documents/save_backup.h"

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

std::string kept_folder() { return data_folder() + "/unfinished-saves"; }

std::string backup_path_for(const std::string& target) {
    std::ostringstream name;
    name << backup_folder() << '/' << std::hex << std::hash<std::string>{}(target) << ".bak";
    return name.str();
}

std::function<void()>& pause_slot() {
    static std::function<void()> pause;
    return pause;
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

void drop_backup(const std::string& backup) {
    ::unlink(backup.c_str());
    sync_folder(backup_folder());
}

// "notes.md" becomes "notes (before an unfinished save 2026-12-18 13.05.22).md", numbered when taken.
std::string kept_name(const std::string& target) {
    const std::string name = target.substr(target.rfind('/') + 1);
    const auto dot = name.rfind('.');
    const bool has_ending = dot != std::string::npos && dot > 0;
    const std::string stem = has_ending ? name.substr(0, dot) : name;
    const std::string ending = has_ending ? name.substr(dot) : "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    for (int number = 1;; ++number) {
        std::string candidate = stem + " (before an unfinished save " + stamp;
        if (number > 1) candidate += " " + std::to_string(number);
        candidate += ")" + ending;
        struct stat st;
        if (::lstat((kept_folder() + "/" + candidate).c_str(), &st) != 0) return candidate;
    }
}

// Keeps the bytes a save found as a file of their own that says what it is, for a
// file that has moved on since that save: they are never written over it.
bool keep_aside(const SaveBackup& backup) {
    if (make_folders(kept_folder()) != 0) return false;
    const std::string name = kept_name(backup.target);
    const std::string kept = kept_folder() + "/" + name;
    if (replace_by_rename(kept, kept_folder(), name, backup.old_bytes, nullptr) != 0) return false;
    std::fprintf(stderr, "penrill: %s changed after a save that did not finish; the bytes from before that save are in %s\n",
                 backup.target.c_str(), kept.c_str());
    return true;
}

// Settles the backup an in-place save left: its old bytes go back over a file that save
// tore, it goes when the save finished or never began, and it is kept aside when the
// file has moved on. False while it must wait for a later try.
bool settle_backup(const std::string& backup_path) {
    UniqueFd in(::open(backup_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return errno == ENOENT;
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return false;
    auto record = read_all_at_start(in.get(), static_cast<std::size_t>(st.st_size));
    if (!record) return false;
    const std::optional<SaveBackup> backup = decode_save_backup(record.value());
    if (!backup) {
        // Nothing in it says which file it belongs to.
        drop_backup(backup_path);
        return true;
    }
    UniqueFd file(::open(backup->target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!file) {
        // A target that is gone has nothing to put back; one that cannot be written keeps its backup.
        if (errno != ENOENT) return false;
        drop_backup(backup_path);
        return true;
    }
    struct stat now;
    if (::fstat(file.get(), &now) != 0) return false;
    const std::size_t longest = std::max(backup->old_bytes.size(), backup->new_bytes ? backup->new_bytes->size : 0);
    SaveStory story = SaveStory::elsewhere;
    // A file longer than either side of the save cannot be part of it, and is not read.
    if (static_cast<std::size_t>(now.st_size) <= longest) {
        auto bytes = read_all_at_start(file.get(), static_cast<std::size_t>(now.st_size));
        if (!bytes) return false;
        story = story_of(bytes.value(), *backup);
    }
    if (story == SaveStory::torn && overwrite(file.get(), backup->old_bytes) != 0) return false;
    if (story == SaveStory::elsewhere && !keep_aside(*backup)) return false;
    drop_backup(backup_path);
    return true;
}

// For a file whose folder takes no new file: the old bytes are first kept in the
// data folder with the new ones' fingerprint, space for the new ones is reserved,
// and only then is the file rewritten.
Result<Done> write_in_place_kept(const std::string& target, std::string_view contents) {
    UniqueFd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd) return last_os_error();
    if (data_folder().empty() || make_folders(backup_folder()) != 0) return CommandError{std::string(kNoBackupText)};
    const std::string backup = backup_path_for(target);

    // A backup an earlier save of this file left is settled first, so that the bytes
    // read next are the last whole ones and the backup's place is free.
    if (!settle_backup(backup)) return CommandError{std::string(kNoBackupText)};
    struct stat old;
    if (::fstat(fd.get(), &old) != 0) return last_os_error();
    auto read = read_all_at_start(fd.get(), static_cast<std::size_t>(old.st_size));
    if (!read) return read.error();
    const SaveBackup record{target, std::move(read.value()), fingerprint_of(contents)};
    const std::string backup_name = backup.substr(backup_folder().size() + 1);
    if (replace_by_rename(backup, backup_folder(), backup_name, encode_save_backup(record), nullptr) != 0) {
        return CommandError{std::string(kNoBackupText)};
    }

    // A full disk fails here, before a byte of the old file is cut; holes in a sparse
    // old file need blocks too, so the whole new length is reserved.
    if (!contents.empty()) {
        if (::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(contents.size())) != 0 &&
            errno != EOPNOTSUPP) {
            const int err = errno;
            drop_backup(backup);
            return os_error(err);
        }
    }
    if (int err = overwrite(fd.get(), contents)) {
        // Put the old bytes back now; if even that fails the backup stays for the next start.
        if (overwrite(fd.get(), record.old_bytes) == 0) drop_backup(backup);
        return os_error(err);
    }
    if (pause_slot()) pause_slot()();
    drop_backup(backup);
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
    if (old && (err == EACCES || err == EPERM)) return write_in_place_kept(target, contents);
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
    for (const auto& name : names) (void)settle_backup(folder + "/" + name);
}

void set_in_place_save_pause(std::function<void()> pause) { pause_slot() = std::move(pause); }

}  // namespace penrill::documents
