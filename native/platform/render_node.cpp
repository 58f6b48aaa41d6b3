/*
 * Looks at entry names alone; a missing or unreadable folder ends the scan and counts as having no
 * render node.
 */
#include "platform/render_node.h"

#include <filesystem>
#include <system_error>

namespace penrill::shell {

bool has_render_node(const std::string& dri_folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace penrill::shell
