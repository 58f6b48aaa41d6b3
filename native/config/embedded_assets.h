#pragma once
// The built front end compiled into the executable: a constant table of
// brotli-packed files placed by a build-time perfect hash, the hashes of its
// scripts, and the raw default window icon.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/asset_provider.h"

namespace penrill::config {

/// One file of the table: where its key and its packed bytes lie (four 64-bit words).
struct AssetEntry {
    const std::uint8_t* key;
    std::uint64_t key_length;
    const std::uint8_t* value;
    std::uint64_t value_length;
};
static_assert(sizeof(AssetEntry) == 32, "an entry is four 64-bit words");

/// The displacement pair that moves the keys of one hash bucket into free slots.
struct DisplacementPair {
    std::uint32_t d1;
    std::uint32_t d2;
};

/// The inline-script hashes of one HTML page.
struct InlineScriptHashes {
    std::string_view page_key;
    std::span<const std::string_view> hashes;
};

/// Where the table's entries, displacement pairs and hashes lie; cheap to copy.
struct EmbeddedAssetTable {
    std::uint64_t hash_key = 0;
    std::span<const DisplacementPair> pairs;
    std::span<const AssetEntry> entries;
    std::span<const std::string_view> script_hashes;
    std::span<const InlineScriptHashes> inline_script_hashes;
};

/// The table of the front end this program was built with.
EmbeddedAssetTable embedded_asset_table();

/// The shell's fallback window icon: 32 by 32 RGBA pixels, rows from the top, 4,096 bytes.
std::span<const std::uint8_t> default_window_icon();

/// Serves an EmbeddedAssetTable to the shell, unpacking each file on request.
class EmbeddedAssets final : public shell::AssetProvider {
public:
    /// Takes over the description of `table`; the data it points to is constant.
    explicit EmbeddedAssets(EmbeddedAssetTable table) : table_(table) {}

    void setup() override;
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
    void iterate(const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& visit) const override;
    std::vector<std::string> script_hashes(std::string_view page_key) const override;
    std::vector<std::string> inline_script_hashes(std::string_view page_key) const override;

    /// The table description this provider serves.
    const EmbeddedAssetTable& table() const { return table_; }

private:
    const AssetEntry* find(std::string_view key) const;

    EmbeddedAssetTable table_;
};

}  // namespace penrill::config
