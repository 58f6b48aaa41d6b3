/*
 * Reads and writes each session record whole, as one fixed file per part in the data folder. Both
 * directions refuse an unset folder and hold the contents to the same byte limit. A read tells a
 * record that was never written apart from one that failed to load, and a write makes the folder
 * if needed.
 */
#include "documents/session_record_commands.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "documents/file_io.h"
#include "documents/os_error.h"
#include "documents/regular_file.h"
#include "documents/safe_write.h"

namespace penrill::documents {

namespace {
const char* record_name(SessionPart part) {
    return part == SessionPart::CleanTexts ? "session-texts.json" : "session.json";
}
}

Result<std::optional<std::string>> read_session_record(SessionPart part) {
    if (data_folder().empty()) return CommandError{std::string(kNoDataFolderText)};
    const std::string path = data_folder() + "/" + record_name(part);
    struct stat st;
    // Only a missing file counts as "nothing written yet"; after another stat failure the open
    // below gets to report the error.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return std::optional<std::string>();
    // Opened like every other native read, so a pipe put in its place cannot stall the start.
    auto file = open_regular_file(path, kSessionLimitBytes, kSessionTooLargeText);
    if (!file) return file.error();
    bool too_large = false;
    auto text = read_fd_capped(file.value().fd.get(), kSessionLimitBytes, static_cast<std::size_t>(file.value().size),
                               too_large);
    if (!text) return text.error();
    if (too_large) return CommandError{std::string(kSessionTooLargeText)};
    return std::optional<std::string>(std::move(text.value()));
}

Result<std::monostate> write_session_record(std::string_view contents, SessionPart part) {
    if (contents.size() > kSessionLimitBytes) return CommandError{std::string(kSessionTooLargeText)};
    if (data_folder().empty()) return CommandError{std::string(kNoDataFolderText)};
    // EEXIST is the usual case after the first write. Only the last folder of the path is made, so
    // its parent must exist.
    if (::mkdir(data_folder().c_str(), 0700) != 0 && errno != EEXIST) return last_os_error();
    const char* name = record_name(part);
    const std::string path = data_folder() + "/" + name;
    struct stat st;
    // lstat does not follow links, so a link at this path passes no old file details on.
    const bool exists = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return write_whole_file(path, data_folder(), name, contents, exists ? &st : nullptr);
}

}  // namespace penrill::documents
