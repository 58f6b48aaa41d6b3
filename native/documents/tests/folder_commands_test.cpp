/*
 * Runs the folder commands against real temporary folders and compares their results and error
 * texts exactly. The first tests cover names and containment, which need no files, then come root
 * resolution and the listing with its order, skipped entries and limits. A shared fixture then
 * sets up files, folders and links that lead inside, outside and nowhere, and the create and
 * delete tests check both the answer and what is left on disk.
 */
#include "documents/folder_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

namespace penrill::documents {
namespace {

namespace fs = std::filesystem;
using testing::as_nobody;
using testing::file_bytes;
using testing::put_file;
using testing::TempFolder;
using Files = std::vector<std::string>;

// Success becomes "<ok>", which matches none of the expected error texts, so one string comparison
// covers both outcomes.
template <class T>
std::string error_of(const Result<T>& r) {
    return r ? "<ok>" : r.error().text;
}

// A failed listing is recorded as a test failure and gives an empty list, so the caller can go on
// without touching a missing value.
Files listing(const std::string& root) {
    auto got = list_markdown_files(root);
    EXPECT_TRUE(got) << got.error().text;
    return got ? got.value() : Files{};
}

// The result ends in a slash so that a file name can follow directly: nested(2) is "d1/d2/", and
// nested(0) is empty.
std::string nested(int levels) {
    std::string path;
    for (int i = 1; i <= levels; ++i) path += "d" + std::to_string(i) + "/";
    return path;
}

TEST(FolderNames, MarkdownNamesAndPathTexts) {
    // The ending counts in any letter case, and a name that is nothing but the ending is accepted.
    for (const char* yes : {".md", "a.md", "A.MD", "b.Markdown", "c.mDx", "dir/x.md"}) EXPECT_TRUE(is_markdown_name(yes)) << yes;
    for (const char* no : {"", "md", "a.txt", "a.md.bak", "a.mdown", "a.mdx "}) EXPECT_FALSE(is_markdown_name(no)) << no;

    EXPECT_EQ(path_to_string("/a/b.md"), "/a/b.md");
    // The lone byte 0xE9 is not valid UTF-8, so it becomes the three-byte replacement character.
    EXPECT_EQ(path_to_string("/caf\xe9.md"), "/caf\xEF\xBF\xBD.md");
    EXPECT_EQ(path_to_string("\\\\?\\C:\\x"), "C:\\x");
    // Only the full four-character prefix is cut; without its last backslash the text stays as it
    // is.
    EXPECT_EQ(path_to_string("\\\\?"), "\\\\?");
    EXPECT_EQ(normalize_folder_path("/a/b///"), "/a/b");
    // A path of slashes alone comes back empty, not as "/".
    EXPECT_EQ(normalize_folder_path("///"), "");
}

TEST(FolderNames, ContainmentIsByWholePartsAndExactBytes) {
    struct Case {
        std::string folder, path;
        bool inside;
    };
    // "/nx/a.md" begins with the text "/n" but not with that whole part, so a plain prefix
    // comparison would wrongly accept it. The folder "/" already ends in a slash and must still
    // contain "/etc/a.md".
    const std::vector<Case> cases = {
        {"/n", "/n", true},
        {"/n/", "/n", true},
        {"/n", "/n/a.md", true},
        {"/n", "/n/x/y/a.md", true},
        {"/", "/etc/a.md", true},
        {"/n", "/nx/a.md", false},
        {"/n", "/", false},
        {"/n/sub", "/n/a.md", false},
        // On Linux "\" is part of a name and letter case tells folders apart.
        {"/n", "/n\\a.md", false},
        {"/notes", "/NOTES/a.md", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_inside_folder(c.folder, c.path), c.inside) << c.folder << " " << c.path;
}

TEST(ResolveRootFolder, FolderOrTheReason) {
    TempFolder dir;
    put_file(dir / "file.md", "");
    fs::create_directory_symlink(dir.path(), dir / "self");
    const std::string canonical = fs::canonical(dir.path());
    // `self` links back to the folder, so "self/.." is the folder's parent and the last part leads
    // back in. Dropping "self/.." as text would instead look for the folder's name inside itself
    // and fail.
    for (const std::string& root : {dir.path() + "/", dir / "self", dir / "self/./", dir / "self/../" + fs::path(dir.path()).filename().string()}) {
        auto got = resolve_root_folder(root);
        EXPECT_EQ(got ? got.value() : got.error().text, canonical) << root;
    }
    EXPECT_EQ(error_of(resolve_root_folder(dir / "file.md")), "Choose a folder.");
    EXPECT_EQ(error_of(resolve_root_folder(dir / "missing")), "No such file or directory (os error 2)");
    EXPECT_EQ(error_of(resolve_root_folder("")), "No such file or directory (os error 2)");
    // The explicit length keeps the NUL in the string. It must be reported, since a C call would
    // stop there and resolve the plain folder.
    EXPECT_EQ(error_of(resolve_root_folder(dir.path() + std::string("\0", 1))), "file name contained an unexpected NUL byte");
}

TEST(ListMarkdownFiles, SortsByBytesAndKeepsOnlyMarkdownFiles) {
    TempFolder dir;
    for (const char* name : {"b.md", "B.md", "a.md", "Zeta.MD", "docs.md", "docs/inner.md", "docs/deep/x.markdown",
                             "n.mDx", ".md", "note.txt", "readme", "ünï.md"}) {
        put_file(dir / name, "");
    }
    // A folder with a markdown ending must not be listed as a file.
    fs::create_directory(dir / "folder.md");
    put_file(dir / std::string("caf\xe9.md"), "");
    // "docs.md" comes before "docs/deep" because "." (0x2E) is one below "/" (0x2F), so the order
    // is that of whole relative paths, not folder by folder. "ünï.md" comes last because its first
    // byte is above all ASCII.
    const Files expected = {".md",   "B.md",   "Zeta.MD", "a.md", "b.md", "caf\xEF\xBF\xBD.md", "docs.md",
                            "docs/deep/x.markdown", "docs/inner.md", "n.mDx", "ünï.md"};
    EXPECT_EQ(listing(dir.path()), expected);
    EXPECT_EQ(listing(dir.path() + "//"), expected);
}

TEST(ListMarkdownFiles, SkipsGeneratedFoldersAndLinksAtAnyLevel) {
    TempFolder dir, outside;
    put_file(outside / "far.md", "");
    // Skipped folders match by exact name at any depth: "dist" and "sub/dist" are left out, while
    // "Dist", "distx", ".github" and "node_modules2" are read.
    for (const char* name : {".git/a.md", "dist/a.md", "node_modules/a.md", "sub/dist/a.md", "sub/.git/x/a.md",
                             "Dist/a.md", "distx/a.md", ".github/a.md", "node_modules2/a.md", "real.md"}) {
        put_file(dir / name, "");
    }
    fs::create_symlink(dir / "real.md", dir / "alias.md");
    fs::create_directory_symlink(outside.path(), dir / "out");
    // This link stays inside the root, so following it would list Dist/a.md a second time as
    // again/a.md.
    fs::create_directory_symlink(dir / "Dist", dir / "again");
    fs::create_symlink(dir / "nowhere.md", dir / "dangling.md");
    const Files expected = {".github/a.md", "Dist/a.md", "distx/a.md", "node_modules2/a.md", "real.md"};
    EXPECT_EQ(listing(dir.path()), expected);

    // Through a linked root the same folder-relative paths come back.
    fs::create_directory_symlink(dir.path(), outside / "linked-root");
    EXPECT_EQ(listing(outside / "linked-root"), expected);
}

TEST(ListMarkdownFiles, ReadsSixteenLevelsDown) {
    TempFolder dir;
    put_file(dir / (nested(16) + "at16.md"), "");
    // One folder deeper than the limit: this file is left out without making the listing fail.
    put_file(dir / (nested(17) + "at17.md"), "");
    const Files got = listing(dir.path());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], nested(16) + "at16.md");
}

TEST(ListMarkdownFiles, StopsAtFourThousandSorted) {
    TempFolder dir;
    // Even numbers go in the root and odd ones in "s", 2250 files each. Neither folder reaches the
    // limit alone, so the count has to run across folders.
    for (int i = 0; i < 4500; ++i) put_file(dir / ((i % 2 ? "s/" : "") + std::to_string(i) + ".md"), "");
    const Files got = listing(dir.path());
    EXPECT_EQ(got.size(), kMaxListedFiles);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    // The list is sorted, so equal paths would be neighbours and comparing pairs finds every
    // duplicate. Which files are kept is left open.
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
}

TEST(ListMarkdownFiles, UnreadableFolderIsLeftOut) {
    // Root reads any folder, so the walk runs in a child that gave up root.
    TempFolder dir;
    put_file(dir / "open.md", "");
    put_file(dir / "locked/hidden.md", "");
    put_file(dir / "z/after.md", "");
    // The child runs as another user, so the folders it should read are opened to everyone and
    // only "locked" stays shut.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "z", fs::perms::all);
    fs::permissions(dir / "locked", fs::perms::none);

    // The child hands its result back as text, with a failure marked by "error: " so that it
    // cannot pass for a listing.
    auto answer = as_nobody([&] {
        std::string out;
        auto got = list_markdown_files(dir.path());
        if (!got) return "error: " + got.error().text;
        for (const auto& f : got.value()) out += f + "\n";
        return out;
    });
    if (!answer) GTEST_SKIP() << "cannot drop privileges here";
    // The file in "z" shows that a locked sibling neither ends the walk nor turns it into an
    // error.
    EXPECT_EQ(*answer, "open.md\nz/after.md\n");
}

TEST(ListMarkdownFiles, RootFailures) {
    TempFolder dir;
    put_file(dir / "file.md", "");
    EXPECT_EQ(error_of(list_markdown_files(dir / "file.md")), "Choose a folder.");
    EXPECT_EQ(error_of(list_markdown_files(dir / "missing")), "No such file or directory (os error 2)");
}

// Gives each test a fresh root with plain files, a folder named like a file, a link to a folder
// inside, and links that lead outside or nowhere. `root` is the resolved path, because the
// commands answer with resolved paths.
class CreateAndDelete : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed mask makes the mode of a created file predictable on every machine. The mask
        // belongs to the whole process, so TearDown puts the old one back.
        old_mask_ = ::umask(022);
        put_file(outside / "secret.md", "secret");
        put_file(dir / "existing.md", "keep me");
        put_file(dir / "sub/inner.md", "inner");
        fs::create_directory(dir / "folder.md");
        fs::create_directory_symlink(outside.path(), dir / "out");
        fs::create_directory_symlink(dir / "sub", dir / "alias");
        fs::create_symlink(outside / "secret.md", dir / "leak.md");
        fs::create_symlink(dir / "nowhere.md", dir / "dangling.md");
        root = fs::canonical(dir.path());
    }
    void TearDown() override { ::umask(old_mask_); }

    TempFolder dir, outside;
    std::string root;

