/*
 * Runs EmbeddedAssets over a table generated from a fixture directory and over the table of the
 * built front end. For the fixture, the files are read from disk again and their hashes computed
 * here, so a mistake in packing, key placement or hash lists shows up as a difference from the
 * table. The built front end has no such second source, so its tests check that the table agrees
 * with itself and holds an entry page. Each test makes its own provider and depends on no other.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "config/embedded_assets.h"

namespace penrill::config {

/// The table generated from tests/fixture-dist.
EmbeddedAssetTable fixture_asset_table();

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The fixture's files by key, read from disk, as the generator saw them.
std::map<std::string, Bytes> fixture_files() {
    std::map<std::string, Bytes> files;
    const fs::path root = PENRILL_FIXTURE_DIST;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // generic_string() puts forward slashes between the parts on every platform, so
        // docs/index.html under the root gets the key "/docs/index.html".
        files["/" + entry.path().lexically_relative(root).generic_string()] =
            Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Gives the form a content security policy uses: sha256- and the Base64 of the raw digest,
// together in single quotes.
std::string script_hash(const Bytes& data) {
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
    g_checksum_update(sum.get(), data.data(), static_cast<gssize>(data.size()));
    guint8 digest[32];
    // Passed in as the size of the buffer and set by the call to the length of the digest.
    gsize length = sizeof digest;
    g_checksum_get_digest(sum.get(), digest, &length);
    // The encoder returns a newly allocated string, which has to be released with g_free.
    std::unique_ptr<gchar, decltype(&g_free)> b64(g_base64_encode(digest, length), &g_free);
    return "'sha256-" + std::string(b64.get()) + "'";
}

std::string body_text(const shell::AssetResponse& response) {
    return std::string(response.body.begin(), response.body.end());
}

TEST(FixtureAssets, EveryFileRoundTripsUnderItsKey) {
    const EmbeddedAssets assets(fixture_asset_table());
    const auto files = fixture_files();
    // Guards against a wrong or nearly empty directory, with which the loop below would prove
    // little.
    ASSERT_GE(files.size(), 10u);
    // Together with the lookup of each file below, equal counts rule out entries that match no
    // file.
    EXPECT_EQ(assets.table().entries.size(), files.size());
    for (const auto& [key, data] : files) {
        const auto got = assets.get(key);
        ASSERT_TRUE(got) << key;
        EXPECT_EQ(*got, data) << key;
    }
    // The empty file unpacks to nothing, not to "none".
    ASSERT_TRUE(files.count("/empty.txt"));
    EXPECT_EQ(assets.get("/empty.txt"), Bytes{});
}

TEST(FixtureAssets, OnlyExactKeysAreFound) {
    const EmbeddedAssets assets(fixture_asset_table());
    // Near misses of real keys: other case, no leading slash, a cut or added character, and
    // directories. The last one spells é as e with a combining accent (CC 81), while the fixture's
    // name has C3 A9; keys are compared byte by byte, without normalization.
    for (const char* key : {"/assets/index-abcd1234.js", "/ASSETS/index-AbCd1234.js", "assets/index-AbCd1234.js",
                            "/assets/index-AbCd1234.j", "/assets/index-AbCd1234.js ", "/index.html/", "/", "",
                            "/docs", "/missing.png", "/notes/e\xCC\x81.txt"}) {
        EXPECT_FALSE(assets.get(key)) << key;
    }
    // The exact spelling is found, so the misses above come from the differences in the keys.
    EXPECT_TRUE(assets.get("/assets/index-AbCd1234.js"));
}

TEST(FixtureAssets, EachKeyLiesDirectlyBeforeItsValue) {
    const EmbeddedAssets assets(fixture_asset_table());
    const auto files = fixture_files();
    std::set<std::string> seen;
    for (const AssetEntry& entry : assets.table().entries) {
        EXPECT_EQ(entry.key + entry.key_length, entry.value);
        // The key is taken by pointer and length; the byte behind it already belongs to the value.
        seen.emplace(reinterpret_cast<const char*>(entry.key), entry.key_length);
    }
    std::set<std::string> keys;
    for (const auto& [key, data] : files) keys.insert(key);
    EXPECT_EQ(seen, keys);
}

TEST(FixtureAssets, IterateGivesEveryKeyWithItsPackedBytes) {
    const EmbeddedAssets assets(fixture_asset_table());
    const auto files = fixture_files();
    std::map<std::string, std::size_t> stored;
    assets.iterate([&](std::string_view key, std::span<const std::uint8_t> bytes) {
        stored[std::string(key)] = bytes.size();
    });
    // Equal counts and the presence of each fixture key below make the two key sets equal.
    ASSERT_EQ(stored.size(), files.size());
    for (const auto& [key, data] : files) ASSERT_TRUE(stored.count(key)) << key;
    // The pseudo-random "font" does not compress; text does.
    EXPECT_LT(stored["/index.html"], files.at("/index.html").size());
}

TEST(FixtureAssets, ScriptHashesCoverExactlyTheScriptsInByteOrder) {
    const EmbeddedAssets assets(fixture_asset_table());
    std::vector<std::string> expected;
    for (const auto& [key, data] : fixture_files()) {
        if (key.ends_with(".js")) expected.push_back(script_hash(data));
    }
    ASSERT_EQ(expected.size(), 3u);
    // The map yields the files in order of their keys, but the table's list is ordered by the hash
    // texts.
    std::sort(expected.begin(), expected.end());

    // 53 characters: 8 for the opening quote and sha256-, 44 for the Base64 of 32 bytes, and 1 for
    // the closing quote.
    for (const auto& h : assets.script_hashes("/about.html")) EXPECT_EQ(h.size(), 53u) << h;
    // A page without inline scripts gets the file list alone.
    EXPECT_EQ(assets.script_hashes("/about.html"), expected);
    EXPECT_TRUE(assets.inline_script_hashes("/about.html").empty());

    // The entry page's inline script (and not its module with a src) follows the list.
    const std::string inline_text = R"(document.body.dataset.inline = "1";)";
    const std::vector<std::string> inline_hashes{script_hash(Bytes(inline_text.begin(), inline_text.end()))};
    EXPECT_EQ(assets.inline_script_hashes("/index.html"), inline_hashes);
    // Added after the sort, because the page's hashes are appended to the list and not merged into
    // it.
    expected.insert(expected.end(), inline_hashes.begin(), inline_hashes.end());
    EXPECT_EQ(assets.script_hashes("/index.html"), expected);
}

TEST(FixtureAssets, ServesRequestsThroughTheTable) {
    const EmbeddedAssets assets(fixture_asset_table());
    const auto files = fixture_files();
    auto text = [&](const std::string& key) { return std::string(files.at(key).begin(), files.at(key).end()); };
    // Pairs a request with the file that must answer it. Query and fragment are dropped, percent
    // escapes are decoded, "/about" finds its .html file and "/docs/" its index page. A path that
    // matches no file, including one in the wrong case, gets the entry page.
    const std::pair<const char*, const char*> cases[] = {
        {"penrill://localhost/", "/index.html"},
        {"penrill://localhost/assets/index-AbCd1234.js?v=1#x", "/assets/index-AbCd1234.js"},
        {"penrill://localhost/assets/INDEX-ABCD1234.js", "/index.html"},
        {"penrill://localhost/about", "/about.html"},
        {"penrill://localhost/docs/", "/docs/index.html"},
        {"penrill://localhost/no/such/page", "/index.html"},
        {"penrill://localhost/notes/a%20b.txt", "/notes/a b.txt"},
        {"penrill://localhost/notes/%C3%A9.txt", "/notes/\xC3\xA9.txt"},
    };
    for (const auto& [uri, key] : cases) {
        const auto response = shell::serve_asset_request(assets, uri);
        ASSERT_TRUE(response) << uri;
        EXPECT_EQ(body_text(*response), text(key)) << uri;
    }
    const auto script = shell::serve_asset_request(assets, "penrill://localhost/assets/index-AbCd1234.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->content_type, "text/javascript; charset=utf-8");
}

TEST(FixtureAssets, EmptyTableFindsNothing) {
    const EmbeddedAssets assets(EmbeddedAssetTable{});
    // With no entries and no pairs, find() has to return before it takes a remainder by their
    // sizes.
    EXPECT_FALSE(assets.get("/index.html"));
    EXPECT_FALSE(shell::serve_asset_request(assets, "penrill://localhost/"));
    EXPECT_TRUE(assets.script_hashes("/index.html").empty());
}

TEST(EmbeddedAssets, TheBuiltFrontEndHasItsEntryPage) {
    EmbeddedAssets assets(embedded_asset_table());
    // Has an empty body in this class; the other tests look up files without calling it.
    assets.setup();
    const auto page = assets.get("/index.html");
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->empty());
    // This key has no inline scripts, so the list holds the file hashes alone and can be checked
    // for order.
    const auto hashes = assets.script_hashes("/favicon.png");
    EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
    // The theme and reveal scripts of the entry page have their own hashes.
    EXPECT_EQ(assets.inline_script_hashes("/index.html").size(), 2u);
}

TEST(EmbeddedAssets, EveryKeyOfTheBuiltFrontEndIsFoundUnderItself) {
    const EmbeddedAssets assets(embedded_asset_table());
    std::vector<std::string> keys;
    // Copies the keys into strings, so that the list does not depend on the views passed to the
    // callback.
    assets.iterate([&](std::string_view key, std::span<const std::uint8_t>) { keys.emplace_back(key); });
    ASSERT_FALSE(keys.empty());
    std::size_t scripts = 0;
    for (const auto& key : keys) {
        EXPECT_TRUE(assets.get(key)) << key;
        // Adds 1 for a script and 0 for other files; the count must equal the number of file
        // hashes.
        scripts += key.ends_with(".js");
    }
    EXPECT_EQ(assets.script_hashes("/favicon.png").size(), scripts);
}

TEST(EmbeddedAssets, DefaultWindowIconIs32By32Rgba) {
    const auto icon = default_window_icon();
    EXPECT_EQ(icon.size(), 4096u);
    // Not blank: some pixel is opaque.
    bool opaque = false;
    // Starts at 3 and steps by 4 to read the alpha byte of each pixel. 32 by 32 pixels of 4 bytes
    // are 4,096 bytes, so the last one read is at 4,095.
    for (std::size_t i = 3; i < icon.size(); i += 4) opaque = opaque || icon[i] == 255;
    EXPECT_TRUE(opaque);
}

}  // namespace
}  // namespace penrill::config
