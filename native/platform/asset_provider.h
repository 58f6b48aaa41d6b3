#pragma once
// The shell's view of the embedded front end: what it asks of the asset table,
// and how it turns a web-view request into an answer.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace penrill::shell {

/// The address scheme and origin the page is served from.
inline constexpr std::string_view kAppScheme = "penrill";
inline constexpr std::string_view kAppOrigin = "penrill://localhost";

/// The asset-serving interface the application context owns.
class AssetProvider {
public:
    virtual ~AssetProvider() = default;
    /// Called once when the application starts.
    virtual void setup() = 0;
    /// The unpacked bytes of the entry with exactly this key.
    virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
    /// Every entry with its stored (compressed) bytes.
    virtual void iterate(const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& visit) const = 0;
    /// The script hashes followed by the inline-script hashes of `page_key`.
    virtual std::vector<std::string> script_hashes(std::string_view page_key) const = 0;
    /// The hashes of the inline scripts of the HTML page `page_key` alone.
    virtual std::vector<std::string> inline_script_hashes(std::string_view page_key) const = 0;
};

/// A served file.
struct AssetResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::uint8_t> body;
};

/// Answers a request URI of the app scheme, or none when no candidate exists.
std::optional<AssetResponse> serve_asset_request(const AssetProvider& assets, std::string_view uri);

}  // namespace penrill::shell
