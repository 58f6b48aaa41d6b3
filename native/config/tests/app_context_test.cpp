/*
 * Checks the product data, main window, icon, access control and assets of the built context, and
 * the parsing of version texts. The first test builds its context from the real embedded table, so
 * its last check also finds and unpacks a file of the built front end. The second runs a list of
 * texts through parse_semver and compares the parts.
 */
#include "config/app_context.h"

#include <gtest/gtest.h>

#include "config/embedded_assets.h"
#include "platform/access_control.h"

using namespace penrill;

TEST(AppContext, HoldsTheProductIdentityAndMainWindow) {
    auto context = config::build_app_context(config::embedded_asset_table());
    EXPECT_EQ(context.config.productName, "Penrill");
    EXPECT_EQ(context.config.version, "0.1.0");
    EXPECT_EQ(context.config.identifier, "app.corvel.desktop");
    EXPECT_FALSE(context.config.csp.has_value());
    // Asserted, because the next line indexes the list.
    ASSERT_EQ(context.config.windows.size(), 1u);
    const auto& w = context.config.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Penrill");
    EXPECT_EQ(w.width, 1100);
    EXPECT_EQ(w.height, 760);
    EXPECT_EQ(w.minWidth, 760);
    EXPECT_EQ(w.minHeight, 520);
    EXPECT_TRUE(w.center);
    EXPECT_FALSE(w.visible);
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(w.backgroundColor, (shell::Rgba{228, 234, 230, 255}));
    EXPECT_EQ(context.package.version.major, 0u);
    EXPECT_EQ(context.package.version.minor, 1u);
    EXPECT_EQ(context.package.version.patch, 0u);
    EXPECT_TRUE(context.package.version.pre.empty());
    EXPECT_TRUE(context.package.version.build.empty());
    EXPECT_EQ(context.package.description, "Penrill, a markdown editor");
    EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
    ASSERT_TRUE(context.access);
    // Asserted, because the next check dereferences it.
    ASSERT_TRUE(context.assets);
    EXPECT_TRUE(context.assets->get("/index.html").has_value());
}

TEST(AppContext, ReadsSemanticVersions) {
    struct Case {
        const char* text;
        bool ok;
        std::uint64_t major, minor, patch;
        const char* pre;
        const char* build;
    };
    // The refused rows break one rule each: a missing patch number, a leading zero, a letter in
    // place of a number, and a hyphen with nothing behind it.
    const Case cases[] = {
        {"0.1.0", true, 0, 1, 0, "", ""},
        {"10.20.30", true, 10, 20, 30, "", ""},
        {"1.2.3-beta.1+sha", true, 1, 2, 3, "beta.1", "sha"},
        {"1.2", false, 0, 0, 0, "", ""},
        {"01.2.3", false, 0, 0, 0, "", ""},
        {"1.2.x", false, 0, 0, 0, "", ""},
        {"1.2.3-", false, 0, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        auto v = config::parse_semver(c.text);
        ASSERT_EQ(v.has_value(), c.ok) << c.text;
        // A refused text leaves no value to look into; the numbers in its row are fillers.
        if (!c.ok) continue;
        EXPECT_EQ(v->major, c.major);
        EXPECT_EQ(v->minor, c.minor);
        EXPECT_EQ(v->patch, c.patch);
        EXPECT_EQ(v->pre, c.pre);
        EXPECT_EQ(v->build, c.build);
    }
}
