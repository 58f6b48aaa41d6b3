/*
 * Builds a temporary folder for each case, fills it with the listed names and checks that
 * has_render_node says yes only when a render node is among them.
 */
#include "platform/render_node.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace penrill::shell {
namespace {

namespace fs = std::filesystem;

TEST(RenderNode, OnlyARenderNodeCountsAsAGpu) {
    struct Case {
        const char* what;
        std::vector<const char*> entries;  // created as empty files; none means no folder at all
        bool folder;
        bool expected;
    };
    const Case cases[] = {
        {"no DRM folder (a container, Xvfb without a GPU)", {}, false, false},
        {"an empty DRM folder", {}, true, false},
        {"a display-only card without a render node", {"card0", "by-path"}, true, false},
        {"one render node", {"renderD128"}, true, true},
        {"a card and its render node", {"card0", "card1", "renderD129"}, true, true},
    };
    // The process id keeps test runs that overlap from sharing a folder.
    const fs::path base = fs::temp_directory_path() / ("penrill-render-node-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the entries of the previous case, and any left by an aborted run with the same
        // process id. The first case depends on it, since it needs the folder to be absent.
        fs::remove_all(base);
        if (c.folder) fs::create_directories(base);
        for (const char* entry : c.entries) std::ofstream(base / entry).put('\n');
        EXPECT_EQ(has_render_node(base.string()), c.expected);
    }
    fs::remove_all(base);
}

}  // namespace
}  // namespace penrill::shell
