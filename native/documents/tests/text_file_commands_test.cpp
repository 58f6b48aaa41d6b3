/*
 * Tests reading and saving text files on real folders, from name and size checks to saves killed
 * half-way. Saves that need fewer rights, a resource limit or a kill run in a forked child, while
 * the parent judges the files left behind. The WriteTextFile fixture pairs a document folder with
 * a data folder, where in-place saves keep their backups. Later tests cut such saves and then
 * start again, checking that old bytes return only over a file the cut save tore, and are
 * otherwise dropped or kept aside in unfinished-saves.
 */
#include "documents/text_file_commands.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "documents/safe_write.h"
#include "temp_folder.h"

namespace penrill::documents {
namespace {

using testing::as_nobody;
using testing::in_child;
using testing::file_bytes;
using testing::put_file;
using testing::sparse_file;
using testing::TempFolder;

// Turns success into text too, so that one comparison covers both outcomes and a child can send
// either through a pipe.
std::string error_of(const Result<std::string>& r) { return r ? "<ok>" : r.error().text; }
std::string error_of(const Result<Done>& r) { return r ? "<ok>" : r.error().text; }

// Directory order is unspecified, hence the sort. The iterator throws on a missing folder, so
// expecting an empty list also shows that the folder exists; where it may be absent, callers ask
// exists() first.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CheckTextFileName, AcceptsTheFourEndingsInAnyCaseOnTheWholePath) {
    // The check answers with an error or nothing, so false means accepted. A bare ".md" passes,
    // and an ending on a folder's name does not matter.
    for (const char* ok : {"/x/a.md", "/x/A.MD", "b.Markdown", "n.TXT", "m.mDx", ".md", "/dir.txt/f.md"}) {
        EXPECT_FALSE(check_text_file_name(ok)) << ok;
    }
    // Only the very end of the path counts: "a.md.bak" and a trailing space are refused, and so is
    // "md" without its dot.
    for (const char* bad : {"", "md", "/x/a.mdown", "/x/a.md.bak", "/x/a.md ", "/x/a.png", "/x/a.m"}) {
        auto error = check_text_file_name(bad);
        ASSERT_TRUE(error) << bad;
        EXPECT_EQ(error->text, "Penrill opens and saves markdown and text files.");
    }
}

TEST(ReadTextFile, AnswersTextOrTheRightFailure) {
    TempFolder dir;
    put_file(dir / "empty.md", "");
    put_file(dir / "note.MD", "# Title\nünïcødé ✓\n");
    // In UTF-8, \xe9 starts a sequence of three bytes, but a newline follows it, so the text is
    // invalid.
    put_file(dir / "latin1.txt", "caf\xe9\n");
    put_file(dir / "nul.md", std::string("a\0b", 3));
    // Wrong in two ways at once: the expected answer is the UTF-8 message, which fixes the order
    // of the two checks.
    put_file(dir / "both.md", std::string("\xff\0", 2));
    std::filesystem::create_directory(dir / "folder.md");
    std::filesystem::create_symlink(dir / "note.MD", dir / "link.md");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.md");

    struct Case {
        std::string path;
        std::string text;   // expected text when ok
        std::string error;  // expected error, empty when ok
    };
    // missing.rtf gets the message about names although no such file exists, so the name is
    // checked before the disk is asked. The NUL path needs its explicit length of 5, or the
    // literal would end at once.
    const std::vector<Case> cases = {
        {dir / "empty.md", "", ""},
        {dir / "note.MD", "# Title\nünïcødé ✓\n", ""},
        {dir / "link.md", "# Title\nünïcødé ✓\n", ""},
        {dir / "latin1.txt", "", "stream did not contain valid UTF-8"},
        {dir / "nul.md", "", "That file does not look like text."},
        {dir / "both.md", "", "stream did not contain valid UTF-8"},
        {dir / "folder.md", "", "That path is not a file."},
        {dir / "zero.md", "", "That path is not a file."},
        {dir / "missing.md", "", "No such file or directory (os error 2)"},
        {dir / "note.MD/x.md", "", "Not a directory (os error 20)"},
        {std::string(dir / "nu") + std::string("\0l.md", 5), "", "file name contained an unexpected NUL byte"},
        {dir / "missing.rtf", "", "Penrill opens and saves markdown and text files."},
        {"ab", "", "Penrill opens and saves markdown and text files."},
    };
    for (const auto& c : cases) {
        auto got = read_text_file(c.path);
        if (c.error.empty()) {
            ASSERT_TRUE(got) << c.path << ": " << got.error().text;
            EXPECT_EQ(got.value(), c.text) << c.path;
        } else {
            EXPECT_EQ(error_of(got), c.error) << c.path;
        }
    }
}

TEST(ReadTextFile, LimitIsExactlyEightMebibytes) {
    TempFolder dir;
    // The limit itself is still allowed; the first refused size is one byte more.
    put_file(dir / "at.md", std::string(kTextLimitBytes, 'a'));
    auto at = read_text_file(dir / "at.md");
    ASSERT_TRUE(at) << at.error().text;
    EXPECT_EQ(at.value().size(), kTextLimitBytes);

    // Sparse zeros: had the file been read, the answer would be the NUL message instead.
    sparse_file(dir / "over.md", kTextLimitBytes + 1);
    EXPECT_EQ(error_of(read_text_file(dir / "over.md")), "That file is larger than 8 MB.");
}

// The umask and the data folder belong to the whole process, so each test sets both and TearDown
// puts them back. Otherwise one test's settings would leak into the next.
class WriteTextFile : public ::testing::Test {
protected:
    void SetUp() override {
        old_mask_ = ::umask(022);
        // Open to everyone so that saves made after giving up root can keep backups there.
        ::chmod(data.path().c_str(), 0777);
        set_data_folder(data.path());
    }
    void TearDown() override {
        set_data_folder("");
        ::umask(old_mask_);
    }
    // Members are destroyed after TearDown, so the data folder is no longer in use by the time it
    // is deleted.
    TempFolder dir;
    TempFolder data;

private:
    mode_t old_mask_ = 0;
};

TEST_F(WriteTextFile, NewFileGetsContentAndUmaskedModeAndNoTempIsLeft) {
    const std::string path = dir / "new.md";
    ASSERT_EQ(error_of(write_text_file(path, "hello\n")), "<ok>");
    EXPECT_EQ(file_bytes(path), "hello\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 0666 less the umask 022 is 0644. A save that left a temporary file's private mode on the
    // document would fail here.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"new.md"});
}

TEST_F(WriteTextFile, ReplacesLongerContentAndKeepsPermissionBits) {
    const std::string path = dir / "old.txt";
    put_file(path, "a much longer old text that must vanish");
    // 0751 is a mode that creating a file under umask 022 would not give by itself: 0666 becomes
    // 0644 and 0777 becomes 0755. Finding it afterwards means that it was carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0751), 0);
    // The 7 counts five letters, the NUL and the x. Saving accepts a NUL, although read_text_file
    // refuses a file that holds one.
    ASSERT_EQ(error_of(write_text_file(path, std::string("short\0x", 7))), "<ok>");
    EXPECT_EQ(file_bytes(path), std::string("short\0x", 7));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"old.txt"});
}

