/*
 * Fills the application context from constants, with the version text parsed into its parts by
 * parse_semver. The configuration comes first because the package identity takes its version from
 * it; access control, assets and the default icon are then attached.
 */
#include "config/app_context.h"

#include <charconv>
#include <cstdlib>

#include "config/embedded_assets.h"
#include "config/window_grants.h"
#include "platform/access_control.h"

namespace penrill::config {

namespace {

// Accepts plain decimal digits only: "0" passes, "01" and "" do not. The end check refuses "1a",
// and a value too large for 64 bits fails through `ec`.
std::optional<std::uint64_t> read_number(std::string_view part) {
    if (part.empty() || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<shell::SemVer> parse_semver(std::string_view text) {
    shell::SemVer version;
    // The build part is cut off first because it may contain a dash: "1.0.0+a-b" gives build "a-b"
    // and no pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        version.build = std::string(text.substr(plus + 1));
        if (version.build.empty()) return std::nullopt;
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        version.pre = std::string(text.substr(dash + 1));
        if (version.pre.empty()) return std::nullopt;
        text = text.substr(0, dash);
    }
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (int i = 0; i < 3; ++i) {
        auto dot = i < 2 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        auto number = read_number(text.substr(0, dot));
        if (!number) return std::nullopt;
        *fields[i] = *number;
        text = i < 2 ? text.substr(dot + 1) : std::string_view{};
    }
    return version;
}

shell::WindowConfig main_window_config() {
    shell::WindowConfig window;
    window.label = "main";
    window.url = "index.html";
    window.title = "Penrill";
    window.width = 1100;
    window.height = 760;
    window.minWidth = 760;
    window.minHeight = 520;
    window.center = true;
    window.visible = false;  // shown by the page once themed, or by the fallback
    // The same value as kLightColour in setup_main_window.cpp, so a light theme brings no change
    // of colour.
    window.backgroundColor = shell::Rgba{228, 234, 230, 255};
    return window;
}

shell::ApplicationContext build_app_context(EmbeddedAssetTable assets) {
    shell::ApplicationContext context;
    shell::ApplicationConfig& config = context.config;
    config.productName = "Penrill";
    config.mainBinaryName = "Penrill";
    config.version = "0.1.0";
    config.identifier = "app.corvel.desktop";
    config.windows.push_back(main_window_config());
    config.frontendDist = "../dist";
    config.devUrl = "http://localhost:5173/";
    config.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                          "icons/icon.ico"};
    config.macosMinimumSystemVersion = "10.13";

    auto version = parse_semver(config.version);
    if (!version) std::abort();  // a constant of the product; cannot fail
    context.package = shell::PackageIdentity{"Penrill", *version, "Penrill", "Penrill, a markdown editor", "corvel"};

    context.access = std::make_shared<const shell::AccessControl>(build_access_control());
    context.assets = std::make_unique<EmbeddedAssets>(assets);
    auto icon = default_window_icon();
    context.default_window_icon = shell::RawIcon{icon, 32, 32};
    return context;
}

}  // namespace penrill::config
