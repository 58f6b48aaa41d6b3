#pragma once
// The compiled-in application configuration and its assembly at start-up.
#include <memory>
#include <optional>
#include <string_view>

#include "config/embedded_assets.h"
#include "platform/app_context.h"

namespace penrill::config {

/// Reads "MAJOR.MINOR.PATCH[-pre][+build]"; none when the text is not a version.
std::optional<shell::SemVer> parse_semver(std::string_view text);

/// The window `main` as the product configures it.
shell::WindowConfig main_window_config();

/// Builds the whole context from constants; the asset table description moves in.
shell::ApplicationContext build_app_context(EmbeddedAssetTable assets);

}  // namespace penrill::config