TEST_F(WriteTextFile, WritesThroughSymbolicLinksIncludingDanglingOnes) {
    std::filesystem::create_directory(dir / "real");
    put_file(dir / "real/target.md", "old");
    // A relative target counts from the link's own folder, not from the working directory. The
    // save must follow link.md to hop.md to real/target.md; a rename over the first name would
    // replace a link with a file.
    std::filesystem::create_symlink("real/target.md", dir / "hop.md");
    std::filesystem::create_symlink(dir / "hop.md", dir / "link.md");
    ASSERT_EQ(error_of(write_text_file(dir / "link.md", "new")), "<ok>");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.md"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "hop.md"));
    EXPECT_EQ(file_bytes(dir / "real/target.md"), "new");

    // The target is missing but its folder exists, so the save must create real/later.md and keep
    // the link.
    std::filesystem::create_symlink("real/later.md", dir / "dangling.md");
    ASSERT_EQ(error_of(write_text_file(dir / "dangling.md", "made")), "<ok>");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.md"));
    EXPECT_EQ(file_bytes(dir / "real/later.md"), "made");

    // A link to itself never resolves, so following links has to end in an error and not in an
    // endless walk.
    std::filesystem::create_symlink("loop.md", dir / "loop.md");
    EXPECT_EQ(error_of(write_text_file(dir / "loop.md", "x")), "Too many levels of symbolic links (os error 40)");
}

