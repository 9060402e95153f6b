// A whole small scene directory: the sample scene, a shore file and a DDS.
#include <cstdint>
#include <vector>

#include <yeln_fixture/dds.hpp>
#include <yeln_fixture/shore.hpp>

#include "sample_scene.hpp"

namespace {
// Packs one seed in the order the catalog target unpacks it: scene, shore file, DDS. The first two
// go through put, which prefixes a 16-bit length.
void put(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& part) {
    // Low byte first, so a 300-byte part starts 0x2C, 0x01. Only 16 bits are kept, so a part must
    // stay under 65536 bytes.
    out.push_back(static_cast<std::uint8_t>(part.size()));
    out.push_back(static_cast<std::uint8_t>(part.size() >> 8));
    out.insert(out.end(), part.begin(), part.end());
}
}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_fixture;
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 0x80);
    const auto dds = dds_file(rgb_header(4, 4, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, true), pixels);
    std::vector<std::uint8_t> seed;
    put(seed, sce_sample::full_scene());
    put(seed, shore_file({{{1, 2}, {3, 4}}, {{640, 320}, {0, 0}, {5, 5}}}, "coast01"));
    // No length here: the reader treats everything after the second part as the DDS.
    seed.insert(seed.end(), dds.begin(), dds.end());
    return {seed};
}
