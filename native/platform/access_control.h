#pragma once
// The shell's admission check: which page calls run, and which addresses the
// opener may hand to the system.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace penrill::shell {

/// Where a page call comes from.
struct CallOrigin {
    bool local;  // the page is served from the embedded front end
    std::string_view window_label;
    std::string_view webview_label;
};

/// One grant of a command key: admitted for local pages of matching windows or web views.
struct Grant {
    bool local;
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;

    bool operator==(const Grant&) const = default;
};

/// Allow and deny entries of a scope, each one JSON value.
struct Scope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

/// Command key ("read_text_file", "plugin:window|set_title") to its grants.
using GrantTable = std::map<std::string, std::vector<Grant>, std::less<>>;

/// Everything the check reads; built once at start-up and never changed.
struct AccessTables {
    GrantTable allowed{};
    GrantTable denied{};
    /// Scope of each facility, by facility name.
    std::map<std::string, Scope, std::less<>> global_scopes{};
    /// Bare names of the program's own commands.
    std::set<std::string, std::less<>> app_commands{};
    /// Commands each shell facility knows, by facility name.
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> facility_commands{};
};

/// Whether `text` matches `pattern`, in which "*" stands for any run of bytes
/// other than ASCII control characters and spaces.
bool glob_match(std::string_view pattern, std::string_view text);

/// Decides page calls and URL openings against the resolved grants.
class AccessControl {
public:
    explicit AccessControl(AccessTables tables);

    /// nullopt when the call is admitted; otherwise the text the page's promise rejects with.
    std::optional<std::string> check_call(std::string_view command, const CallOrigin& origin) const;

    /// nullopt when `url` is inside the opener's scope and holds no control character or
    /// whitespace; otherwise "Not allowed to open url <url>".
    std::optional<std::string> check_open_url(std::string_view url) const;

    /// The tables the checks read.
    const AccessTables& tables() const { return tables_; }

private:
    AccessTables tables_;
};

}  // namespace penrill::shell
