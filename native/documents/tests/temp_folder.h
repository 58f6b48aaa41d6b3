#pragma once
// Real temporary folders and files for the document command tests.
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace penrill::documents::testing {

/// A fresh folder under the system's temp folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "penrill-docs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

/// Writes `bytes` to `path`, creating its folders.
inline void put_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

/// Makes a sparse file of exactly `size` bytes (zeros) without writing them.
inline void sparse_file(const std::string& path, off_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0) throw std::runtime_error("cannot size " + path);
    ::close(fd);
}

/// The whole content of `path`.
inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `work` in a child process (one that gave up root when `drop_root`, stopped
// by the system after `seconds`, 0 for never) and answers its text; nothing when
// the child could not drop root or did not finish in time.
inline std::optional<std::string> in_child(const std::function<std::string()>& work, bool drop_root = false,
                                           unsigned seconds = 0) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (drop_root && ::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ::alarm(seconds);
        std::string text = work();
        (void)!::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

// Runs `work` in a child that gave up root; its answer text, or nothing when it cannot drop root.
inline std::optional<std::string> as_nobody(const std::function<std::string()>& work) { return in_child(work, true); }

// Runs `work` in a child that the system stops after `seconds`; its answer
// text, or nothing when it did not finish in time (a read that blocks).
inline std::optional<std::string> answer_within(unsigned seconds, const std::function<std::string()>& work) {
    return in_child(work, false, seconds);
}

}  // namespace penrill::documents::testing
