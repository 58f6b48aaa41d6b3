// The permission catalogue's contents, the resolution of the window `main`'s
// capability into its grants, and the admission check built from them.
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/permission_catalogue.h"
#include "config/window_grants.h"

namespace penrill::config {
namespace {

// Turns a command name into the spelling used in permission identifiers: "set_focus" becomes
// "set-focus".
std::string dashed(std::string_view command) {
    std::string s(command);
    std::ranges::replace(s, '_', '-');
    return s;
}

// Throws where find_manifest() returns null, so a mistyped key ends the test with a message and
// callers can use the reference without a check.
const PermissionManifest& manifest(std::string_view key) {
    const PermissionManifest* m = find_manifest(key);
    if (m == nullptr) throw std::logic_error("no manifest " + std::string(key));
    return *m;
}

// Leaves out the grants and keeps the command keys, for tests that care only about which commands
// are covered.
std::set<std::string> keys_of(const shell::GrantTable& table) {
    std::set<std::string> keys;
    for (const auto& [key, grants] : table) keys.insert(key);
    return keys;
}

// Resolves a capability made for the test: a local one for the window main that holds just the
// given references. A reference that cannot be resolved comes out as the std::logic_error of
// resolve_capability().
WindowGrants resolve_only(std::vector<std::string_view> permissions) {
    static constexpr std::string_view windows[] = {"main"};
    const Capability capability{.windows = windows, .webviews = {}, .local = true, .permissions = permissions};
    return resolve_capability(capability);
}

TEST(PermissionCatalogue, HoldsTheThirteenManifestsInKeyOrder) {
    std::vector<std::string_view> keys;
    for (const PermissionManifest& m : permission_catalogue()) keys.push_back(m.key);
    const std::vector<std::string_view> expected = {
        "__app-acl__", "core", "core:app", "core:event", "core:image", "core:menu", "core:path",
        "core:resources", "core:tray", "core:webview", "core:window", "dialog", "opener"};
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(std::ranges::is_sorted(keys));
    // Both misses make the binary search stop at a real manifest, "core:image" for the first and
    // "__app-acl__" for the second, so they show that the key found is compared with the one
    // sought.
    EXPECT_EQ(find_manifest("core:fs"), nullptr);
    EXPECT_EQ(find_manifest(""), nullptr);
}

TEST(PermissionCatalogue, CountsPerManifest) {
    struct Row {
        std::string_view key;
        std::size_t commands, allow, deny, defaults;
    };
    // The program's own manifest has no row: it has no default set, and its one permission begins
    // with neither prefix.
    const Row rows[] = {
        {"core", 0, 0, 0, 9},
        {"core:app", 16, 16, 16, 8},
        {"core:event", 4, 4, 4, 4},
        {"core:image", 5, 5, 5, 5},
        {"core:menu", 22, 22, 22, 22},
        {"core:path", 8, 8, 8, 8},
        {"core:resources", 1, 1, 1, 1},
        {"core:tray", 12, 12, 12, 12},
        {"core:webview", 18, 18, 18, 4},
        {"core:window", 79, 79, 79, 28},
        {"dialog", 3, 5, 5, 3},
        {"opener", 3, 4, 3, 3},
    };
    std::size_t commands = 0, permissions = 0, allow_total = 0, deny_total = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const PermissionManifest& m = manifest(row.key);
        const auto allow = std::ranges::count_if(m.permissions, [](const Permission& p) { return p.identifier.starts_with("allow-"); });
        const auto deny = std::ranges::count_if(m.permissions, [](const Permission& p) { return p.identifier.starts_with("deny-"); });
        EXPECT_EQ(m.commands.size(), row.commands);
        EXPECT_EQ(static_cast<std::size_t>(allow), row.allow);
        EXPECT_EQ(static_cast<std::size_t>(deny), row.deny);
        // Since the two prefixes exclude each other, an equal total means that no permission here
        // is named in another way.
        EXPECT_EQ(m.permissions.size(), row.allow + row.deny);
        ASSERT_NE(m.default_set, nullptr);
        EXPECT_EQ(m.default_set->permissions.size(), row.defaults);
        commands += m.commands.size();
        permissions += m.permissions.size();
        allow_total += row.allow;
        deny_total += row.deny;
    }
    // The 171 commands have an allow and a deny permission each. The dialog's ask and confirm add
    // two to both sides, and the opener's allow-default-urls adds one to the allow side alone: 171
    // + 3 = 174 and 171 + 2 = 173, together 347.
    EXPECT_EQ(commands, 171u);
    EXPECT_EQ(permissions, 347u);
    EXPECT_EQ(allow_total, 174u);
    EXPECT_EQ(deny_total, 173u);
}

TEST(PermissionCatalogue, ProgramManifestHoldsOnlyCorvelFiles) {
    const PermissionManifest& own = manifest(kAppManifestKey);
    // With no default set, the reference "__app-acl__:default" leads nowhere, as the test of
    // unknown references expects.
    EXPECT_EQ(own.default_set, nullptr);
    EXPECT_TRUE(own.permission_sets.empty());
    EXPECT_TRUE(own.global_scope_schema.empty());
    ASSERT_EQ(own.permissions.size(), 1u);
    const Permission& files = own.permissions[0];
    EXPECT_EQ(files.identifier, "corvel-files");
    // Copied into a vector because std::span has no equality operator; the comparison covers the
    // order too.
    const std::vector<std::string_view> commands(files.commands_allowed.begin(), files.commands_allowed.end());
    const std::vector<std::string_view> expected = {
        "read_text_file", "write_text_file", "read_image_data_url", "list_markdown_files",
        "create_markdown_file", "delete_markdown_file", "read_session_record", "write_session_record",
        "list_printers", "print_document"};
    EXPECT_EQ(commands, expected);
    EXPECT_TRUE(files.commands_denied.empty());
    EXPECT_FALSE(files.has_scope);
    // The empty name stands for commands that are called without a plugin prefix, such as
    // "read_text_file".
    EXPECT_EQ(facility_name(own), "");
}

TEST(PermissionCatalogue, ManifestsAreWellFormed) {
    for (const PermissionManifest& m : permission_catalogue()) {
        SCOPED_TRACE(m.key);
        EXPECT_TRUE(m.permission_sets.empty());
        EXPECT_TRUE(m.global_scope_schema.empty());
        // The binary search in find_permission() relies on this order; the next check adds that no
        // identifier occurs twice, so that each has one answer.
        EXPECT_TRUE(std::ranges::is_sorted(m.permissions, {}, &Permission::identifier));
        EXPECT_EQ(std::ranges::adjacent_find(m.permissions, {}, &Permission::identifier), m.permissions.end());
        std::set<std::string_view> known(m.commands.begin(), m.commands.end());
        // The set drops repeated names, so equal sizes mean that no command is listed twice.
        EXPECT_EQ(known.size(), m.commands.size());
        for (const Permission& p : m.permissions) {
            SCOPED_TRACE(p.identifier);
            // In a reference such as "core:window:allow-show" the last colon parts the manifest
            // key from the identifier, so the identifier itself must not contain one.
            EXPECT_EQ(p.identifier.find(':'), std::string_view::npos);
            // Compares addresses: the search must return this very element, not one that merely
            // looks the same.
            EXPECT_EQ(find_permission(m, p.identifier), &p);
            EXPECT_TRUE(p.description.empty());
            EXPECT_EQ(p.version, 0u);
            EXPECT_TRUE(p.platforms.empty());
            // A command missing from the manifest's own list would be granted or denied without
            // being known as a command.
            for (auto c : p.commands_allowed) EXPECT_TRUE(known.contains(c)) << c;
            for (auto c : p.commands_denied) EXPECT_TRUE(known.contains(c)) << c;
        }
        if (m.default_set != nullptr) {
            EXPECT_EQ(m.default_set->identifier, "default");
            EXPECT_EQ(m.default_set->description, "");
            EXPECT_EQ(find_permission_set(m, "default"), m.default_set);
            for (std::string_view member : m.default_set->permissions) {
                // Keeps what follows the last colon, so "core:path:default" gives "default".
                // Without a colon rfind() returns npos, and adding 1 wraps around to 0, which
                // keeps the bare name whole.
                const std::string_view id = member.substr(member.rfind(':') + 1);
                EXPECT_FALSE(id.starts_with("deny-")) << member;
            }
        }
        // Checks the misses in each manifest, among them "core", which has no permissions at all,
        // so that the search runs over an empty range.
        EXPECT_EQ(find_permission(m, "allow-nothing-at-all"), nullptr);
        EXPECT_EQ(find_permission_set(m, "other"), nullptr);
    }
}

TEST(PermissionCatalogue, EveryCommandHasItsPairAndOnlyFiveBreakTheRule) {
    std::size_t following = 0;
    std::vector<std::string> exceptions;
    for (const PermissionManifest& m : permission_catalogue()) {
        // The program's single permission covers ten commands at once and does not follow the
        // naming rule.
        if (m.key == kAppManifestKey) continue;
        for (std::string_view c : m.commands) {
            SCOPED_TRACE(std::string(m.key) + " " + std::string(c));
            // For "set_focus" this looks for "allow-set-focus", and the next line for
            // "deny-set-focus".
            const Permission* allow = find_permission(m, "allow-" + dashed(c));
            const Permission* deny = find_permission(m, "deny-" + dashed(c));
            ASSERT_NE(allow, nullptr);
            ASSERT_NE(deny, nullptr);
        }
        for (const Permission& p : m.permissions) {
            const bool is_allow = p.identifier.starts_with("allow-");
            // The prefix decides which list must hold the command; the list of the opposite effect
            // must then be empty.
            const auto& commands = is_allow ? p.commands_allowed : p.commands_denied;
            const auto& other = is_allow ? p.commands_denied : p.commands_allowed;
            // 6 and 5 are the lengths of "allow-" and "deny-".
            const std::string_view rest = p.identifier.substr(is_allow ? 6 : 5);
            // A permission follows the rule when it has exactly one command, no scope, and a name
            // made from that command. "allow-ask" fails because its command is "message",
            // "allow-default-urls" because it has a scope and no command.
            if (commands.size() == 1 && other.empty() && !p.has_scope && dashed(commands[0]) == rest) {
                ++following;
            } else {
                exceptions.push_back(std::string(m.key) + ":" + std::string(p.identifier));
            }
        }
    }
    // 342 that follow the rule and the 5 exceptions make up the 347 permissions outside the
    // program's own manifest.
    EXPECT_EQ(following, 342u);
    std::ranges::sort(exceptions);
    const std::vector<std::string> expected = {"dialog:allow-ask", "dialog:allow-confirm", "dialog:deny-ask",
                                               "dialog:deny-confirm", "opener:allow-default-urls"};
    EXPECT_EQ(exceptions, expected);
}

TEST(PermissionCatalogue, TheFiveExceptions) {
    const PermissionManifest& dialog = manifest("dialog");
    // Asking and confirming are forms of the message command, so allowing either one allows
    // "message" as a whole; the deny permissions below withdraw it in the same way.
    for (std::string_view id : {"allow-ask", "allow-confirm"}) {
        const Permission* p = find_permission(dialog, id);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->commands_allowed.size(), 1u);
        EXPECT_EQ(p->commands_allowed[0], "message");
        EXPECT_TRUE(p->commands_denied.empty());
    }
    for (std::string_view id : {"deny-ask", "deny-confirm"}) {
        const Permission* p = find_permission(dialog, id);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->commands_denied.size(), 1u);
        EXPECT_EQ(p->commands_denied[0], "message");
        EXPECT_TRUE(p->commands_allowed.empty());
    }
    // Neither name is a command of its own, which is why a call to "plugin:dialog|ask" is answered
    // with "not found" further down.
    EXPECT_EQ(std::ranges::count(dialog.commands, "ask"), 0);
    EXPECT_EQ(std::ranges::count(dialog.commands, "confirm"), 0);

    const PermissionManifest& opener = manifest("opener");
    const Permission* urls = find_permission(opener, "allow-default-urls");
    ASSERT_NE(urls, nullptr);
    // This permission allows no command by itself; it only adds URL patterns to the scope of the
    // opener.
    EXPECT_TRUE(urls->commands_allowed.empty());
    EXPECT_TRUE(urls->commands_denied.empty());
    EXPECT_TRUE(urls->has_scope);
    std::vector<nlohmann::json> entries;
    // Compared as parsed values, so spacing in the stored text makes no difference.
    for (auto e : urls->scope_allow) entries.push_back(nlohmann::json::parse(e));
    const std::vector<nlohmann::json> expected = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(urls->scope_deny.empty());
    // The missing counterpart explains why the opener has four allow permissions but only three
    // deny permissions.
    EXPECT_EQ(find_permission(opener, "deny-default-urls"), nullptr);
}

