#include "documents/save_backup.h"

#include <algorithm>
#include <charconv>
#include <xxhash.h>

namespace penrill::documents {

namespace {

constexpr std::string_view kMagic = "penrill in-place save\n";

// XXH3's output is fixed by its published format, so a record outlives the build that wrote it.
std::uint64_t hash_of(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

void put_u64(std::string& out, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

std::uint64_t take_u64(std::string_view& in) {
    std::uint64_t value = 0;
    for (int index = 0; index < 8; ++index) value |= std::uint64_t(static_cast<unsigned char>(in[index])) << (8 * index);
    in.remove_prefix(8);
    return value;
}

bool read_size(std::string_view& text, char end, std::size_t& size) {
    const auto [stop, err] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (err != std::errc() || stop == text.data() + text.size() || *stop != end) return false;
    text.remove_prefix(static_cast<std::size_t>(stop - text.data()) + 1);
    return true;
}

std::size_t block_count(std::size_t size) { return size / kFingerprintBlock + (size % kFingerprintBlock != 0); }

}  // namespace

Fingerprint fingerprint_of(std::string_view bytes) {
    Fingerprint print{bytes.size(), hash_of(bytes), {}};
    print.blocks.reserve(block_count(bytes.size()));
    for (std::size_t at = 0; at < bytes.size(); at += kFingerprintBlock) {
        print.blocks.push_back(hash_of(bytes.substr(at, kFingerprintBlock)));
    }
    return print;
}

std::string encode_save_backup(const SaveBackup& backup) {
    const Fingerprint none;
    const Fingerprint& print = backup.new_bytes ? *backup.new_bytes : none;
    std::string record(kMagic);
    record += backup.target;
    record.push_back('\0');
    record += std::to_string(backup.old_bytes.size()) + ' ' + std::to_string(print.size) + '\n';
    record += backup.old_bytes;
    put_u64(record, print.whole);
    for (std::uint64_t block : print.blocks) put_u64(record, block);
    return record;
}

std::optional<SaveBackup> decode_save_backup(std::string_view record) {
    const bool current = record.substr(0, kMagic.size()) == kMagic;
    if (current) record.remove_prefix(kMagic.size());
    const auto split = record.find('\0');
    if (split == std::string_view::npos || split == 0) return std::nullopt;
    SaveBackup backup{std::string(record.substr(0, split)), {}, std::nullopt};
    record.remove_prefix(split + 1);
    // An older record is the target and the old bytes only.
    if (!current) {
        backup.old_bytes = record;
        return backup;
    }
    std::size_t old_size = 0;
    Fingerprint print;
    if (!read_size(record, ' ', old_size) || !read_size(record, '\n', print.size)) return std::nullopt;
    const std::size_t blocks = block_count(print.size);
    if (old_size > record.size()) return std::nullopt;
    const std::size_t hashes = record.size() - old_size;
    if (hashes % 8 != 0 || hashes / 8 != blocks + 1) return std::nullopt;
    backup.old_bytes = record.substr(0, old_size);
    record.remove_prefix(old_size);
    print.whole = take_u64(record);
    for (std::size_t index = 0; index < blocks; ++index) print.blocks.push_back(take_u64(record));
    backup.new_bytes = std::move(print);
    return backup;
}

SaveStory story_of(std::string_view file, const SaveBackup& backup) {
    const std::string_view old_bytes = backup.old_bytes;
    if (backup.new_bytes && file.size() == backup.new_bytes->size && hash_of(file) == backup.new_bytes->whole) {
        return SaveStory::finished;
    }
    if (file == old_bytes) return SaveStory::untouched;
    if (!backup.new_bytes) return SaveStory::elsewhere;
    const Fingerprint& saved = *backup.new_bytes;
    // Writes only ever go from the start and cut the file only at their end, so a cut save
    // leaves the file at least as long as the old bytes, and a file put back in part
    // reads, from its start: old bytes put back, the save's bytes, then old bytes not yet
    // overwritten. Each seam falls inside one block, which is taken as it is.
    if (file.size() < old_bytes.size() || file.size() > std::max(old_bytes.size(), saved.size)) {
        return SaveStory::elsewhere;
    }
    enum { put_back, saving, not_reached } stage = put_back;
    for (std::size_t at = 0, index = 0; at < file.size(); at += kFingerprintBlock, ++index) {
        const std::string_view block = file.substr(at, kFingerprintBlock);
        const bool is_old = old_bytes.substr(std::min(at, old_bytes.size()), kFingerprintBlock) == block;
        const bool is_new = index < saved.blocks.size() &&
                            std::min(kFingerprintBlock, saved.size - at) == block.size() &&
                            hash_of(block) == saved.blocks[index];
        if (stage == put_back && !is_old) {
            stage = saving;
            if (!is_new) continue;  // the seam where putting back stopped
        }
        if (stage == saving && !is_new) {
            stage = not_reached;
            if (!is_old) continue;  // the seam where the save stopped
        }
        if (stage == not_reached && !is_old) return SaveStory::elsewhere;
    }
    return SaveStory::torn;
}

}  // namespace penrill::documents
