#pragma once
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/app_context.h"

namespace penrill::shell {

/// Reads a colour the page sends: "#rgb", "#rrggbb", "#rrggbbaa", [r, g, b(, a)] or {red, green, blue(, alpha)}.
std::optional<Rgba> parse_colour(const nlohmann::json& value);

}  // namespace penrill::shell
