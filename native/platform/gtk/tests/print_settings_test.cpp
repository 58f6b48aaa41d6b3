#include <gtest/gtest.h>

#include "platform/gtk/print_gtk.h"

namespace penrill::shell {
namespace {

// Each print starts from fresh settings and moves the prepared ones in: what
// is replaced must be released, or every print leaks a settings object and a
// page setup.
TEST(PrintSettings, ReleasesTheSettingsItReplaces) {
    PrintSettings target;
    PrintSettings prepared;
    gpointer replaced_settings = target.native().settings;
    gpointer replaced_setup = target.native().setup;
    g_object_add_weak_pointer(G_OBJECT(replaced_settings), &replaced_settings);
    g_object_add_weak_pointer(G_OBJECT(replaced_setup), &replaced_setup);
    GtkPrintSettings* kept = prepared.native().settings;

    target = std::move(prepared);

    EXPECT_EQ(replaced_settings, nullptr);
    EXPECT_EQ(replaced_setup, nullptr);
    EXPECT_EQ(target.native().settings, kept);
    EXPECT_TRUE(GTK_IS_PRINT_SETTINGS(kept));
}

TEST(PrintSettings, ReleasesItsOwnWhenDestroyed) {
    gpointer settings = nullptr;
    gpointer setup = nullptr;
    {
        PrintSettings own;
        settings = own.native().settings;
        setup = own.native().setup;
        g_object_add_weak_pointer(G_OBJECT(settings), &settings);
        g_object_add_weak_pointer(G_OBJECT(setup), &setup);
        PrintSettings moved = std::move(own);  // the moved-from husk holds nothing
    }
    EXPECT_EQ(settings, nullptr);
    EXPECT_EQ(setup, nullptr);
}

}  // namespace
}  // namespace penrill::shell
