// Figures for the document commands through the dispatcher (JSON in and out)
// against plain file calls on the same bytes. Prints numbers; asserts nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "documents/command_dispatcher.h"
#include "documents/safe_write.h"

namespace {

namespace fs = std::filesystem;
using penrill::shell::CommandCall;
using penrill::shell::Json;
using Clock = std::chrono::steady_clock;

// Times each run on the steady clock and returns the middle sorted value, so one slow run barely
// moves the figure. For an even count it takes the upper of the two middle values: with 4 runs
// that is times[2], the third smallest. The count must be at least 1, because zero would index an
// empty vector; main clamps it.
double median_ms(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One page call as the shell sees it: JSON text in, JSON text out.
std::string call(const std::string& name, const std::string& args_json) {
    CommandCall c;
    c.name = name;
    c.args = Json::parse(args_json);
    std::string answer;
    // The callback holds `answer` by reference, so the call relies on the reply arriving before
    // dispatch_command returns. The bool is dropped, so an error's JSON comes back the same way as
    // a result.
    c.reply = penrill::shell::Reply(name, [&answer](bool, std::string json) { answer = std::move(json); });
    penrill::documents::dispatch_command(std::move(c));
    return answer;
}

std::string plain_read(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st;
    ::fstat(fd, &st);
    // The size from fstat fixes the buffer before reading, so the loop makes no allocation of its
    // own. If fewer bytes arrive, the tail stays zero-filled.
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t used = 0;
    // One read may return less than asked, so each pass continues at `used`; end of file or an
    // error ends the loop.
    while (used < data.size()) {
        ssize_t got = ::read(fd, data.data() + used, data.size() - used);
        if (got <= 0) break;
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return data;
}

void plain_write(const std::string& path, const std::string& bytes, bool sync) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t put = 0;
    while (put < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (n <= 0) break;
        put += static_cast<std::size_t>(n);
    }
    // The flush is optional so that one function serves both baselines, with and without waiting
    // for the disk.
    if (sync) ::fsync(fd);
    ::close(fd);
}

std::string sample_text(std::size_t size) {
    // The quotes, tab and newline need escaping in JSON, so the figures include that work and not
    // just a byte copy.
    const std::string line = "A line of *Markdown* with \"quotes\", a tab\tand ünïcødé ✓ text.\n";
    std::string text;
    while (text.size() + line.size() <= size) text += line;
    // Pads to the exact size. In UTF-8 the line is 68 bytes, so 8 MiB takes 123361 lines (8388548
    // bytes) and 60 x's.
    text.append(size - text.size(), 'x');
    return text;
}

void make_tree(const fs::path& root, int files, int levels) {
    fs::path deepest = root;
    std::vector<fs::path> folders = {root};
    // The root counts as the first level: 17 levels mean the root and 16 folders nested one inside
    // the other.
    for (int level = 1; level < levels; ++level) {
        deepest /= "level" + std::to_string(level);
        folders.push_back(deepest);
    }
    fs::create_directories(deepest);
    for (int i = 0; i < files; ++i) {
        // Deals the files out in turn: with 17 folders, note0 and note17 both land in the root.
        // For 4000 files the first five folders get 236 each and the others 235.
        const fs::path file = folders[static_cast<std::size_t>(i) % folders.size()] / ("note" + std::to_string(i) + ".md");
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::close(fd);
    }
}

void report(const char* what, double ours, double baseline, const char* baseline_name) {
    std::printf("%-34s %9.2f ms   %-22s %9.2f ms   ratio %6.2fx\n", what, ours, baseline_name, baseline,
                baseline > 0 ? ours / baseline : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, and max turns that into a single run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // mkdtemp replaces the X's in this string's own buffer, so `dir` can be taken from it only
    // after the call.
    std::string pattern = (fs::temp_directory_path() / "penrill-documents-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;

    const std::string text = sample_text(8 * 1024 * 1024);
    const std::string doc = (dir / "doc.md").string();
    const std::string copy = (dir / "copy.md").string();
    plain_write(doc, text, false);

    const std::string read_args = Json{{"path", doc}}.dump();
    // The arguments are serialised once, outside the timed work; only the parsing inside `call` is
    // measured.
    const std::string write_args = Json{{"path", doc}, {"contents", text}}.dump();
    std::printf("documents bench: 8 MiB text, median of %d runs\n", runs);

    const double read_ours = median_ms(runs, [&] { (void)call("read_text_file", read_args); });
    const double read_plain = median_ms(runs, [&] { (void)plain_read(doc); });
    report("read_text_file (JSON in/out)", read_ours, read_plain, "plain read");

    const double write_ours = median_ms(runs, [&] { (void)call("write_text_file", write_args); });
    const double write_plain = median_ms(runs, [&] { plain_write(copy, text, false); });
    const double write_sync = median_ms(runs, [&] { plain_write(copy, text, true); });
    report("write_text_file (JSON in/out)", write_ours, write_plain, "plain write");
    report("write_text_file (JSON in/out)", write_ours, write_sync, "plain write + fsync");
    const double parse_only = median_ms(runs, [&] { Json parsed = Json::parse(write_args); (void)parsed; });
    std::printf("%-34s %9.2f ms   (the shell's share of the write call)\n", "JSON parse of the write args", parse_only);

    // A folder that takes no new file: the save keeps a backup, then writes the file in place.
    const fs::path locked = dir / "locked";
    const fs::path data = dir / "data";
    fs::create_directories(locked);
    fs::create_directories(data);
    const std::string in_place = (locked / "doc.md").string();
    // The document must exist before its folder turns read-only. The modes set next let another
    // user work here: 0666 opens the file for writing, 0777 lets backups be created in `data`, and
    // 0755 opens the path, since mkdtemp makes the folder private to its owner.
    plain_write(in_place, text, false);
    ::chmod(in_place.c_str(), 0666);
    ::chmod(data.c_str(), 0777);
    ::chmod(dir.c_str(), 0755);
    ::chmod(locked.c_str(), 0555);
    // Set before the fork so that the child inherits it.
    penrill::documents::set_data_folder(data.string());
    const std::string in_place_args = Json{{"path", in_place}, {"contents", text}}.dump();
    // Root may add files anywhere, so the saves run in a child that gave that up.
    std::fflush(stdout);
    // Output was flushed just before, as the child would otherwise inherit the buffered lines and
    // print them again.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
        const double in_place_ours = median_ms(runs, [&] { (void)call("write_text_file", in_place_args); });
        report("write_text_file in place", in_place_ours, write_sync, "plain write + fsync");
        // _exit does not flush stdio, so without this the child's line could be lost.
        std::fflush(stdout);
        ::_exit(0);
    }
    // Waiting first keeps the folder read-only for all the child's saves. Restoring 0755
    // afterwards lets the final remove_all delete the file inside.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(locked.c_str(), 0755);

    const fs::path tree = dir / "tree";
    make_tree(tree, 4000, 17);
    const std::string list_args = Json{{"root", tree.string()}}.dump();
    std::size_t listed = 0;
    // Parsing the answer to count its entries is part of the measured time.
    const double list_ours = median_ms(runs, [&] { listed = Json::parse(call("list_markdown_files", list_args)).size(); });
    const std::string find_command = "find '" + tree.string() + "' -name '*.md' > /dev/null";
    const double list_find = median_ms(runs, [&] { (void)!std::system(find_command.c_str()); });
    std::printf("tree: 4000 Markdown files in 17 levels, %zu listed\n", listed);
    report("list_markdown_files (JSON out)", list_ours, list_find, "find -name '*.md'");

    // With an error code, a failed cleanup does not throw.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
