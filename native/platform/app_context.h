#pragma once
// The record the shell is started with: everything fixed about the product.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset_provider.h"

namespace penrill::shell {

class AccessControl;

/// Four 8-bit channels.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

/// The settings of a window the shell creates at start-up.
struct WindowConfig {
    std::string label = "main";
    std::string url = "index.html";
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> minWidth;
    std::optional<double> minHeight;
    bool center = false;
    bool visible = true;
    bool resizable = true;
    bool decorations = true;
    bool focus = true;
    bool dragDropEnabled = true;
    std::optional<Rgba> backgroundColor;
};

/// Identity, window settings and build settings.
struct ApplicationConfig {
    std::string productName;
    std::string mainBinaryName;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    std::string frontendDist;
    std::string devUrl;
    std::optional<std::string> csp;
    std::vector<std::string> bundleIcons;
    std::string macosMinimumSystemVersion;
};

/// A semantic version as read from its text.
struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre, build;
};

/// The program's package description.
struct PackageIdentity {
    std::string name;
    SemVer version;
    std::string_view authors;
    std::string_view description;
    std::string_view crate_name;
};

/// A raw 8-bit RGBA picture that lies in the program's constant data.
struct RawIcon {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// Everything the shell needs to run the product; moved whole, never copied.
struct ApplicationContext {
    ApplicationConfig config;
    PackageIdentity package;
    std::unique_ptr<AssetProvider> assets;
    RawIcon default_window_icon;
    std::shared_ptr<const AccessControl> access;

    ApplicationContext() = default;
    ApplicationContext(ApplicationContext&&) noexcept = default;
    ApplicationContext& operator=(ApplicationContext&&) noexcept = default;
    ApplicationContext(const ApplicationContext&) = delete;
    ApplicationContext& operator=(const ApplicationContext&) = delete;
};

}  // namespace penrill::shell