private:
    mode_t old_mask_ = 0;
};

TEST_F(CreateAndDelete, ResolveRefusesBadOrEscapingNames) {
    struct Case {
        std::string relative;
        std::string answer;  // error text, or the expected path below the root when it starts with "/"
    };
    // Links in the folder part are resolved, so "alias/new.mdx" answers "/sub/new.mdx", while
    // "out/new.md" lands outside and is refused. leak.md is refused for its target, but
    // dangling.md has none and resolves to the link's own path. The ending is checked before the
    // parts, so "sub/" is reported as not markdown. "." and empty parts are refused even where
    // they would stay inside.
    const std::vector<Case> cases = {
        {"new.md", "/new.md"},
        {"sub/new.MD", "/sub/new.MD"},
        {"sub\\new.MD", "/sub\\new.MD"},
        {"alias/new.mdx", "/sub/new.mdx"},
        {"alias/inner.md", "/sub/inner.md"},
        {"", "That file is not markdown."},
        {"notes.txt", "That file is not markdown."},
        {"sub/", "That file is not markdown."},
        {std::string("a\0b.md", 6), "That file name is not valid."},
        {"../x.md", "That file is outside the open folder."},
        {"sub/../x.md", "That file is outside the open folder."},
        {"./x.md", "That file is outside the open folder."},
        {"sub//x.md", "That file is outside the open folder."},
        {"/x.md", "That file is outside the open folder."},
        {"\\x.md", "/\\x.md"},
        {"out/secret.md", "That file is outside the open folder."},
        {"out/new.md", "That file is outside the open folder."},
        {"leak.md", "That file is outside the open folder."},
        {"dangling.md", "/dangling.md"},
        {"missing/new.md", "That folder is not in the open folder."},
        {"existing.md/new.md", "That folder is not in the open folder."},
    };
    for (const auto& c : cases) {
        auto got = resolve_file_in_folder(root, c.relative);
        // The error texts start with a letter, so a leading slash marks a path that is expected to
        // resolve.
        if (c.answer[0] == '/') {
            EXPECT_EQ(got ? got.value() : got.error().text, root + c.answer) << c.relative;
        } else {
            EXPECT_EQ(error_of(got), c.answer) << c.relative;
        }
    }
}

