#include "documents/session_record_commands.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "documents/file_io.h"
#include "documents/os_error.h"
#include "documents/safe_write.h"

namespace penrill::documents {

namespace {
constexpr const char* kRecordName = "session.json";
}

Result<std::optional<std::string>> read_session_record() {
    if (data_folder().empty()) return CommandError{std::string(kNoDataFolderText)};
    const std::string path = data_folder() + "/" + kRecordName;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return std::optional<std::string>();
        return last_os_error();
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return last_os_error();
    bool too_large = false;
    auto text = read_fd_capped(fd.get(), kSessionLimitBytes, static_cast<std::size_t>(st.st_size), too_large);
    if (!text) return text.error();
    if (too_large) return CommandError{std::string(kSessionTooLargeText)};
    return std::optional<std::string>(std::move(text.value()));
}

Result<std::monostate> write_session_record(std::string_view contents) {
    if (contents.size() > kSessionLimitBytes) return CommandError{std::string(kSessionTooLargeText)};
    if (data_folder().empty()) return CommandError{std::string(kNoDataFolderText)};
    if (::mkdir(data_folder().c_str(), 0700) != 0 && errno != EEXIST) return last_os_error();
    const std::string path = data_folder() + "/" + kRecordName;
    struct stat st;
    const bool exists = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return write_whole_file(path, data_folder(), kRecordName, contents, exists ? &st : nullptr);
}

}  // namespace penrill::documents