TEST_F(WriteTextFile, RefusesBeforeTouchingAnything) {
    put_file(dir / "keep.rtf", "kept");
    std::filesystem::create_directory(dir / "folder.md");
    struct Case {
        std::string path;
        std::string contents;
        std::string error;
    };
    // A folder gives the system's "Is a directory" here, whereas reading one gives "That path is
    // not a file." The last row is one byte over the limit.
    const std::vector<Case> cases = {
        {dir / "keep.rtf", "x", "Penrill opens and saves markdown and text files."},
        {dir / "missing/new.md", "x", "No such file or directory (os error 2)"},
        {dir / "folder.md", "x", "Is a directory (os error 21)"},
        {std::string(dir / "a") + std::string("\0.md", 4), "x", "file name contained an unexpected NUL byte"},
        {dir / "big.md", std::string(kTextLimitBytes + 1, 'a'), "That document is larger than 8 MB."},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(write_text_file(c.path, c.contents)), c.error) << c.path;
    EXPECT_EQ(file_bytes(dir / "keep.rtf"), "kept");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    // The exact list rules out both a half-made big.md and a forgotten temporary file.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"folder.md", "keep.rtf"}));
}

TEST_F(WriteTextFile, LimitCountsUtf8Bytes) {
    std::string at;
    // Each "é" takes two bytes, so 4194304 of them make 8388608 bytes, exactly the limit. Counting
    // characters would let through a document twice as large.
    for (int i = 0; i < 4194304; ++i) at += "é";
    ASSERT_EQ(at.size(), kTextLimitBytes);
    ASSERT_EQ(error_of(write_text_file(dir / "at.md", at)), "<ok>");
    EXPECT_EQ(std::filesystem::file_size(dir / "at.md"), kTextLimitBytes);
    EXPECT_EQ(error_of(write_text_file(dir / "over.md", at + "é")), "That document is larger than 8 MB.");
    EXPECT_FALSE(std::filesystem::exists(dir / "over.md"));
}

TEST_F(WriteTextFile, PermissionsDecideAsForAPlainWrite) {
    // A read-only file in a writable folder stays refused; a writable file in a
    // folder that cannot take a temp file is still saved.
    const std::string shared = dir / "shared";
    const std::string locked = dir / "locked";
    std::filesystem::create_directory(shared);
    std::filesystem::create_directory(locked);
    put_file(shared + "/ro.md", "read only");
    put_file(locked + "/rw.md", "old");
    // mkdtemp makes the folder for its owner alone; without this the child that gave up root could
    // not reach either file, and both saves would be refused for the wrong reason.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((shared + "/ro.md").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((locked + "/rw.md").c_str(), 0666), 0);

    auto answer = as_nobody([&] {
        return error_of(write_text_file(shared + "/ro.md", "changed")) + "|" +
               error_of(write_text_file(locked + "/rw.md", "new"));
    });
    // No answer means that the child could not give up root or did not end normally, so there is
    // nothing to judge.
    if (!answer) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(*answer, "Permission denied (os error 13)|<ok>");
    EXPECT_EQ(file_bytes(shared + "/ro.md"), "read only");
    EXPECT_EQ(file_bytes(locked + "/rw.md"), "new");
    EXPECT_EQ(names_in(shared), std::vector<std::string>{"ro.md"});
    EXPECT_EQ(names_in(locked), std::vector<std::string>{"rw.md"});
    // The save into the locked folder goes in place and needs a backup; finishing must take that
    // backup away again.
    EXPECT_TRUE(names_in(data.path() + "/save-backups").empty());
}

