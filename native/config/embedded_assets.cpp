/*
 * Finds brotli-packed files in a constant table by a keyed perfect hash and unpacks them on
 * request. A lookup hashes the key to three numbers, uses the first to pick a displacement pair,
 * combines that pair with the other two into a slot, and compares the slot's key with the one
 * asked for. get() runs the bytes of a found entry through the decoder into a new buffer, while
 * iterate() hands out the packed bytes as they lie. The table is only read, so calls leave nothing
 * behind for one another.
 */
#include "config/embedded_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

extern "C" const std::uint8_t penrill_default_window_icon[4096];

namespace penrill::config {
namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ull;

std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

using DecoderPtr = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

// The buffer starts at the packed size and doubles whenever the decoder runs out of room.
std::optional<std::vector<std::uint8_t>> unpack(std::span<const std::uint8_t> packed) {
    DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) std::abort();  // Memory exhausted: nothing sensible is left to do.

    // At least one byte, because doubling a size of zero would never make room. An entry of 100
    // packed bytes that unpacks to 350 goes through buffers of 100, 200 and 400 bytes.
    std::vector<std::uint8_t> out(packed.empty() ? 1 : packed.size());
    std::size_t avail_in = packed.size();
    const std::uint8_t* next_in = packed.data();
    std::size_t written = 0;
    for (;;) {
        std::size_t avail_out = out.size() - written;
        // Worked out anew on each pass, since the resize below may have moved the buffer; decoding
        // goes on behind the bytes already written.
        std::uint8_t* next_out = out.data() + written;
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        written = static_cast<std::size_t>(next_out - out.data());
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean the entry is not one brotli stream.
                if (avail_in != 0) return std::nullopt;
                // Drops the unused tail. A stream that unpacks to nothing gives an empty vector,
                // which callers can tell from nullopt.
                out.resize(written);
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                out.resize(out.size() * 2);
                break;
            default:  // Corrupt or truncated stream.
                return std::nullopt;
        }
    }
}

std::string_view key_of(const AssetEntry& entry) {
    return {reinterpret_cast<const char*>(entry.key), static_cast<std::size_t>(entry.key_length)};
}

// The three numbers a key hashes to; must match hashAssetKey in tools/embed-assets.mjs.
struct AssetKeyHash {
    std::uint32_t g;
    std::uint32_t f1;
    std::uint32_t f2;
};

AssetKeyHash hash_asset_key(std::uint64_t hash_key, std::string_view key) {
    std::uint64_t h = kFnvOffset ^ hash_key;
    for (const char c : key) {
        // Without the cast, bytes from 0x80 up would be sign-extended into the upper bits of the
        // hash where char is signed.
        h ^= static_cast<std::uint8_t>(c);
        h *= kFnvPrime;
    }
    // The two halves of a give g and f1; a second mixing round supplies f2 from the upper half of
    // b.
    const std::uint64_t a = mix64(h);
    const std::uint64_t b = mix64(a + kGolden);
    return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b >> 32)};
}

}  // namespace

std::span<const std::uint8_t> default_window_icon() {
    return penrill_default_window_icon;
}

void EmbeddedAssets::setup() {}

const AssetEntry* EmbeddedAssets::find(std::string_view key) const {
    // Both sizes are used as divisors below, so an empty table has to leave here.
    if (table_.entries.empty() || table_.pairs.empty()) return nullptr;
    const AssetKeyHash h = hash_asset_key(table_.hash_key, key);
    const DisplacementPair& pair = table_.pairs[h.g % table_.pairs.size()];
    // Unsigned 32-bit arithmetic wraps exactly as the generator's does.
    const std::uint32_t mixed = pair.d2 + h.f1 * pair.d1 + h.f2;
    const AssetEntry& entry = table_.entries[mixed % table_.entries.size()];
    // An unknown key also lands on some slot, so only this comparison tells a hit from a miss.
    return key_of(entry) == key ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::get(std::string_view key) const {
    const AssetEntry* entry = find(key);
    // Callers get nullopt both for a missing key and for an entry that does not unpack.
    if (!entry) return std::nullopt;
    return unpack({entry->value, static_cast<std::size_t>(entry->value_length)});
}

void EmbeddedAssets::iterate(
    const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& visit) const {
    for (const AssetEntry& entry : table_.entries) {
        visit(key_of(entry), {entry.value, static_cast<std::size_t>(entry.value_length)});
    }
}

std::vector<std::string> EmbeddedAssets::script_hashes(std::string_view page_key) const {
    std::vector<std::string> hashes(table_.script_hashes.begin(), table_.script_hashes.end());
    // The page's own hashes go behind those of the files; the result is not sorted again.
    std::ranges::move(inline_script_hashes(page_key), std::back_inserter(hashes));
    return hashes;
}

std::vector<std::string> EmbeddedAssets::inline_script_hashes(std::string_view page_key) const {
    for (const InlineScriptHashes& page : table_.inline_script_hashes) {
        if (page.page_key == page_key) return {page.hashes.begin(), page.hashes.end()};
    }
    return {};
}

}  // namespace penrill::config
