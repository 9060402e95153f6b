/*
 * Hashes archive paths into the pair of 32-bit values that identifies a file. Bytes are folded
 * first, so letter case and slash direction do not change the result. Whole paths, split paths and
 * text keys run through PairState; compute_name_hash takes the same step for one table block.
 */
#include "yeln_archive/name_hash.hpp"

#include "yeln_archive/bhl.hpp"

namespace yeln_archive::name_hash {
namespace {

constexpr std::uint8_t fold(std::uint8_t c) {
    if (c == 0x2F) return 0x5C;
    if (c >= 0x61 && c <= 0x7A) return static_cast<std::uint8_t>(c & 0x5F);
    return c;
}

struct PairState {
    std::uint32_t a1 = 0x7FED7FEDu, a2 = 0xEEEEEEEEu;
    std::uint32_t b1 = 0x7FED7FEDu, b2 = 0xEEEEEEEEu;

    void feed(std::string_view bytes) {
        for (char ch : bytes) {
            const std::uint32_t c = fold(static_cast<std::uint8_t>(ch));
            a1 = CRYPT_TABLE[HASH_A_OFFSET + c] ^ (a1 + a2);
            // Uses the a1 just updated above, so these two lines cannot be swapped.
            a2 = c + a1 + a2 * 33u + 3u;
            b1 = CRYPT_TABLE[HASH_B_OFFSET + c] ^ (b1 + b2);
            b2 = c + b1 + b2 * 33u + 3u;
        }
    }
    HashPair pair() const { return {a1, b1}; }
};

}  // namespace

HashPair compute_name_hash_pair(std::string_view path) {
    PairState state;
    state.feed(path);
    return state.pair();
}

HashPair compute_name_hash_pair_from_parts(std::span<const std::string_view> parts) {
    PairState state;
    // The state carries over between parts, so {"MAP\\", "1.TXT"} hashes like "MAP\\1.TXT"; no
    // separator is added.
    for (std::string_view part : parts) state.feed(part);
    return state.pair();
}

HashPair compute_name_hash_pair_from_parts(std::initializer_list<std::string_view> parts) {
    return compute_name_hash_pair_from_parts(std::span<const std::string_view>(parts.begin(), parts.size()));
}

std::string compute_name_hash_key(std::string_view path) {
    const HashPair pair = compute_name_hash_pair(path);
    return bhl::hash_key_from_parts(pair.hash_a, pair.hash_b);
}

std::uint32_t compute_name_hash(std::string_view path, std::size_t offset) {
    std::uint32_t seed1 = 0x7FED7FEDu, seed2 = 0xEEEEEEEEu;
    // The last block allowed covers indexes 1024 to 1279. A refused offset returns the bare seed,
    // the same value as an empty path.
    if (offset % 256 != 0 || offset > 1024) return seed1;
    for (char ch : path) {
        const std::uint32_t c = fold(static_cast<std::uint8_t>(ch));
        seed1 = CRYPT_TABLE[offset + c] ^ (seed1 + seed2);
        seed2 = c + seed1 + seed2 * 33u + 3u;
    }
    return seed1;
}

std::string normalize_archive_path(std::string_view path) {
    std::string out(path);
    for (char& ch : out) ch = static_cast<char>(fold(static_cast<std::uint8_t>(ch)));
    return out;
}

}  // namespace yeln_archive::name_hash
