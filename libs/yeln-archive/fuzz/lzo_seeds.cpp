/*
 * Builds LZO seeds in the shape the fuzz entry point reads: four little-endian bytes claiming the
 * output size, then the body. Three claims are the true length of compressed text, the empty text
 * included; the other three ask for more than their body can give.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/archive.hpp>

namespace {
std::vector<std::uint8_t> with_claim(std::uint32_t claim, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(claim), static_cast<std::uint8_t>(claim >> 8),
                                      static_cast<std::uint8_t>(claim >> 16), static_cast<std::uint8_t>(claim >> 24)};
    seed.insert(seed.end(), body.begin(), body.end());
    return seed;
}
}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (std::size_t n : {std::size_t{0}, std::size_t{40}, std::size_t{400}}) {
        std::vector<std::uint8_t> data(n);
        for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>("abcabcabd"[i % 9]);
        seeds.push_back(with_claim(static_cast<std::uint32_t>(n), yeln_fixture::lzo_compress(data)));
    }
    // Claims far beyond the body: a few bytes asking for gigabytes.
    seeds.push_back(with_claim(0xFFFFFFFFu, {0x11, 0x00, 0x00}));
    seeds.push_back(with_claim(0x80000000u, {0x12, 'a', 0x11, 0x00, 0x00}));
    // Five body bytes at MAX_EXPANSION (256) allow 1280 bytes, so 1281 is one past the limit.
    seeds.push_back(with_claim(1281, {0x12, 'a', 0x11, 0x00, 0x00}));
    return seeds;
}
