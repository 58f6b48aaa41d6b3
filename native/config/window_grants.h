#pragma once
// The capability of the window `main` and its resolution into the grant
// table and global scopes the shell checks page calls against.
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/access_control.h"

namespace penrill::config {

/// Which windows and pages a capability applies to, and what it grants.
struct Capability {
    std::span<const std::string_view> windows;   // window label patterns
    std::span<const std::string_view> webviews;  // web-view label patterns
    bool local;                                  // pages of the embedded front end only
    /// Qualified identifiers, or bare identifiers of the program's own manifest.
    std::span<const std::string_view> permissions;
};

/// What a capability yields once its permissions are expanded.
struct WindowGrants {
    shell::GrantTable allowed;
    shell::GrantTable denied;
    std::map<std::string, shell::Scope, std::less<>> global_scopes;
};

/// The capability of the window `main`.
const Capability& main_window_capability();

/// Expands `capability` through the catalogue; throws std::logic_error on a reference it lacks.
WindowGrants resolve_capability(const Capability& capability);

/// The grants of the window `main`.
WindowGrants main_window_grants();

/// The shell's admission check over the grants of the window `main`.
shell::AccessControl build_access_control();

}  // namespace penrill::config
