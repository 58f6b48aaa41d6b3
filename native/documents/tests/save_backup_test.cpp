/*
 * Tests the record that holds a file's old bytes during a save, and the judgement of what became
 * of that save. The first test encodes records, decodes them and compares the fields, then feeds
 * in malformed ones that must decode to nothing. The second splices old and new text at chosen
 * offsets and asks story_of what the mixture means. Both work on strings in memory; the paths are
 * just names inside the records.
 */
#include "documents/save_backup.h"

#include <gtest/gtest.h>

namespace penrill::documents {
namespace {

// Text of `size` bytes that differs from every other `seed` at every position.
std::string text_of(std::size_t size, char seed) {
    std::string text;
    // Seed 'a' repeats "abcdefg" and seed 'n' repeats "nopqrst".
    for (std::size_t at = 0; at < size; ++at) text.push_back(static_cast<char>(seed + at % 7));
    return text;
}

TEST(SaveBackupRecord, ReadsBackWhatWasWrittenAndRefusesTheRest) {
    // The old bytes hold a NUL of their own, so only the first NUL in a record may end the target.
    const std::string old_bytes = std::string("old\0bytes\n", 10) + text_of(700, 'a');
    const SaveBackup backup{"/home/u/notes.md", old_bytes, fingerprint_of(text_of(1000, 'n'))};
    const std::string record = encode_save_backup(backup);
    auto read = decode_save_backup(record);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->target, backup.target);
    EXPECT_EQ(read->old_bytes, old_bytes);
    ASSERT_TRUE(read->new_bytes);
    EXPECT_EQ(read->new_bytes->size, 1000u);
    EXPECT_EQ(read->new_bytes->whole, backup.new_bytes->whole);
    EXPECT_EQ(read->new_bytes->blocks, backup.new_bytes->blocks);

    auto empty = decode_save_backup(encode_save_backup({"/e.md", "", fingerprint_of("")}));
    ASSERT_TRUE(empty && empty->new_bytes);
    EXPECT_EQ(empty->old_bytes, "");
    // A fingerprint of nothing is still a fingerprint: its size is 0, but new_bytes is present,
    // unlike in the older form below.
    EXPECT_EQ(empty->new_bytes->size, 0u);

    // A record from before saves named their new bytes: the target and the old bytes.
    auto older = decode_save_backup(std::string("/x/a.md\0the old", 15));
    // Of the 15 bytes, 7 are the target, one is the NUL and 7 are the old bytes.
    ASSERT_TRUE(older);
    EXPECT_EQ(older->target, "/x/a.md");
    EXPECT_EQ(older->old_bytes, "the old");
    EXPECT_FALSE(older->new_bytes);

    // In turn: no NUL, a NUL with no target before it, a good record one byte short, the same one
    // byte long, a header whose numbers have nothing behind them, and a size of 2^64 - 1 with only
    // 16 bytes following.
    for (const std::string& bad : {std::string("no target at all"), std::string("\0x", 2), record.substr(0, record.size() - 1),
                                   record + "x", std::string("penrill in-place save\n/a.md\0", 28) + "1 2\n",
                                   std::string("penrill in-place save\n/a.md\0", 28) + "0 18446744073709551615\n" +
                                       std::string(16, 'h')}) {
        EXPECT_FALSE(decode_save_backup(bad)) << bad.size();
    }
}

TEST(SaveStoryOf, TellsAFinishedOrTornSaveFromAFileThatMovedOn) {
    const std::size_t block = kFingerprintBlock;
    // The old text ends 17 bytes into its eleventh block, and the new ones also end inside a
    // block, so partial last blocks are compared too.
    const std::string older = text_of(10 * block + 17, 'a');
    const std::string longer = text_of(14 * block + 5, 'N');
    const std::string shorter = text_of(4 * block + 3, 'n');
    const SaveBackup grow{"/d.md", older, fingerprint_of(longer)};
    const SaveBackup shrink{"/d.md", older, fingerprint_of(shorter)};
    const SaveBackup unnamed{"/d.md", older, std::nullopt};
    // The file after `written` bytes of a save went over the old text. With 3 blocks written, the
    // old bytes still run from there to 10 blocks + 17; once the save has passed the old end,
    // nothing old is left.
    auto tear = [&](const std::string& saved, std::size_t written) {
        return saved.substr(0, written) + (written < older.size() ? older.substr(written) : "");
    };
    // Restoring also works from the front, so a restore that was itself cut leaves old bytes, then
    // new ones, then old ones again.
    auto put_back = [&](const std::string& torn, std::size_t restored) { return older.substr(0, restored) + torn.substr(restored); };
    // The save wrote 3 blocks, so the '!' lands in the old part. That one byte fits neither side
    // and must turn torn into elsewhere.
    std::string mended = tear(longer, 3 * block);
    mended[7 * block + 1] = '!';

    struct Case {
        const char* what;
        // A reference, so the backups above must outlive the table.
        const SaveBackup& backup;
        std::string file;
        SaveStory story;
    };
    // A torn file must be explained by one cut from the front, perhaps with a partial restore over
    // it. New up to block 3, old up to block 6 and then new again has the old length and no
    // foreign byte, yet no such cut produces it. Without a fingerprint, only an exact match with
    // the old bytes is recognised.
    const std::vector<Case> cases = {
        {"the save finished", grow, longer, SaveStory::finished},
        {"a shorter save finished", shrink, shorter, SaveStory::finished},
        {"the save never began", grow, older, SaveStory::untouched},
        {"cut at a block's edge", grow, tear(longer, 5 * block), SaveStory::torn},
        {"cut inside a block", grow, tear(longer, 5 * block + 100), SaveStory::torn},
        {"cut past the old end", grow, tear(longer, 12 * block + 9), SaveStory::torn},
        {"all written, not yet cut", shrink, tear(shorter, shorter.size()), SaveStory::torn},
        {"cut, then put back in part", grow, put_back(tear(longer, 8 * block + 3), 2 * block + 50), SaveStory::torn},
        {"cut at the first byte", grow, tear(longer, 1), SaveStory::torn},
        {"a newer save over it", grow, text_of(older.size(), 'A'), SaveStory::elsewhere},
        {"another program mended one byte", grow, mended, SaveStory::elsewhere},
        {"shorter than the old bytes", grow, tear(longer, 3 * block).substr(0, older.size() - 1), SaveStory::elsewhere},
        {"longer than either side", grow, longer + "x", SaveStory::elsewhere},
        {"old bytes after new ones, then new again", grow,
         tear(longer, 3 * block).substr(0, 6 * block) + longer.substr(6 * block, 4 * block + 17), SaveStory::elsewhere},
        {"no fingerprint, old bytes", unnamed, older, SaveStory::untouched},
        {"no fingerprint, anything else", unnamed, tear(longer, 2 * block), SaveStory::elsewhere},
    };
    for (const auto& c : cases) EXPECT_EQ(story_of(c.file, c.backup), c.story) << c.what;
}

}  // namespace
}  // namespace penrill::documents
