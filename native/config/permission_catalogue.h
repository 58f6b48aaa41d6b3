#pragma once
// The permission manifests the page's grants are resolved against: the
// program's own manifest and the shell's twelve, as constant tables.
#include <cstdint>
#include <span>
#include <string_view>

namespace penrill::config {

/// Key of the program's own manifest in the catalogue.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

/// Identifier under which a manifest's default set is named.
inline constexpr std::string_view kDefaultSetId = "default";

/// One permission: the commands it allows or denies and an optional scope.
struct Permission {
    std::string_view identifier{};
    std::span<const std::string_view> commands_allowed{};
    std::span<const std::string_view> commands_denied{};
    /// Allow and deny entries of the scope, each one JSON text.
    std::span<const std::string_view> scope_allow{};
    std::span<const std::string_view> scope_deny{};
    /// Whether the permission carries a scope at all (the lists may be empty).
    bool has_scope = false;
    /// Version; 0 when absent.
    std::uint32_t version = 0;
    /// Description; empty when absent.
    std::string_view description{};
    /// Target platforms; empty when absent.
    std::span<const std::string_view> platforms{};
};

/// A named, ordered list of permission references.
struct PermissionSet {
    std::string_view identifier{};
    std::string_view description{};
    /// Bare identifiers of the same manifest, or qualified ones of another.
    std::span<const std::string_view> permissions{};
};

/// The permissions one facility offers.
struct PermissionManifest {
    std::string_view key{};
    /// The default set, or null when the manifest has none.
    const PermissionSet* default_set = nullptr;
    /// Ordered by byte order of the identifier.
    std::span<const Permission> permissions{};
    /// Sets other than the default set.
    std::span<const PermissionSet> permission_sets{};
    /// JSON text of the global scope schema; empty when absent.
    std::string_view global_scope_schema{};
    /// Every command the facility knows, whether or not a permission names it.
    std::span<const std::string_view> commands{};
};

/// Every manifest, ordered by byte order of the key.
std::span<const PermissionManifest> permission_catalogue();

/// The manifest under `key`, or null.
const PermissionManifest* find_manifest(std::string_view key);

/// The permission `identifier` of `manifest`, or null.
const Permission* find_permission(const PermissionManifest& manifest, std::string_view identifier);

/// The set `identifier` of `manifest` ("default" names the default set), or null.
const PermissionSet* find_permission_set(const PermissionManifest& manifest, std::string_view identifier);

/// The facility name a manifest's commands are called under ("core:window" → "window");
/// empty for the program's own manifest, whose commands are called by bare name.
std::string_view facility_name(const PermissionManifest& manifest);

}  // namespace penrill::config