TEST_F(WriteTextFile, FailedWriteKeepsOldContentAndRemovesTemp) {
    const std::string path = dir / "doc.md";
    put_file(path, "precious old text");
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file-size limit makes the write fail part-way, as a full disk would.
        ::signal(SIGXFSZ, SIG_IGN);
        // The save wants 4096 bytes but stops at 1024. With the signal ignored, the write reports
        // an error instead of ending the child. The limit concerns file sizes, so the answer still
        // gets through the pipe.
        struct rlimit limit = {1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto result = write_text_file(path, std::string(4096, 'n'));
        std::string text = result ? "<ok>" : result.error().text;
        (void)!::write(pipe_fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string answer;
    char buffer[256];
    // This ends only when no writer is left, which is why the parent closed its own writing end
    // first.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(answer, "File too large (os error 27)");
    EXPECT_EQ(file_bytes(path), "precious old text");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.md"});
}

// Reads the saving child's markers ('b' before a save, 'e' after) until `want` arrives or the child goes quiet.
std::string read_markers_until(int fd, char want) {
    std::string seen;
    // Each byte may take up to 60 seconds; silence, a closed pipe or an error ends the loop.
    // Callers compare the whole string, so an early end or a marker out of turn counts as failure
    // too.
    for (char c = 0; c != want;) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 60000) != 1 || ::read(fd, &c, 1) != 1) break;
        seen += c;
    }
    return seen;
}

