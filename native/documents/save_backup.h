#pragma once
// The record an in-place save keeps before it touches a file, and how a later
// start tells from the file whether that save finished, was cut, or was overtaken.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace penrill::documents {

/// Bytes named by their length and hashes: of the whole, and of each block of kFingerprintBlock bytes.
struct Fingerprint {
    std::size_t size = 0;
    std::uint64_t whole = 0;
    std::vector<std::uint64_t> blocks;
};

/// How many bytes one block hash covers; a torn file's seams fall inside at most two blocks.
inline constexpr std::size_t kFingerprintBlock = 256;

/// The fingerprint of `bytes`.
Fingerprint fingerprint_of(std::string_view bytes);

/// One in-place save: the file it rewrites, the bytes it found there and what it writes.
struct SaveBackup {
    std::string target;
    std::string old_bytes;
    /// Missing in records from before saves named their new bytes.
    std::optional<Fingerprint> new_bytes;
};

/// The record as it is stored in the backup folder.
std::string encode_save_backup(const SaveBackup& backup);

/// A stored record read back, or nothing for bytes that are not one.
std::optional<SaveBackup> decode_save_backup(std::string_view record);

/// Where a file stands against the save that a backup belongs to.
enum class SaveStory {
    finished,   ///< the file holds exactly the save's new bytes
    untouched,  ///< the file holds the bytes the save found
    torn,       ///< the found bytes partly overwritten by the save's, or partly put back over those
    elsewhere,  ///< anything else: another save or program changed the file since
};

/// Judges the bytes of `file` against the save recorded in `backup`.
SaveStory story_of(std::string_view file, const SaveBackup& backup);

}  // namespace penrill::documents
