/*
 * Compares a table of shortcut texts with the modifiers and key they parse to, then checks that a
 * bad shortcut or an empty first argument makes menu building fail.
 */
#include "platform/menu.h"

#include <gtest/gtest.h>

using penrill::shell::parse_shortcut;
using penrill::shell::Shortcut;

TEST(Shortcut, ReadsTheShellNotation) {
    struct Case {
        const char* text;
        std::optional<Shortcut> expected;
    };
    // The flags stand for Cmd, Ctrl, Shift and one that no case sets. Letters come back in lower
    // case, named keys keep their spelling. In "Cmd++" the second plus is the key.
    const Case cases[] = {
        {"Cmd+Q", Shortcut{true, false, false, false, "q"}},
        {"Cmd+Shift+S", Shortcut{true, false, true, false, "s"}},
        {"Cmd+/", Shortcut{true, false, false, false, "/"}},
        {"Ctrl+Tab", Shortcut{false, true, false, false, "Tab"}},
        {"Ctrl+Shift+Tab", Shortcut{false, true, true, false, "Tab"}},
        {"Cmd++", Shortcut{true, false, false, false, "+"}},
        {"F11", Shortcut{false, false, false, false, "F11"}},
        {"Hyper+Q", std::nullopt},
        {"Cmd+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_shortcut(c.text), c.expected) << c.text;
}

TEST(Menu, RefusesItemsItCannotBuild) {
    EXPECT_FALSE(penrill::shell::new_menu_item("x", "X", true, "Hyper+X").ok());
    EXPECT_FALSE(penrill::shell::new_menu_item("", "X", true, "Cmd+X").ok());
    EXPECT_FALSE(penrill::shell::new_submenu("", true, {}).ok());
    EXPECT_TRUE(penrill::shell::new_menu_item("new", "New", true, "Cmd+N").ok());
}