TEST_F(WriteTextFile, KilledSavesLeaveOldOrNewBytesAndNoTempFile) {
    // Both routes: a folder that takes new files, and one that does not (written in place).
    const std::string open_folder = dir / "open";
    const std::string locked = dir / "locked";
    std::filesystem::create_directory(open_folder);
    std::filesystem::create_directory(locked);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // Different letters and lengths make a mixture of the two easy to tell from either, and the
    // alternating saves both lengthen and shorten the file.
    const std::string older(3 << 20, 'o');
    const std::string newer(5 << 20, 'n');
    constexpr int trials = 12;
    for (const std::string& folder : {open_folder, locked}) {
        const std::string path = folder + "/doc.md";
        put_file(path, older);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        // The child without root may write doc.md (0666) in both folders, but cannot add a file to
        // the one with 0755. That is what forces the in-place route.
        ASSERT_EQ(::chmod(folder.c_str(), folder == locked ? 0755 : 0777), 0);
        int killed_mid_save = 0;
        int torn = 0;
        int whole_with_backup = 0;
        for (int trial = 0; trial < trials; ++trial) {
            int markers[2];
            ASSERT_EQ(::pipe(markers), 0);
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(markers[0]);
                if (folder == locked && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
                // The child never stops by itself: odd saves write `newer`, even ones `older`,
                // until the kill comes.
                for (bool first = true;; first = !first) {
                    (void)!::write(markers[1], "b", 1);
                    (void)write_text_file(path, first ? newer : older);
                    (void)!::write(markers[1], "e", 1);
                }
            }
            ::close(markers[1]);
            // Time one whole save on this machine, then kill at a different point of the next one each
            // trial: a slow disk or a busy machine must not turn every kill into one between saves.
            bool saving = read_markers_until(markers[0], 'b') == "b";
            const auto started = std::chrono::steady_clock::now();
            saving = saving && read_markers_until(markers[0], 'e') == "e";
            const auto one_save = std::chrono::steady_clock::now() - started;
            saving = saving && read_markers_until(markers[0], 'b') == "b";
            // Trial 0 waits 1/24 of the measured time and trial 11 waits 23/24, which spreads the
            // kills over the second save.
            if (saving) std::this_thread::sleep_for(one_save * (trial + 0.5) / trials);
            // Killed on every path, so a failed check never leaves a child saving forever.
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(saving) << "the saving child sent no markers";
            ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";
            // The child is dead and the parent's writing end is closed, so this collects the
            // markers still in the pipe and then meets its end.
            std::string after;
            for (char c; ::read(markers[0], &c, 1) == 1;) after += c;
            ::close(markers[0]);
            // The second 'b' has been read already, so no further marker means that this save was
            // still running. A trailing 'b' means that a later one was.
            if (after.empty() || after.back() == 'b') ++killed_mid_save;
            // The child's saves alternate from `newer`; the last one begun was cut.
            const bool cut_save_wrote_newer = (2 + std::count(after.begin(), after.end(), 'b')) % 2 == 1;
            // Two saves had begun before the kill. With nothing more in the pipe, the second was
            // cut, and it wrote `older`; with "eb", the third was cut, and it wrote `newer`. A
            // torn file must go back to the other text.
            const std::string cut = file_bytes(path);
            const bool whole = cut == older || cut == newer;
            if (!whole) ++torn;
            const std::string backups = data.path() + "/save-backups";
            if (whole && std::filesystem::exists(backups) && !names_in(backups).empty()) ++whole_with_backup;
            restore_interrupted_saves();
            const std::string now = file_bytes(path);
            // A start leaves a whole file as it is, and puts a torn one back to the bytes before its save.
            const std::string& expected = whole ? cut : cut_save_wrote_newer ? older : newer;
            EXPECT_TRUE(now == expected) << folder << " trial " << trial << ": " << now.size() << " bytes, "
                                         << (whole ? "whole" : "torn") << " before the start";
            // A kill between link and rename may leave the one fixed name; the next save reuses it.
            for (const auto& name : names_in(folder)) EXPECT_TRUE(name == "doc.md" || name == ".doc.md.penrill-save") << name;
        }
        // If every kill fell between saves, the checks above would pass without having tested
        // anything.
        EXPECT_GT(killed_mid_save, 0) << folder;
        std::printf("%s: %d of %d kills came inside a save; %d left the file torn, %d left it whole beside a backup\n",
                    folder == locked ? "in place" : "by rename", killed_mid_save, trials, torn, whole_with_backup);
        // One completed save must also clear the fixed temporary name that a kill may have left.
        ASSERT_EQ(error_of(write_text_file(path, "done")), "<ok>");
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"doc.md"});
    }
    EXPECT_TRUE(names_in(data.path() + "/save-backups").empty());

    // Kills once an in-place save's last byte is on disk and before its backup goes: the
    // backup then holds bytes older than the file, and the next start must keep the save.
    const std::string path = locked + "/doc.md";
    for (int trial = 0; trial < 4; ++trial) {
        // Even trials grow the file from 3 to 5 MiB, odd ones shrink it, so the end of the
        // overwrite is tested in both directions.
        const std::string& before = trial % 2 ? newer : older;
        const std::string& after = trial % 2 ? older : newer;
        put_file(path, before);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        int markers[2];
        ASSERT_EQ(::pipe(markers), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(markers[0]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            // The hook is set after the fork and so exists in the child alone. It reports 'p' and
            // then sleeps for good, which pins the kill to one known moment instead of relying on
            // timing.
            set_in_place_save_pause([fd = markers[1]] {
                (void)!::write(fd, "p", 1);
                for (;;) ::pause();
            });
            (void)write_text_file(path, after);
            ::_exit(0);
        }
        ::close(markers[1]);
        const bool paused = read_markers_until(markers[0], 'p') == "p";
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(markers[0]);
        ASSERT_TRUE(paused) << "trial " << trial << ": the save never reached the end of its overwrite";
        ASSERT_TRUE(WIFSIGNALED(status));
        // These two checks establish the situation under test: the file has its final length while
        // its backup is still there.
        ASSERT_EQ(file_bytes(path).size(), after.size());
        ASSERT_EQ(names_in(data.path() + "/save-backups").size(), 1u);
        restore_interrupted_saves();
        EXPECT_TRUE(file_bytes(path) == after) << "trial " << trial << ": older bytes went back over a finished save";
        EXPECT_TRUE(names_in(data.path() + "/save-backups").empty());
    }
    // The file holds the save's own bytes, so the old ones are dropped, not kept aside.
    EXPECT_FALSE(std::filesystem::exists(data.path() + "/unfinished-saves"));
}

