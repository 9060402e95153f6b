#pragma once
// Game paths are found in the archives by two 32-bit hashes of the folded path.
// Folding: "/" becomes "\" and a-z become A-Z; every other byte is hashed as is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace yeln_archive::name_hash {

namespace detail {
constexpr std::array<std::uint32_t, 0x500> build_crypt_table() {
    std::array<std::uint32_t, 0x500> table{};
    std::uint32_t seed = 0x00100001u;
    for (std::size_t i = 0; i < 256; ++i) {
        for (std::size_t t = 0; t < 5; ++t) {
            seed = (seed * 125u + 3u) % 0x2AAAABu;
            const std::uint32_t high = (seed & 0xFFFFu) << 16;
            seed = (seed * 125u + 3u) % 0x2AAAABu;
            const std::uint32_t low = seed & 0xFFFFu;
            table[t * 256 + i] = high | low;
        }
    }
    return table;
}
}  // namespace detail

// Built at compile time, so concurrent first uses cannot race.
inline constexpr std::array<std::uint32_t, 0x500> CRYPT_TABLE = detail::build_crypt_table();

inline constexpr std::size_t HASH_A_OFFSET = 256;
inline constexpr std::size_t HASH_B_OFFSET = 512;

struct HashPair {
    std::uint32_t hash_a = 0;
    std::uint32_t hash_b = 0;
    bool operator==(const HashPair&) const = default;
};

HashPair compute_name_hash_pair(std::string_view path);
HashPair compute_name_hash_pair_from_parts(std::span<const std::string_view> parts);
HashPair compute_name_hash_pair_from_parts(std::initializer_list<std::string_view> parts);

// Sixteen upper-case hex digits: hash A then hash B.
std::string compute_name_hash_key(std::string_view path);

// One hash of the table section at `offset` (hash type × 256). An offset that is
// not one of 0, 256, 512, 768, 1024 reads nothing and yields the start value.
std::uint32_t compute_name_hash(std::string_view path, std::size_t offset);

std::string normalize_archive_path(std::string_view path);

}  // namespace yeln_archive::name_hash

template <>
struct std::hash<yeln_archive::name_hash::HashPair> {
    std::size_t operator()(const yeln_archive::name_hash::HashPair& p) const noexcept {
        // The hashes are already well mixed.
        return static_cast<std::size_t>((std::uint64_t{p.hash_a} << 32) ^ p.hash_b);
    }
};
