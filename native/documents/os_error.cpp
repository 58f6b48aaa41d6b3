#include "documents/os_error.h"

#include <cerrno>
#include <cstring>

namespace penrill::documents {

std::string os_error_text(int error_number) {
    char buffer[256];
    // glibc's strerror_r returns the message, which may not live in `buffer`.
    const char* message = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

CommandError os_error(int error_number) { return {os_error_text(error_number)}; }

CommandError last_os_error() { return os_error(errno); }

bool is_passable_path(std::string_view path) { return path.find('\0') == std::string_view::npos; }

CommandError nul_in_path_error() { return {std::string(kNulInPathText)}; }

}  // namespace penrill::documents