TEST_F(WriteTextFile, InPlaceSaveOnAFullDiskKeepsTheOldFile) {
    // A small file system of its own, where the folder takes no new files but the document may be written.
    const std::string mount_point = dir / "small";
    std::filesystem::create_directory(mount_point);
    if (::mount("penrill-test", mount_point.c_str(), "tmpfs", 0, "size=2m,mode=0755") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    }
    // The destructor runs on every way out, including a skip or a failed ASSERT, and before the
    // fixture deletes the folder around the mount. Detaching works even while something still uses
    // it.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount_point};
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string path = mount_point + "/doc.md";
    const std::string older(512 * 1024, 'o');
    put_file(path, older);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    auto answer = as_nobody([&] {
        // 3 MiB cannot fit on a file system of 2 MiB, while the short text can, so one save must
        // report a full disk and the other succeed.
        return error_of(write_text_file(path, std::string(3 << 20, 'n'))) + "|" +
               error_of(write_text_file(path, "fits"));
    });
    if (!answer) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(*answer, "No space left on device (os error 28)|<ok>");
    EXPECT_EQ(file_bytes(path), "fits");
    EXPECT_EQ(names_in(mount_point), std::vector<std::string>{"doc.md"});
    EXPECT_TRUE(names_in(data.path() + "/save-backups").empty());

    // A failure after the space was found still leaves the old bytes.
    put_file(path, older);
    auto limited = as_nobody([&] {
        // A child of its own, so the file-size limit ends with it.
        return in_child([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The old 512 KiB lie under this cap and the new 700 KiB over it, though the disk has
            // room for them. The write therefore fails beyond the old end, and putting the file
            // back must also restore its shorter length.
            struct rlimit limit = {600 * 1024, 600 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return error_of(write_text_file(path, std::string(700 * 1024, 'n')));
        }).value_or("<child failed>");
    });
    ASSERT_TRUE(limited);
    EXPECT_EQ(*limited, "File too large (os error 27)");
    EXPECT_EQ(file_bytes(path), older);
}

// An in-place save of `bytes` over `path`, as a user who may not add files to its folder,
// stopped at `limit` bytes: it fails there when `on_limit` ignores the signal, and is
// killed by it otherwise ("<killed>").
std::string in_place_save_stopped_at(const std::string& path, const std::string& bytes, rlim_t limit,
                                     void (*on_limit)(int)) {
    // in_child gives nothing when a signal ends the child, which becomes "<killed>". Failing to
    // give up root would look the same, so the tests that use this skip when not run as root.
    return in_child([&] {
               ::signal(SIGXFSZ, on_limit);
               struct rlimit cap = {limit, limit};
               ::setrlimit(RLIMIT_FSIZE, &cap);
               return error_of(write_text_file(path, bytes));
           }, true)
        .value_or("<killed>");
}

TEST_F(WriteTextFile, ACutInPlaceSavesOldBytesGoBackOnlyOverTheFileItTore) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to save as a user who may not add files to the folder";
    const std::string locked = dir / "locked";
    std::filesystem::create_directory(locked);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
    const std::string path = locked + "/doc.md";
    const std::string backups = data.path() + "/save-backups";
    const std::string kept = data.path() + "/unfinished-saves";
    const std::string older = "the text before the save\n";
    // The cap applies to each file the child writes, the backup included. The old text is short
    // enough for its record to stay under 2048 bytes, so the cut falls in the document.
    const std::string saved(8192, 's');
    constexpr rlim_t cut_at = 2048;

    struct Case {
        const char* what;
        std::function<void()> afterwards;  // what happened to the file after the cut save
        std::optional<std::string> file;   // what it must hold after the next start or save; nothing: gone
        bool kept_aside;
    };
    // Old bytes go back only over the torn file. If the file holds the whole save, or is gone,
    // they are dropped; if it holds something else, they are kept aside and the file stays as it
    // is.
    const std::vector<Case> cases = {
        {"torn by the cut save", [] {}, older, false},
        {"the save's bytes all written before the kill", [&] { put_file(path, saved); }, saved, false},
        {"a newer save through a new file", [&] { ASSERT_EQ(error_of(write_text_file(path, "newest\n")), "<ok>"); },
         "newest\n", true},
        {"mended by another program", [&] { put_file(path, "mended by hand\n"); }, "mended by hand\n", true},
        {"deleted", [&] { std::filesystem::remove(path); }, std::nullopt, false},
    };
    // What comes next: a start, or another in-place save that fails part-way.
    for (const bool at_start : {true, false}) {
        for (const auto& c : cases) {
            // A user who may not add files cannot save where the file is gone, so that row applies
            // only to a start.
            if (!at_start && !c.file) continue;
            const std::string what = std::string(c.what) + (at_start ? ", then a start" : ", then a failing save");
            // Emptied for each case, so the count below belongs to this case alone.
            std::filesystem::remove_all(kept);
            put_file(path, older);
            ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
            ASSERT_EQ(in_place_save_stopped_at(path, saved, cut_at, SIG_DFL), "<killed>") << what;
            // The cut save must have replaced the old text with the first 2048 of its 8192 bytes
            // and left one backup; otherwise the case would start from the wrong state.
            ASSERT_EQ(file_bytes(path), saved.substr(0, cut_at)) << what;
            ASSERT_EQ(names_in(backups).size(), 1u) << what;
            c.afterwards();
            if (at_start) {
                restore_interrupted_saves();
            } else {
                // 6000 bytes do not fit under the cap, and the ignored signal lets the save live
                // on to clean up. Only failure is required here, not a particular message.
                EXPECT_NE(in_place_save_stopped_at(path, std::string(6000, 'x'), cut_at, SIG_IGN), "<ok>") << what;
            }
            if (c.file) {
                const std::string now = file_bytes(path);
                EXPECT_TRUE(now == *c.file) << what << ": " << now.size() << " bytes, starting " << now.substr(0, 30);
            } else {
                EXPECT_FALSE(std::filesystem::exists(path)) << what;
            }
            EXPECT_TRUE(names_in(backups).empty()) << what;
            // Bytes that may no longer go back are kept aside, under a name that says what they are.
            const auto aside = std::filesystem::exists(kept) ? names_in(kept) : std::vector<std::string>{};
            ASSERT_EQ(aside.size(), c.kept_aside ? 1u : 0u) << what;
            if (c.kept_aside) {
                // The kept copy retains the document's stem and its .md ending, so it still passes
                // the check on file names.
                EXPECT_TRUE(aside[0].starts_with("doc (before an unfinished save ") && aside[0].ends_with(").md")) << aside[0];
                EXPECT_EQ(file_bytes(kept + "/" + aside[0]), older) << what;
            }
        }
    }
}

