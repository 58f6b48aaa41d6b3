#pragma once
// Small RAII and loop helpers over POSIX file calls.
#include <string>
#include <string_view>

#include "platform/result.h"

namespace penrill::documents {

/// Owns one file descriptor and closes it when dropped.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

/// Reads from `fd` until end of file or until more than `limit` bytes arrived;
/// `too_large` tells which. `size_hint` sizes the buffer up front.
Result<std::string> read_fd_capped(int fd, std::size_t limit, std::size_t size_hint, bool& too_large);

/// Writes all of `bytes` to `fd`, retrying short writes and interruptions; 0 or an errno.
int write_all(int fd, std::string_view bytes);

}  // namespace penrill::documents
