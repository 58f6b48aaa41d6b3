// The admission rules on small hand-made tables: glob matching, the order of
// the refusal texts, deny grants, origins and the opener's URL scope.
#include "platform/access_control.h"

#include <gtest/gtest.h>

namespace penrill::shell {
namespace {

// Grants made here hold for local pages only. Leaving out the web-view patterns gives a grant that
// admits by window label alone.
Grant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
    return Grant{.local = true, .window_patterns = std::move(windows), .webview_patterns = std::move(webviews)};
}

// The tables hold a command for each outcome: write_text_file is known but has no grant, close has
// both an allow and a deny grant, and the opener's open_url is known while its scope stays empty.
// Facility commands are listed under their bare names, but their grants are keyed by the full
// form, such as "plugin:window|show", so a new facility command needs an entry in both places to
// be admitted.
AccessTables sample_tables() {
    AccessTables t;
    t.app_commands = {"read_text_file", "write_text_file"};
    t.facility_commands["window"] = {"close", "set_title", "show"};
    t.facility_commands["opener"] = {"open_url"};
    t.allowed["read_text_file"] = {local_grant({"main"})};
    t.allowed["plugin:window|set_title"] = {local_grant({"main"})};
    t.allowed["plugin:window|show"] = {local_grant({"side*"}, {"panel-*"})};
    t.allowed["plugin:window|close"] = {local_grant({"main"})};
    t.denied["plugin:window|close"] = {local_grant({"main"})};
    return t;
}

// The caller that the "main" grants admit. Tests about command names use it so that a refusal
// comes from the command and not from the page.
constexpr CallOrigin kMain{.local = true, .window_label = "main", .webview_label = "main"};

// A pattern has to cover the whole text, and case counts. In "a*b*c" against "abcbc" the first
// star takes nothing and the second takes "cb"; a matcher that settled for the first "c" would
// fail here. "a*aab" likewise needs the star to give letters back until the last "aab" lines up. A
// control character written in the pattern itself still matches, as in "a*\nb".
TEST(GlobMatch, Cases) {
    struct Case {
        std::string_view pattern, text;
        bool match;
    };
    // Strings holding a NUL are given with an explicit length, since a string_view made from a
    // plain literal ends at the first NUL.
    const Case cases[] = {
        {"main", "main", true},
        {"main", "main2", false},
        {"main", "mai", false},
        {"main", "", false},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"*", "anything-at_all/?#", true},
        {"*", "anything at all", false},
        {"**", "x", true},
        {"*main", "xmain", true},
        {"*main", "mainx", false},
        {"https://*", "https://example.com/a?b#c", true},
        {"https://*", "https:/", false},
        {"https://*", "HTTPS://example.com", false},
        {"mailto:*", "mailto:", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"a*b*c", "abcbc", true},
        {"a*aab", "aaaaaaaaaaaaaaaaaaab", true},
        // "*" stops at control characters and spaces: an address never smuggles a second one.
        {"tel:*", std::string_view("tel:\0x", 6), false},
        {"http://*", "http://127.0.0.1:9/\nfile:///etc/passwd", false},
        {"https://*", "https://a b", false},
        {"https://*", "https://a\tb", false},
        {"https://*", "https://a\x7f", false},
        {"https://*", "https://a\x1b[0m", false},
        {"a*\nb", "axx\nb", true},
        {"https://*", "https://a%0Ab%20c", true},
        {"https://*", "https://\xc3\xa9t\xc3\xa9.example", true},
        {std::string_view("a\0b", 3), "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
    }
}

// The text depends on how far the name resolves: an unknown facility gives "plugin fs not found",
// an unknown command gives "Command ... not found", and a known command without a usable grant
// gives the ACL text. "plugin:window" has no "|", so it is answered as one whole command name and
// not as a facility.
TEST(AccessControlCheckCall, AnswersEachCallWithTheRightText) {
    const AccessControl acl(sample_tables());
    struct Case {
        std::string_view command;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"read_text_file", std::nullopt},
        {"plugin:window|set_title", std::nullopt},
        // Known to the program but not granted.
        {"write_text_file", "Command write_text_file not allowed by ACL"},
        // A deny grant outweighs an allow grant of the same key.
        {"plugin:window|close", "Command plugin:window|close not allowed by ACL"},
        {"print_document", "Command print_document not found"},
        {"", "Command  not found"},
        {"plugin:window|maximize", "Command plugin:window|maximize not found"},
        {"plugin:window|", "Command plugin:window| not found"},
        {"plugin:window", "Command plugin:window not found"},
        {"plugin:fs|read_file", "plugin fs not found"},
        {"plugin:|set_title", "plugin  not found"},
        // A shell command under its bare name is no command of the program.
        {"set_title", "Command set_title not found"},
        {"window|set_title", "Command window|set_title not found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(acl.check_call(c.command, kMain), c.answer) << c.command;
    }
}

// A local page is admitted when either label matches: "sidebar" passes through "side*" although
// its web view "x" matches nothing, and "panel-left" passes through "panel-*" although its window
// is "x". When the origin is not local, two matching labels do not help.
TEST(AccessControlCheckCall, MatchesTheCallingPage) {
    const AccessControl acl(sample_tables());
    struct Case {
        std::string_view command;
        CallOrigin origin;
        bool admitted;
    };
    const Case cases[] = {
        {"read_text_file", {true, "main", "main"}, true},
        {"read_text_file", {false, "main", "main"}, false},
        {"read_text_file", {true, "other", "main"}, false},
        {"read_text_file", {true, "main2", "main2"}, false},
        {"read_text_file", {true, "", ""}, false},
        // Window patterns are globs; a web-view pattern admits on its own.
        {"plugin:window|show", {true, "sidebar", "x"}, true},
        {"plugin:window|show", {true, "x", "panel-left"}, true},
        {"plugin:window|show", {true, "x", "x"}, false},
        {"plugin:window|show", {false, "sidebar", "panel-left"}, false},
    };
    for (const Case& c : cases) {
        const auto answer = acl.check_call(c.command, c.origin);
        EXPECT_EQ(!answer.has_value(), c.admitted) << c.command << " from " << c.origin.window_label;
        if (answer) {
            EXPECT_EQ(*answer, "Command " + std::string(c.command) + " not allowed by ACL");
        }
    }
}

// With no facility in the tables, "plugin:window|show" already fails at the facility name, so its
// text differs from that of the bare command.
TEST(AccessControlCheckCall, EmptyTablesAdmitNothing) {
    const AccessControl acl(AccessTables{});
    EXPECT_EQ(acl.check_call("read_text_file", kMain), "Command read_text_file not found");
    EXPECT_EQ(acl.check_call("plugin:window|show", kMain), "plugin window not found");
}

TEST(AccessControlCheckOpenUrl, FollowsTheOpenerScope) {
    AccessTables tables;
    tables.global_scopes["opener"].allow = {
        {{"url", "https://*"}}, {{"url", "mailto:*"}}, nlohmann::json("https://*"), {{"path", "*"}}};
    tables.global_scopes["opener"].deny = {{{"url", "https://blocked.example/*"}}};
    const AccessControl acl(std::move(tables));
    struct Case {
        std::string_view url;
        bool allowed;
    };
    // Spaces and controls outside ASCII refuse an address just as the ASCII ones do, while a
    // letter such as é and percent escapes such as "%20" pass.
    const Case cases[] = {
        {"https://example.com", true},
        {"mailto:someone@example.com", true},
        {"https://blocked.example/page", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
        {" https://example.com", false},
        {"https://example.com/\nfile:///etc/passwd", false},
        {"https://example.com/ x", false},
        {"https://example.com/\xc2\x85", false},          // NEXT LINE, a C1 control
        {"https://example.com/\xc2\xa0", false},          // no-break space
        {"https://example.com/\xe2\x80\xa8", false},      // line separator
        {"https://example.com/\xe3\x80\x80", false},      // ideographic space
        {"https://example.com/\xff", false},              // not UTF-8
        {"https://example.com/caf\xc3\xa9?q=a%20b", true},
    };
    for (const Case& c : cases) {
        const auto answer = acl.check_open_url(c.url);
        if (c.allowed) {
            EXPECT_EQ(answer, std::nullopt) << c.url;
        } else {
            EXPECT_EQ(answer, "Not allowed to open url " + std::string(c.url)) << c.url;
        }
    }
}

// The sample tables know open_url as a command but give the opener no scope. An absent scope means
// that nothing is allowed, even for plain https.
TEST(AccessControlCheckOpenUrl, NoScopeRefusesEveryUrl) {
    const AccessControl acl(sample_tables());
    EXPECT_EQ(acl.check_open_url("https://example.com"), "Not allowed to open url https://example.com");
}

}  // namespace
}  // namespace penrill::shell
