#include "documents/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "documents/os_error.h"
#include "documents/text_file_commands.h"

namespace penrill::documents {

Result<RegularFile> open_regular_file(std::string_view path, std::uint64_t limit, std::string_view too_large_text) {
    if (!is_passable_path(path)) return nul_in_path_error();
    const std::string p(path);
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return last_os_error();
    if (!S_ISREG(st.st_mode)) return CommandError{std::string(kNotAFileText)};
    if (static_cast<std::uint64_t>(st.st_size) > limit) return CommandError{std::string(too_large_text)};

    UniqueFd fd(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return last_os_error();
    if (::fstat(fd.get(), &st) != 0) return last_os_error();
    if (!S_ISREG(st.st_mode)) return CommandError{std::string(kNotAFileText)};
    if (static_cast<std::uint64_t>(st.st_size) > limit) return CommandError{std::string(too_large_text)};
    return RegularFile{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace penrill::documents