TEST(PermissionCatalogue, DefaultSetsInStoredOrder) {
    // Copies the list as it is stored, so the comparisons below also fix its order, which is not
    // alphabetical: the dialog's set has save before open.
    const auto members = [](std::string_view key) {
        const auto& set = manifest(key).default_set->permissions;
        return std::vector<std::string_view>(set.begin(), set.end());
    };
    EXPECT_EQ(members("core"), (std::vector<std::string_view>{
                                   "core:path:default", "core:event:default", "core:window:default",
                                   "core:webview:default", "core:app:default", "core:image:default",
                                   "core:resources:default", "core:menu:default", "core:tray:default"}));
    EXPECT_EQ(members("dialog"), (std::vector<std::string_view>{"allow-message", "allow-save", "allow-open"}));
    EXPECT_EQ(members("opener"),
              (std::vector<std::string_view>{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
    EXPECT_EQ(members("core:webview"),
              (std::vector<std::string_view>{"allow-get-all-webviews", "allow-webview-position",
                                             "allow-webview-size", "allow-internal-toggle-devtools"}));
    const auto app = members("core:app");
    // Asserted, because the checks below index up to 7.
    ASSERT_EQ(app.size(), 8u);
    EXPECT_EQ(app[0], "allow-version");
    EXPECT_EQ(app[1], "allow-name");
    // The shell-version command's allow permission, named by the rule after its command.
    EXPECT_EQ(app[2], "allow-" + dashed(manifest("core:app").commands.back()));
    EXPECT_EQ(app[7], "allow-supports-multiple-windows");
    // "core" offers no permissions itself; its default set only points to the default sets of nine
    // other manifests.
    EXPECT_TRUE(manifest("core").permissions.empty());
}

TEST(PermissionCatalogue, ChosenWindowCommandsAreInNoDefaultSet) {
    std::set<std::string> defaults;
    for (const PermissionManifest& m : permission_catalogue()) {
        if (m.default_set == nullptr) continue;
        // The manifest's key makes bare members distinct, so "allow-show" of core:window would be
        // "core:window:allow-show". The members of "core" are already qualified and get a second
        // "core:" in front, which matches none of the names looked up below.
        for (std::string_view member : m.default_set->permissions) defaults.insert(std::string(m.key) + ":" + std::string(member));
    }
    for (std::string_view id : {"core:window:allow-show", "core:window:allow-set-focus", "core:window:allow-set-title",
                                "core:window:allow-set-background-color", "core:window:allow-destroy",
                                "core:webview:allow-set-webview-background-color", "opener:allow-open-path"}) {
        EXPECT_FALSE(defaults.contains(std::string(id))) << id;
    }
    // A name that is in a default set is found in this form, so the absences above do not come
    // from the way the names are put together.
    EXPECT_TRUE(defaults.contains("core:window:allow-internal-toggle-maximize"));
}

TEST(CapabilityResolution, DefaultSetsExpandToTheirCommands) {
    const WindowGrants core = resolve_only({"core:default"});
    // The nine default sets add up to 92 commands: path 8, event 4, window 28, webview 4, app 8,
    // image 5, resources 1, menu 22 and tray 12.
    EXPECT_EQ(core.allowed.size(), 92u);
    EXPECT_TRUE(core.denied.empty());
    EXPECT_TRUE(core.global_scopes.empty());

    EXPECT_EQ(keys_of(resolve_only({"dialog:allow-ask"}).allowed), (std::set<std::string>{"plugin:dialog|message"}));
    EXPECT_EQ(keys_of(resolve_only({"dialog:deny-confirm"}).denied), (std::set<std::string>{"plugin:dialog|message"}));
    EXPECT_EQ(keys_of(resolve_only({"dialog:default"}).allowed),
              (std::set<std::string>{"plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save"}));

    const WindowGrants opener = resolve_only({"opener:default"});
    // The default set has three members but yields two commands; the third, "allow-default-urls",
    // contributes only the four URL patterns checked below.
    EXPECT_EQ(keys_of(opener.allowed),
              (std::set<std::string>{"plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"}));
    ASSERT_EQ(opener.global_scopes.count("opener"), 1u);
    EXPECT_EQ(opener.global_scopes.at("opener").allow.size(), 4u);

    // One bare identifier, three facilities, three different commands.
    EXPECT_EQ(keys_of(resolve_only({"core:image:allow-new", "core:menu:allow-new", "core:tray:allow-new"}).allowed),
              (std::set<std::string>{"plugin:image|new", "plugin:menu|new", "plugin:tray|new"}));

    // A permission named twice still yields one grant.
    const WindowGrants twice = resolve_only({"dialog:allow-ask", "dialog:allow-confirm", "dialog:allow-message"});
    // The three permissions all name "message", so they share one key, and the repeated grant is
    // kept once.
    ASSERT_EQ(twice.allowed.size(), 1u);
    EXPECT_EQ(twice.allowed.begin()->second.size(), 1u);
}

TEST(CapabilityResolution, UnknownReferencesAreRefused) {
    // Covers unknown manifests, unknown permissions and sets of known manifests, a permission
    // named without its manifest, and the default set that the program's manifest lacks. One bad
    // reference makes the whole resolution throw instead of being left out.
    for (std::string_view ref : {"nosuch", "core:nosuch", "nosuch:default", "core:window:allow-nosuch",
                                 "core:window:other-set", "allow-show", "__app-acl__:default", ""}) {
        EXPECT_THROW(resolve_only({ref}), std::logic_error) << ref;
    }
}

TEST(MainWindowGrants, HoldOneLocalGrantForMainPerCommand) {
    const WindowGrants grants = main_window_grants();
    // 92 from the core default set, 10 of the program's own, 3 of the dialog, 2 of the opener, and
    // 6 window and webview commands that are in no default set.
    EXPECT_EQ(grants.allowed.size(), 113u);
    EXPECT_TRUE(grants.denied.empty());
    // The grant is tied to the window label alone; the list of webview patterns stays empty.
    const shell::Grant expected{.local = true, .window_patterns = {"main"}, .webview_patterns = {}};
    for (const auto& [key, list] : grants.allowed) {
        // Asserted, because the next line reads the first grant. A command reached through several
        // permissions must still have just one.
        ASSERT_EQ(list.size(), 1u) << key;
        EXPECT_EQ(list[0], expected) << key;
    }

    std::map<std::string, std::size_t> per_facility;
    for (const auto& [key, list] : grants.allowed) {
        // The program's own commands have no prefix and would confuse the cutting below, so they
        // are counted apart.
        if (!key.starts_with("plugin:")) {
            ++per_facility["own"];
            continue;
        }
        // 7 is the length of "plugin:". In "plugin:window|show" the bar is at position 13, and 13
        // - 7 = 6 characters give "window".
        ++per_facility[key.substr(7, key.find('|') - 7)];
    }
    // The window's 33 are the 28 of its default set and show, set_focus, set_title,
    // set_background_color and destroy; the webview's 5 are its default 4 and
    // set_webview_background_color.
    const std::map<std::string, std::size_t> counts = {
        {"own", 10}, {"app", 8},       {"dialog", 3}, {"event", 4},    {"image", 5},   {"menu", 22},
        {"opener", 2}, {"path", 8},    {"resources", 1}, {"tray", 12}, {"webview", 5}, {"window", 33}};
    EXPECT_EQ(per_facility, counts);

    for (std::string_view key : {"read_text_file", "write_text_file", "read_image_data_url", "list_markdown_files",
                                 "create_markdown_file", "delete_markdown_file", "list_printers", "print_document",
                                 "plugin:window|show", "plugin:window|set_focus", "plugin:window|set_title",
                                 "plugin:window|set_background_color", "plugin:window|destroy",
                                 "plugin:webview|set_webview_background_color", "plugin:window|title",
                                 "plugin:window|internal_toggle_maximize", "plugin:resources|close",
                                 "plugin:app|version", "plugin:event|listen", "plugin:event|unlisten"}) {
        EXPECT_TRUE(grants.allowed.contains(key)) << key;
    }

    // Only the opener brings a scope; for the other facilities there must be no entry, not even an
    // empty one.
    ASSERT_EQ(grants.global_scopes.size(), 1u);
    const shell::Scope& opener = grants.global_scopes.at("opener");
    const std::vector<nlohmann::json> urls = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    EXPECT_EQ(opener.allow, urls);
    EXPECT_TRUE(opener.deny.empty());
}

// The one origin the grants are meant for: a local page in the window main.
const shell::CallOrigin kMain{.local = true, .window_label = "main", .webview_label = "main"};

TEST(MainWindowAdmission, AdmitsTheGrantsAndRefusesTheRest) {
    const shell::AccessControl acl = build_access_control();
    struct Case {
        std::string_view command;
        // nullopt means that the call is admitted; otherwise this is the exact text of the
        // refusal.
        std::optional<std::string> answer;
    };
    // Refusals come in three forms. A known command without a grant is "not allowed by ACL", an
    // unknown command is "not found", and an unknown facility is reported as a missing plugin.
    // "core" and "__app-acl__" are manifest keys but cannot be called as plugins, so the program's
    // commands are reachable by bare name only. In the last row there is no bar, and the whole
    // rest is taken as the plugin's name.
    const Case cases[] = {
        {"read_text_file", std::nullopt},
        {"print_document", std::nullopt},
        {"list_printers", std::nullopt},
        {"plugin:window|set_title", std::nullopt},
        {"plugin:window|destroy", std::nullopt},
        {"plugin:dialog|message", std::nullopt},
        {"plugin:dialog|open", std::nullopt},
        {"plugin:opener|open_url", std::nullopt},
        {"plugin:webview|set_webview_background_color", std::nullopt},
        {"plugin:window|close", "Command plugin:window|close not allowed by ACL"},
        {"plugin:window|set_size", "Command plugin:window|set_size not allowed by ACL"},
        {"plugin:window|minimize", "Command plugin:window|minimize not allowed by ACL"},
        {"plugin:window|hide", "Command plugin:window|hide not allowed by ACL"},
        {"plugin:window|set_icon", "Command plugin:window|set_icon not allowed by ACL"},
        {"plugin:webview|clear_all_browsing_data", "Command plugin:webview|clear_all_browsing_data not allowed by ACL"},
        {"plugin:app|exit", "Command plugin:app|exit not allowed by ACL"},
        {"plugin:opener|open_path", "Command plugin:opener|open_path not allowed by ACL"},
        {"plugin:dialog|ask", "Command plugin:dialog|ask not found"},
        {"plugin:dialog|confirm", "Command plugin:dialog|confirm not found"},
        {"plugin:window|frobnicate", "Command plugin:window|frobnicate not found"},
        {"rename_markdown_file", "Command rename_markdown_file not found"},
        {"plugin:fs|read_file", "plugin fs not found"},
        {"plugin:core|default", "plugin core not found"},
        {"plugin:__app-acl__|read_text_file", "plugin __app-acl__ not found"},
        {"plugin:read_text_file", "plugin read_text_file not found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(acl.check_call(c.command, kMain), c.answer) << c.command;
    }
}

TEST(MainWindowAdmission, EveryGrantNeedsALocalPageOfMain) {
    const shell::AccessControl acl = build_access_control();
    // Each origin fails in one respect: a page that is not local, another window although its
    // webview is labelled main, and a label that merely begins with main, which shows that the
    // pattern has to match the whole label.
    const shell::CallOrigin others[] = {
        {.local = false, .window_label = "main", .webview_label = "main"},
        {.local = true, .window_label = "other", .webview_label = "main"},
        {.local = true, .window_label = "mainx", .webview_label = "mainx"},
    };
    std::size_t admitted = 0;
    for (const auto& [key, grants] : acl.tables().allowed) {
        // check_call() returns no value when it admits a call, so the negation adds 1 for each
        // admitted command.
        admitted += !acl.check_call(key, kMain).has_value();
        for (const shell::CallOrigin& origin : others) {
            // The text is the one for a command without a grant, so the answer does not reveal
            // that the main window may call it.
            EXPECT_EQ(acl.check_call(key, origin), "Command " + key + " not allowed by ACL")
                << key << " from " << origin.window_label;
        }
    }
    // Every command in the table was admitted for the main window, so the refusals above are due
    // to the origin alone.
    EXPECT_EQ(admitted, 113u);
}

TEST(MainWindowAdmission, OpenerScope) {
    const shell::AccessControl acl = build_access_control();
    for (std::string_view url : {"https://example.com/", "http://example.com", "mailto:someone@example.com", "tel:+1555"}) {
        EXPECT_EQ(acl.check_open_url(url), std::nullopt) << url;
    }
    for (std::string_view url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "https:/x", ""}) {
        // The refusal repeats the URL exactly as it was given.
        EXPECT_EQ(acl.check_open_url(url), "Not allowed to open url " + std::string(url)) << url;
    }
}

}  // namespace
}  // namespace penrill::config
