/*
 * Checks how the address of an app asset turns into a lookup key, which fallback keys follow when
 * it is absent, and what the response carries. An in-memory provider stands behind
 * serve_asset_request: its file contents spell out their own keys, and it logs the lookups. Tests
 * of the result read the body through served_key, while tests of the lookup order read the log. A
 * fresh provider is built in each test, so the log starts empty.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/asset_provider.h"

namespace penrill::shell {
namespace {

// Answers get() from a map whose values are the keys themselves, so a response
// body names the key that was served; records every key asked for.
class MapAssets : public AssetProvider {
public:
    explicit MapAssets(std::initializer_list<std::string> keys) {
        for (const auto& key : keys) files_[key] = std::vector<std::uint8_t>(key.begin(), key.end());
    }
    void setup() override {}
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
        // Recorded before the lookup, so misses are logged too; the order test depends on seeing
        // the keys that failed.
        asked.emplace_back(key);
        auto it = files_.find(std::string(key));
        if (it == files_.end()) return std::nullopt;
        return it->second;
    }
    void iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>&) const override {}
    std::vector<std::string> script_hashes(std::string_view) const override { return {}; }
    std::vector<std::string> inline_script_hashes(std::string_view) const override { return {}; }

    // Mutable because get() is const in the interface yet has to add to the log.
    mutable std::vector<std::string> asked;

private:
    std::map<std::string, std::vector<std::uint8_t>> files_;
};

std::string served_key(const AssetProvider& assets, std::string_view uri) {
    auto response = serve_asset_request(assets, uri);
    if (!response) return "<none>";
    return std::string(response->body.begin(), response->body.end());
}

// The query, the fragment and one trailing slash are dropped and escapes are decoded before the
// lookup, so "assets%2Fx.css" finds "/assets/x.css". For "/docs" the keys "/docs" and "/docs.html"
// miss and "/docs/index.html" answers. "/settings/editor" has no file at all and gets the entry
// page.
TEST(AssetRequest, RequestsMapToKeys) {
    const MapAssets assets{"/index.html", "/assets/index-AbCd1234.js", "/about.html", "/docs/index.html",
                           "/notes/a b.txt", "/notes/\xC3\xA9.txt", "/a%zz.txt", "/assets/x.css"};
    struct Case {
        const char* uri;
        const char* key;
    };
    const Case cases[] = {
        {"penrill://localhost", "/index.html"},
        {"penrill://localhost/", "/index.html"},
        {"penrill://localhost/?q=1", "/index.html"},
        {"penrill://localhost/assets/index-AbCd1234.js", "/assets/index-AbCd1234.js"},
        {"penrill://localhost/assets/index-AbCd1234.js?v=2", "/assets/index-AbCd1234.js"},
        {"penrill://localhost/assets/index-AbCd1234.js#top", "/assets/index-AbCd1234.js"},
        {"penrill://localhost/assets/index-AbCd1234.js#frag?notquery", "/assets/index-AbCd1234.js"},
        {"penrill://localhost/assets/index-AbCd1234.js/", "/assets/index-AbCd1234.js"},
        // Keys are case-sensitive: the wrong case falls through to the entry page.
        {"penrill://localhost/assets/INDEX-AbCd1234.js", "/index.html"},
        {"penrill://localhost/about", "/about.html"},
        {"penrill://localhost/docs", "/docs/index.html"},
        {"penrill://localhost/docs/", "/docs/index.html"},
        {"penrill://localhost/settings/editor", "/index.html"},
        {"penrill://localhost/notes/a%20b.txt", "/notes/a b.txt"},
        {"penrill://localhost/notes/%C3%A9.txt", "/notes/\xC3\xA9.txt"},
        {"penrill://localhost/notes/%c3%a9.txt", "/notes/\xC3\xA9.txt"},
        // A "%" without two hex digits is kept as it is.
        {"penrill://localhost/a%zz.txt", "/a%zz.txt"},
        {"penrill://localhost/assets%2Fx.css", "/assets/x.css"},
        // A path without the origin is read the same way.
        {"/about", "/about.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(served_key(assets, c.uri), c.key) << c.uri;
}

// The path is tried as it is, then with ".html", then as a folder with "index.html", and last
// comes the entry page. Since only "/index.html" exists here, all four keys show up in the log.
TEST(AssetRequest, CandidatesAreTriedInOrder) {
    const MapAssets assets{"/index.html"};
    ASSERT_TRUE(serve_asset_request(assets, "penrill://localhost/guide?x#y"));
    EXPECT_EQ(assets.asked, (std::vector<std::string>{"/guide", "/guide.html", "/guide/index.html", "/index.html"}));

    const MapAssets root{"/index.html"};
    ASSERT_TRUE(serve_asset_request(root, "penrill://localhost/"));
    // Only the first key is checked: an empty path has to ask for the entry page straight away,
    // without trying "/" or "/.html" before it.
    EXPECT_EQ(root.asked.front(), "/index.html");
}

// "%FF" cannot occur in UTF-8 and "%00" is a NUL; each becomes U+FFFD, which is the bytes EF BF
// BD. The response is ignored, as only the first key asked for matters.
TEST(AssetRequest, InvalidUtf8IsReplacedBeforeLookup) {
    const MapAssets assets{"/index.html"};
    serve_asset_request(assets, "penrill://localhost/bad%FFname%00end");
    ASSERT_FALSE(assets.asked.empty());
    // The literal is split before "end" because a hex escape takes every hex digit that follows,
    // so "\xBDend" would read the "e" as part of the escape.
    EXPECT_EQ(assets.asked.front(), "/bad\xEF\xBF\xBDname\xEF\xBF\xBD" "end");
}

// From "//twice//" one slash goes at each end, leaving "/twice/"; the key's own leading slash then
// makes it "//twice/".
TEST(AssetRequest, OnlyOneLeadingAndTrailingSlashIsRemoved) {
    const MapAssets assets{"/index.html"};
    serve_asset_request(assets, "penrill://localhost//twice//");
    EXPECT_EQ(assets.asked.front(), "//twice/");
}

// Without an entry page the fallback has nothing to give, so the call returns no response at all,
// even for the root.
TEST(AssetRequest, NothingFoundFailsTheRequest) {
    const MapAssets empty{};
    EXPECT_FALSE(serve_asset_request(empty, "penrill://localhost/"));
    EXPECT_FALSE(serve_asset_request(empty, "penrill://localhost/assets/index-AbCd1234.js"));
}

// The extension is compared without regard to case, although keys are not: "/A.JS" is a file of
// its own here and still gets the JavaScript type.
TEST(AssetRequest, ContentTypeFollowsTheServedKey) {
    const MapAssets assets{"/index.html", "/a.js", "/a.css", "/a.woff", "/a.woff2", "/a.ttf",
                           "/a.svg", "/a.png", "/a.json", "/a.bin", "/A.JS"};
    const std::pair<const char*, const char*> cases[] = {
        {"/a.js", "text/javascript; charset=utf-8"},
        {"/A.JS", "text/javascript; charset=utf-8"},
        {"/a.css", "text/css; charset=utf-8"},
        {"/a.woff", "font/woff"},
        {"/a.woff2", "font/woff2"},
        {"/a.ttf", "font/ttf"},
        {"/a.svg", "image/svg+xml; charset=utf-8"},
        {"/a.png", "image/png"},
        {"/a.json", "application/json; charset=utf-8"},
        {"/a.bin", "application/octet-stream"},
        // Served through the fallback, so typed as the page it answers with.
        {"/missing.png", "text/html; charset=utf-8"},
    };
    for (const auto& [path, type] : cases) {
        auto response = serve_asset_request(assets, std::string(kAppOrigin) + path);
        // Stops the test here, because the checks below read through the response.
        ASSERT_TRUE(response) << path;
        // The fallback for "/missing.png" also answers 200, so the status does not tell a page
        // that the file was absent.
        EXPECT_EQ(response->status, 200) << path;
        EXPECT_EQ(response->content_type, type) << path;
    }
}

}  // namespace
}  // namespace penrill::shell
