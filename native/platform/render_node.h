#pragma once
// Whether the machine has a GPU the web engine could draw with.
#include <string>

namespace penrill::shell {

/// True when `dri_folder` holds a DRM render node ("renderD…"): without one every
/// GL context here is a software rasteriser.
bool has_render_node(const std::string& dri_folder = "/dev/dri");

}  // namespace penrill::shell
