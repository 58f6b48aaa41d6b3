/*
 * Takes the session record through one life in a temporary data folder: absent, written, replaced,
 * then refused. The data folder is set for the whole process, so the order of the steps matters.
 */
#include "documents/session_record_commands.h"

#include <gtest/gtest.h>

#include "documents/safe_write.h"
#include "temp_folder.h"

namespace penrill::documents {
namespace {

using testing::file_bytes;
using testing::TempFolder;

TEST(SessionRecord, RoundTripsInAFolderItMakesAndReplacesWhole) {
    TempFolder dir;
    set_data_folder(dir / "data");
    auto none = read_session_record();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none.value());

    // The second record is shorter, so bytes left over from the first would show in the
    // comparison.
    ASSERT_TRUE(write_session_record(R"({"version":1,"tabs":["a long first record"]})"));
    ASSERT_TRUE(write_session_record(R"({"version":1})"));
    auto back = read_session_record();
    ASSERT_TRUE(back && back.value());
    EXPECT_EQ(*back.value(), R"({"version":1})");
    EXPECT_EQ(file_bytes(dir / "data/session.json"), R"({"version":1})");
    // One entry means that no temporary file stayed beside the record.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "data"), {}), 1);

    EXPECT_EQ(write_session_record(std::string(kSessionLimitBytes + 1, 'x')).error().text, kSessionTooLargeText);
    set_data_folder("");
    EXPECT_EQ(write_session_record("{}").error().text, kNoDataFolderText);
    EXPECT_EQ(read_session_record().error().text, kNoDataFolderText);
}

}  // namespace
}  // namespace penrill::documents
