/*
 * Checks which paths open_regular_file accepts, what size it reports and which text each refusal
 * carries. A table of real files, links, a pipe, a socket and devices goes through opened(), which
 * opens each path in a child process so that the outcome comes back as plain text. A second test
 * then reads an accepted file through the descriptor it was given.
 */
#include "documents/regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <filesystem>

#include "documents/file_io.h"
#include "temp_folder.h"

namespace penrill::documents {
namespace {

using testing::answer_within;
using testing::put_file;
using testing::sparse_file;
using testing::TempFolder;

// The answer of open_regular_file, bounded so that a blocking open fails the test instead of hanging it.
std::string opened(const std::string& path, std::uint64_t limit = 100) {
    // If the two seconds run out, the child dies by a signal and answer_within gives nothing, so a
    // hang shows up as "blocked" beside the expected text.
    auto answer = answer_within(2, [&] {
        auto file = open_regular_file(path, limit, "too large");
        return file ? "open, " + std::to_string(file.value().size) + " bytes" : file.error().text;
    });
    return answer.value_or("blocked");
}

void bind_socket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy leaves the last byte of sun_path alone, so the name
    // stays terminated.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);  // the socket file stays
}

TEST(OpenRegularFile, OpensOnlyRegularFilesWithinTheLimitAndNeverBlocks) {
    TempFolder dir;
    put_file(dir / "note.md", "hello");
    // With the limit at 100, a file of exactly 100 bytes must open and one of 101 must not.
    sparse_file(dir / "full.md", 100);
    sparse_file(dir / "over.md", 101);
    std::filesystem::create_directory(dir / "folder.md");
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0644), 0);
    bind_socket(dir / "sock.md");
    std::filesystem::create_symlink(dir / "note.md", dir / "link.md");
    std::filesystem::create_symlink(dir / "pipe.png", dir / "pipe-link.png");

    // Links are judged by what they lead to: link.md reports note.md's 5 bytes, and pipe-link.png
    // is refused as a pipe. The last path has a NUL inside, hence the explicit length of 4 for the
    // NUL and ".md".
    const std::pair<std::string, std::string> cases[] = {
        {dir / "note.md", "open, 5 bytes"},
        {dir / "full.md", "open, 100 bytes"},
        {dir / "link.md", "open, 5 bytes"},
        {dir / "over.md", "too large"},
        {dir / "missing.md", "No such file or directory (os error 2)"},
        {dir / "folder.md", "That path is not a file."},
        // A pipe with no writer would hold a plain open or read forever.
        {dir / "pipe.png", "That path is not a file."},
        {dir / "pipe-link.png", "That path is not a file."},
        {dir / "sock.md", "That path is not a file."},
        {"/dev/zero", "That path is not a file."},
        {"/dev/tty", "That path is not a file."},
        {std::string(dir / "x") + std::string("\0.md", 4), "file name contained an unexpected NUL byte"},
    };
    for (const auto& [path, answer] : cases) EXPECT_EQ(opened(path), answer) << path;
}

TEST(OpenRegularFile, TheOpenFileReadsWhole) {
    TempFolder dir;
    put_file(dir / "note.md", "hello");
    auto file = open_regular_file(dir / "note.md", 100, "too large");
    ASSERT_TRUE(file);
    bool too_large = false;
    auto bytes = read_fd_capped(file.value().fd.get(), 100, file.value().size, too_large);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes.value(), "hello");
}

}  // namespace
}  // namespace penrill::documents
