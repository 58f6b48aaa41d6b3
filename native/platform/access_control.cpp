// Admission of page calls: the command must exist, match no deny grant and
// match an allow grant for the calling page.
#include "platform/access_control.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace penrill::shell {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kOpenerFacility = "opener";

bool any_match(const std::vector<std::string>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [&](const std::string& p) { return glob_match(p, label); });
}

bool grant_matches(const Grant& grant, const CallOrigin& origin) {
    // A grant names one context; a page from the other one gets nothing from it.
    if (grant.local != origin.local) return false;
    return any_match(grant.window_patterns, origin.window_label) ||
           any_match(grant.webview_patterns, origin.webview_label);
}

bool table_matches(const GrantTable& table, std::string_view key, const CallOrigin& origin) {
    const auto it = table.find(key);
    if (it == table.end()) return false;
    return std::ranges::any_of(it->second, [&](const Grant& g) { return grant_matches(g, origin); });
}

bool url_entry_matches(const nlohmann::json& entry, std::string_view url) {
    if (!entry.is_object()) return false;
    const auto it = entry.find("url");
    return it != entry.end() && it->is_string() && glob_match(it->get_ref<const std::string&>(), url);
}

bool is_control_or_space(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
}

// Code points beyond ASCII that are controls (C1) or whitespace.
bool is_wide_control_or_space(gunichar c) {
    return (c >= 0x80 && c <= 0x9f) || g_unichar_isspace(c) || g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR ||
           c == 0x2028 || c == 0x2029;
}

// An address holding a control character or whitespace (ASCII or Unicode)
// could split into two when handed to the system.
bool has_control_or_space(std::string_view text) {
    if (std::ranges::any_of(text, is_control_or_space)) return true;
    // Bytes that are not UTF-8 are not a usable address either.
    const char* end = text.data() + text.size();
    for (const char* at = text.data(); at < end; at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char_validated(at, end - at);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || is_wide_control_or_space(c)) return true;
    }
    return false;
}

std::string not_found(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
    // Greedy match that backs up to the last "*": linear in practice, and
    // byte-wise, so any input is safe.
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos && !is_control_or_space(text[resume])) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

AccessControl::AccessControl(AccessTables tables) : tables_(std::move(tables)) {}

std::optional<std::string> AccessControl::check_call(std::string_view command, const CallOrigin& origin) const {
    if (command.starts_with(kPluginPrefix)) {
        const std::string_view rest = command.substr(kPluginPrefix.size());
        const std::size_t bar = rest.find('|');
        const std::string_view facility = rest.substr(0, bar);
        const auto known = tables_.facility_commands.find(facility);
        if (known == tables_.facility_commands.end()) return "plugin " + std::string(facility) + " not found";
        if (bar == std::string_view::npos || !known->second.contains(rest.substr(bar + 1))) return not_found(command);
    } else if (!tables_.app_commands.contains(command)) {
        return not_found(command);
    }

    if (table_matches(tables_.denied, command, origin) || !table_matches(tables_.allowed, command, origin)) {
        return "Command " + std::string(command) + " not allowed by ACL";
    }
    return std::nullopt;
}

std::optional<std::string> AccessControl::check_open_url(std::string_view url) const {
    const auto scope = tables_.global_scopes.find(kOpenerFacility);
    const bool allowed = !has_control_or_space(url) && scope != tables_.global_scopes.end() &&
                         std::ranges::none_of(scope->second.deny, [&](const auto& e) { return url_entry_matches(e, url); }) &&
                         std::ranges::any_of(scope->second.allow, [&](const auto& e) { return url_entry_matches(e, url); });
    if (allowed) return std::nullopt;
    return "Not allowed to open url " + std::string(url);
}

}  // namespace penrill::shell
