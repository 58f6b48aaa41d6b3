// Resolves arbitrary relative names in a folder whose links lead both inside and
// out (including to look-alike neighbours), and checks that nothing resolves outside.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "documents/folder_commands.h"

namespace {

namespace fs = std::filesystem;

const std::string& open_folder() {
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "penrill-resolve-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        static std::string scratch = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch, ignored);
        });
        const fs::path base = pattern;
        const fs::path root = base / "notes";
        fs::create_directories(root / "sub" / "deep");
        fs::create_directories(base / "NOTES");
        fs::create_directories(base / "notes-other");
        std::ofstream(root / "a.md") << "a";
        std::ofstream(root / "sub" / "inner.md") << "i";
        std::ofstream(base / "NOTES" / "secret.md") << "s";
        std::ofstream(base / "notes\\evil.md") << "e";
        std::ofstream(base / "outside.md") << "o";
        std::error_code ignored;
        fs::create_directory_symlink("sub", root / "in", ignored);
        fs::create_directory_symlink("../NOTES", root / "caps", ignored);
        fs::create_directory_symlink("../notes-other", root / "other", ignored);
        fs::create_directory_symlink("..", root / "up", ignored);
        fs::create_symlink("../notes\\evil.md", root / "bs.md", ignored);
        fs::create_symlink("../outside.md", root / "out.md", ignored);
        fs::create_symlink("nowhere.md", root / "dangling.md", ignored);
        fs::create_symlink("sub/inner.md", root / "alias.md", ignored);
        return fs::canonical(root).string();
    }();
    return folder;
}

bool strictly_inside(const std::string& folder, const std::string& path) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string relative(reinterpret_cast<const char*>(data), size);
    const std::string& folder = open_folder();

    (void)penrill::documents::path_to_string(relative);
    (void)penrill::documents::normalize_folder_path(relative);
    (void)penrill::documents::is_inside_folder(relative, folder);

    auto resolved = penrill::documents::resolve_file_in_folder(folder, relative);
    if (!resolved) {
        if (resolved.error().text.empty()) std::abort();
        return 0;
    }
    const std::string& path = resolved.value();
    if (!strictly_inside(folder, path)) std::abort();
    // What the path leads to now must be inside too: the file itself, or else its folder.
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    if (error) real = fs::canonical(fs::path(path).parent_path(), error);
    if (!error && !strictly_inside(folder, real.string())) std::abort();
    return 0;
}
