// Lookups into the constant catalogue; the tables are sorted, so each lookup
// is a binary search.
#include "config/permission_catalogue.h"

#include <algorithm>

namespace penrill::config {

const PermissionManifest* find_manifest(std::string_view key) {
    const auto manifests = permission_catalogue();
    const auto it = std::ranges::lower_bound(manifests, key, {}, &PermissionManifest::key);
    // The search stops at the first key not less than the one sought, which on a miss is a larger
    // key or the end. The end test must come first, as the end cannot be dereferenced.
    return it != manifests.end() && it->key == key ? &*it : nullptr;
}

const Permission* find_permission(const PermissionManifest& manifest, std::string_view identifier) {
    const auto it = std::ranges::lower_bound(manifest.permissions, identifier, {}, &Permission::identifier);
    return it != manifest.permissions.end() && it->identifier == identifier ? &*it : nullptr;
}

const PermissionSet* find_permission_set(const PermissionManifest& manifest, std::string_view identifier) {
    // The default set is kept apart from the other sets, so it is answered before the search; the
    // result is null when the manifest has none.
    if (identifier == kDefaultSetId) return manifest.default_set;
    // Compares set by set, so this lookup does not depend on their order.
    const auto it = std::ranges::find(manifest.permission_sets, identifier, &PermissionSet::identifier);
    return it != manifest.permission_sets.end() ? &*it : nullptr;
}

std::string_view facility_name(const PermissionManifest& manifest) {
    constexpr std::string_view core_prefix = "core:";
    if (manifest.key == kAppManifestKey) return {};
    // The prefix includes the colon, so the plain key "core" is returned whole, as "dialog" is.
    if (manifest.key.starts_with(core_prefix)) return manifest.key.substr(core_prefix.size());
    return manifest.key;
}

}  // namespace penrill::config
