// Turns a request of the web view into a key of the embedded front end and
// answers it with the unpacked file.
#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "platform/asset_provider.h"

namespace penrill::shell {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "%" not followed by two hex digits stays as it is; the bytes are then made
// valid UTF-8, each broken sequence becoming U+FFFD.
std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    std::unique_ptr<gchar, decltype(&g_free)> valid(
        g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())), &g_free);
    return std::string(valid.get());
}

struct ContentKind {
    std::string_view extension;
    std::string_view type;
};

// Text kinds carry their character set; fonts and pictures do not.
constexpr std::array<ContentKind, 9> kContentKinds{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".svg", "image/svg+xml; charset=utf-8"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".png", "image/png"},
}};

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

std::string content_type_for(std::string_view key) {
    for (const ContentKind& kind : kContentKinds) {
        if (ends_with_ignoring_case(key, kind.extension)) return std::string(kind.type);
    }
    return "application/octet-stream";
}

// The path part of a request, as the table's keys spell it without their leading "/".
std::string request_path(std::string_view uri) {
    uri = uri.substr(0, uri.find_first_of("?#"));
    if (uri.starts_with(kAppOrigin)) uri.remove_prefix(kAppOrigin.size());
    if (uri.ends_with('/')) uri.remove_suffix(1);
    std::string path = percent_decode(uri);
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty()) path = "index.html";
    return path;
}

}  // namespace

std::optional<AssetResponse> serve_asset_request(const AssetProvider& assets, std::string_view uri) {
    const std::string path = request_path(uri);
    const std::array<std::string, 4> candidates{
        "/" + path,
        "/" + path + ".html",
        "/" + path + "/index.html",
        "/index.html",
    };
    for (const std::string& key : candidates) {
        if (auto body = assets.get(key)) {
            return AssetResponse{.status = 200, .content_type = content_type_for(key), .body = std::move(*body)};
        }
    }
    return std::nullopt;
}

}  // namespace penrill::shell
