// Resolution walks the catalogue: default sets expand to their members, and
// each permission contributes its commands under the facility's call key.
#include "config/window_grants.h"

#include <algorithm>
#include <stdexcept>

#include "config/permission_catalogue.h"

namespace penrill::config {
namespace {

constexpr std::string_view kMainWindows[] = {"main"};

// An entry without a colon, such as `corvel-files`, belongs to the manifest found under
// kAppManifestKey; the others name their manifest before the last colon. An entry the catalogue
// lacks makes resolve_capability throw, so this list and the catalogue have to change together.
constexpr std::string_view kMainPermissions[] = {
    "corvel-files",
    "core:default",
    "dialog:default",
    "opener:default",
    "core:window:allow-show",
    "core:window:allow-set-focus",
    "core:window:allow-set-title",
    "core:window:allow-set-background-color",
    "core:window:allow-destroy",
    "core:webview:allow-set-webview-background-color",
};

// The spans point into the arrays above, which have static storage, so the reference
// main_window_capability hands out stays valid for the whole run.
constexpr Capability kMainCapability{
    .windows = kMainWindows,
    .webviews = {},
    .local = true,
    .permissions = kMainPermissions,
};

// An empty facility name leaves the command bare; otherwise a facility `dialog` with a command
// `open` would give `plugin:dialog|open`.
std::string command_key(const PermissionManifest& manifest, std::string_view command) {
    const std::string_view facility = facility_name(manifest);
    if (facility.empty()) return std::string(command);
    std::string key = "plugin:";
    key.append(facility).append("|").append(command);
    return key;
}

// One resolver serves one capability: the constructor fixes a single grant, resolve follows
// references down to permissions, and add files that same grant under each command key it reaches.
// take moves the tables out, so it has to come last.
class Resolver {
public:
    explicit Resolver(const Capability& capability) {
        grant_.local = capability.local;
        grant_.window_patterns.assign(capability.windows.begin(), capability.windows.end());
        grant_.webview_patterns.assign(capability.webviews.begin(), capability.webviews.end());
    }

    // `home` is the manifest a bare reference belongs to.
    void resolve(std::string_view reference, const PermissionManifest& home) {
        const PermissionManifest* manifest = &home;
        std::string_view identifier = reference;
        // Splitting at the last colon keeps nested manifest names whole: `core:window:allow-show`
        // looks up the manifest `core:window` and in it `allow-show`.
        if (const std::size_t colon = reference.rfind(':'); colon != std::string_view::npos) {
            manifest = find_manifest(reference.substr(0, colon));
            identifier = reference.substr(colon + 1);
        }
        if (manifest == nullptr) throw std::logic_error("unknown manifest in " + std::string(reference));
        // Permissions are tried first, so one hides a set of the same identifier in the same
        // manifest.
        if (const Permission* permission = find_permission(*manifest, identifier)) {
            add(*manifest, *permission);
        } else if (const PermissionSet* set = find_permission_set(*manifest, identifier)) {
            // The set's own manifest becomes the home of its members, so a bare member stays
            // within it wherever the set was referenced from. The recursion ends only at
            // permissions, so sets must not contain each other in a cycle.
            for (std::string_view member : set->permissions) resolve(member, *manifest);
        } else {
            throw std::logic_error("unknown permission " + std::string(reference));
        }
    }

    WindowGrants take() { return std::move(out_); }

private:
    void add(const PermissionManifest& manifest, const Permission& permission) {
        for (std::string_view c : permission.commands_allowed) insert(out_.allowed, command_key(manifest, c));
        for (std::string_view c : permission.commands_denied) insert(out_.denied, command_key(manifest, c));
        // Leaving here keeps a facility without scope entries from gaining an empty one in
        // global_scopes.
        if (!permission.has_scope) return;
        // Only command-less permissions carry a scope here; it applies to the whole facility.
        if (!permission.commands_allowed.empty() || !permission.commands_denied.empty()) {
            throw std::logic_error("command scope in " + std::string(permission.identifier));
        }
        // Scoped permissions of the same facility add to one shared Scope. The entries are JSON
        // text, and a malformed one surfaces as the parser's own exception, not as
        // std::logic_error.
        shell::Scope& scope = out_.global_scopes[std::string(facility_name(manifest))];
        for (std::string_view entry : permission.scope_allow) scope.allow.push_back(nlohmann::json::parse(entry));
        for (std::string_view entry : permission.scope_deny) scope.deny.push_back(nlohmann::json::parse(entry));
    }

    void insert(shell::GrantTable& table, std::string key) {
        auto& grants = table[std::move(key)];
        // A command reached through two permissions of one capability is still one grant.
        if (std::ranges::find(grants, grant_) == grants.end()) grants.push_back(grant_);
    }

    shell::Grant grant_;
    WindowGrants out_;
};

}  // namespace

const Capability& main_window_capability() {
    return kMainCapability;
}

WindowGrants resolve_capability(const Capability& capability) {
    const PermissionManifest* own = find_manifest(kAppManifestKey);
    Resolver resolver(capability);
    for (std::string_view reference : capability.permissions) resolver.resolve(reference, *own);
    return resolver.take();
}

WindowGrants main_window_grants() {
    return resolve_capability(main_window_capability());
}

shell::AccessControl build_access_control() {
    WindowGrants grants = main_window_grants();
    shell::AccessTables tables{
        .allowed = std::move(grants.allowed),
        .denied = std::move(grants.denied),
        .global_scopes = std::move(grants.global_scopes),
    };
    // This covers the whole catalogue, not just what the capability references, so the tables also
    // list commands that no grant mentions.
    for (const PermissionManifest& manifest : permission_catalogue()) {
        const std::string_view facility = facility_name(manifest);
        if (facility.empty()) {
            tables.app_commands.insert(manifest.commands.begin(), manifest.commands.end());
        } else if (!manifest.commands.empty()) {
            // The key is the plain facility name, without the `plugin:` prefix that the allowed
            // and denied tables use.
            tables.facility_commands[std::string(facility)].insert(manifest.commands.begin(), manifest.commands.end());
        }
    }
    return shell::AccessControl(std::move(tables));
}

}  // namespace penrill::config
