/*
 * Owns file descriptors and moves whole byte buffers through them, hiding interrupted and partial
 * system calls from callers. UniqueFd closes what it holds, while the two loops only borrow the
 * descriptor they are given.
 */
#include "documents/file_io.h"

#include <cerrno>
#include <unistd.h>

#include "documents/os_error.h"

namespace penrill::documents {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

// The caller must close the result; the -1 left behind keeps the destructor from closing it again.
int UniqueFd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

Result<std::string> read_fd_capped(int fd, std::size_t limit, std::size_t size_hint, bool& too_large) {
    too_large = false;
    std::string data;
    // One byte past the hint lets a file of the expected size end in a single read.
    std::size_t capacity = (size_hint < limit ? size_hint : limit) + 1;
    if (capacity < 4096) capacity = 4096;
    data.resize(capacity);
    std::size_t used = 0;
    for (;;) {
        if (used == data.size()) {
            if (used > limit) break;
            std::size_t grown = data.size() * 2;
            // With a limit of 10000 and no hint the buffer grows 4096, 8192, 10001. The extra byte
            // tells a file of exactly the limit from a larger one.
            if (grown > limit + 1) grown = limit + 1;
            data.resize(grown);
        }
        ssize_t got = ::read(fd, data.data() + used, data.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_os_error();
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
        if (used > limit) break;
    }
    if (used > limit) {
        // Excess counts as success with empty text, so callers must check the flag.
        too_large = true;
        return std::string();
    }
    data.resize(used);
    return data;
}

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

}  // namespace penrill::documents