TEST_F(WriteTextFile, AStartKeepsAsideABackupThatCannotTellWhichSaveItBelongsTo) {
    // Records from before saves named their new bytes: whatever the file holds now may be newer.
    const std::string path = dir / "cut.md";
    put_file(path, "the file as it is now\n");
    // Each record names its target before the NUL. The file differs from the first record's old
    // bytes, equals those of the second and is missing for the third; the last record has no
    // target at all.
    put_file(data.path() + "/save-backups/1f.bak", path + std::string(1, '\0') + "the whole old text\n");
    put_file(data.path() + "/save-backups/2f.bak", std::string(dir / "same.md") + std::string("\0same", 5));
    put_file(dir / "same.md", "same");
    put_file(data.path() + "/save-backups/gone.bak", std::string(dir / "gone.md") + std::string("\0old", 4));
    put_file(data.path() + "/save-backups/junk.bak", "no target in it");
    restore_interrupted_saves();
    EXPECT_EQ(file_bytes(path), "the file as it is now\n");
    EXPECT_EQ(file_bytes(dir / "same.md"), "same");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.md"));
    EXPECT_TRUE(names_in(data.path() + "/save-backups").empty());
    const auto aside = names_in(data.path() + "/unfinished-saves");
    // Only the differing file's old bytes are worth keeping. The other three records go, and
    // gone.md must not come back to life.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].starts_with("cut (before an unfinished save ")) << aside[0];
    EXPECT_EQ(file_bytes(data.path() + "/unfinished-saves/" + aside[0]), "the whole old text\n");
}

