#pragma once
// Opening a file for a whole read without ever waiting on a pipe or device.
#include <cstdint>
#include <string_view>

#include "documents/file_io.h"
#include "platform/result.h"

namespace penrill::documents {

/// An open regular file and its size when it was opened.
struct RegularFile {
    UniqueFd fd;
    std::uint64_t size = 0;
};

/// Opens `path` (links followed) for reading when it names a regular file of
/// at most `limit` bytes. The kind is checked before the file is opened, and
/// again on the open file, which is opened without blocking: a pipe, socket or
/// device swapped in between never stalls the caller. Fails with the system's
/// text, with kNotAFileText for anything but a regular file, or with
/// `too_large_text` above the limit (then the file is not opened).
Result<RegularFile> open_regular_file(std::string_view path, std::uint64_t limit, std::string_view too_large_text);

}  // namespace penrill::documents
