/*
 * Checks menu_key_script against a second copy of its table, with the flags written as script
 * text. A changed row or script format therefore has to be changed here too.
 */
#include "app/app_menu.h"

#include <gtest/gtest.h>

using penrill::app::menu_key_script;

TEST(MenuKeyScript, ReplaysEachItemAsItsKeystroke) {
    struct Case {
        const char* id;
        const char* key;
        const char* meta;
        const char* ctrl;
        const char* shift;
    };
    const Case cases[] = {
        {"new", "n", "true", "false", "false"},          {"open", "o", "true", "false", "false"},
        {"save", "s", "true", "false", "false"},         {"save-as", "s", "true", "false", "true"},
        {"print", "p", "true", "false", "false"},        {"close-tab", "w", "true", "false", "false"},
        {"toggle-mode", "/", "true", "false", "false"},  {"cycle-theme", "d", "true", "false", "true"},
        {"next-tab", "Tab", "false", "true", "false"},   {"previous-tab", "Tab", "false", "true", "true"},
    };
    for (const auto& c : cases) {
        std::string expected = std::string("window.dispatchEvent(new KeyboardEvent('keydown',{key:'") + c.key +
                               "',metaKey:" + c.meta + ",ctrlKey:" + c.ctrl + ",shiftKey:" + c.shift +
                               ",bubbles:true,cancelable:true}))";
        // Comparing the whole string also pins the order and spacing of the event's fields; the id
        // names the failing row.
        EXPECT_EQ(menu_key_script(c.id), expected) << c.id;
    }
}

TEST(MenuKeyScript, IgnoresIdsOutsideTheTable) {
    // Near misses show that the match is exact: other case, a trailing space, an extra letter.
    // "quit" belongs to handle_menu_event.
    for (const char* id : {"quit", "Save", "save ", "savee", "", "about"}) {
        EXPECT_FALSE(menu_key_script(id).has_value()) << id;
    }
}