TEST_F(CreateAndDelete, CreateMakesAnEmptyFileOnce) {
    auto made = create_markdown_file(dir.path(), "sub/New.md");
    ASSERT_TRUE(made) << made.error().text;
    EXPECT_EQ(made.value(), root + "/sub/New.md");
    EXPECT_EQ(file_bytes(root + "/sub/New.md"), "");
    struct stat st;
    ASSERT_EQ(::stat(made.value().c_str(), &st), 0);
    // 0666 with the mask 022 taken off leaves 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(error_of(create_markdown_file(dir.path(), "sub/New.md")), "That file already exists.");

    EXPECT_EQ(error_of(create_markdown_file(dir.path(), "existing.md")), "That file already exists.");
    // The refusal alone is not enough: the old contents must not have been emptied on the way.
    EXPECT_EQ(file_bytes(dir / "existing.md"), "keep me");
    // The dangling link is neither followed nor replaced.
    EXPECT_EQ(error_of(create_markdown_file(dir.path(), "dangling.md")), "That file already exists.");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.md"));
    EXPECT_FALSE(fs::exists(dir / "nowhere.md"));

    EXPECT_EQ(error_of(create_markdown_file(dir.path(), "new/deeper/x.md")), "That folder is not in the open folder.");
    // Missing parent folders are not created, not even the first one.
    EXPECT_FALSE(fs::exists(dir / "new"));
    EXPECT_EQ(error_of(create_markdown_file(dir.path(), "out/new.md")), "That file is outside the open folder.");
    EXPECT_FALSE(fs::exists(outside / "new.md"));
    EXPECT_EQ(error_of(create_markdown_file(dir / "existing.md", "x.md")), "Choose a folder.");
}