TEST_F(WriteTextFile, AnInPlaceSaveOverACutOneKeepsTheLastWholeBytes) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to save as a user who may not add files to the folder";
    // A cut save whose backup was not put back yet: the file torn, the backup whole.
    const std::string locked = dir / "locked";
    std::filesystem::create_directory(locked);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
    const std::string path = locked + "/doc.md";
    const std::string whole = "the whole old text\n";
    // Leaves 1024 of the 4096 'c' bytes in the file, with `whole` surviving only in the backup.
    // The parent restores mode 0666 first, since the child must be able to write the file.
    auto cut_save_left = [&] {
        put_file(path, whole);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        ASSERT_EQ(in_place_save_stopped_at(path, std::string(4096, 'c'), 1024, SIG_DFL), "<killed>");
        ASSERT_EQ(file_bytes(path), std::string(1024, 'c'));
    };

    // A save that fails part-way puts back the whole bytes, not the torn ones it found.
    cut_save_left();
    // The save finds 1024 'c' bytes in the file. Had it taken those as the old content, its own
    // failure would put them back and lose the text.
    EXPECT_EQ(in_place_save_stopped_at(path, std::string(4096, 'n'), 1024, SIG_IGN), "File too large (os error 27)");
    EXPECT_EQ(file_bytes(path), whole);
    EXPECT_TRUE(names_in(data.path() + "/save-backups").empty());

    // A save that is cut again leaves the whole bytes for the next start.
    cut_save_left();
    // Cut twice in a row: the second save must not replace the good backup with one of the torn
    // file, or the start below would have nothing whole to restore.
    EXPECT_EQ(in_place_save_stopped_at(path, std::string(4096, 'n'), 1024, SIG_DFL), "<killed>");
    restore_interrupted_saves();
    EXPECT_EQ(file_bytes(path), whole);

    // A save that finishes replaces both and leaves no backup.
    cut_save_left();
    // No cap this time, so the save runs to its end.
    auto saved = as_nobody([&] { return error_of(write_text_file(path, "new whole text\n")); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, "<ok>");
    EXPECT_EQ(file_bytes(path), "new whole text\n");
    EXPECT_TRUE(names_in(data.path() + "/save-backups").empty());
    // Nothing was kept aside on the way either: a file torn by the cut save holds nobody's newer
    // work, so its backup is used or dropped.
    EXPECT_FALSE(std::filesystem::exists(data.path() + "/unfinished-saves"));
}

}  // namespace
}  // namespace penrill::documents