TEST_F(CreateAndDelete, DeleteRemovesOnlyRegularFilesInside) {
    EXPECT_EQ(error_of(delete_markdown_file(dir.path(), "missing.md")), "That file is not in the open folder.");
    EXPECT_EQ(error_of(delete_markdown_file(dir.path(), "folder.md")), "That file is not in the open folder.");
    // The link resolves to its own path inside the root, but it is not a regular file, so it
    // counts as absent.
    EXPECT_EQ(error_of(delete_markdown_file(dir.path(), "dangling.md")), "That file is not in the open folder.");
    EXPECT_EQ(error_of(delete_markdown_file(dir.path(), "leak.md")), "That file is outside the open folder.");
    EXPECT_EQ(file_bytes(outside / "secret.md"), "secret");
    EXPECT_TRUE(fs::is_directory(dir / "folder.md"));

    ASSERT_EQ(error_of(delete_markdown_file(dir.path(), "sub/inner.md")), "<ok>");
    EXPECT_FALSE(fs::exists(dir / "sub/inner.md"));
    // The directory folder.md and the links are still there, but none of them is listed.
    EXPECT_EQ(listing(dir.path()), Files{"existing.md"});

    // A name holding a backslash is one file, as the listing names it.
    put_file(dir / "sub\\inner.md", "x");
    EXPECT_EQ(listing(dir.path()), (Files{"existing.md", "sub\\inner.md"}));
    // sub/inner.md is already gone, so this delete would fail if the backslash were taken as a
    // separator.
    ASSERT_EQ(error_of(delete_markdown_file(dir.path(), "sub\\inner.md")), "<ok>");
    EXPECT_EQ(listing(dir.path()), Files{"existing.md"});
}

}  // namespace
}  // namespace penrill::documents
