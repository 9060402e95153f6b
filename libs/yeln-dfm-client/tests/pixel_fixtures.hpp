/*
 * Builds pixel buffers, wraps them as DDS bytes and packs named files into a temporary game
 * directory with its catalog loaded. Pixels are four bytes each, row by row from the top, and the
 * builders and the reader share that layout.
 */
#pragma once
// Small game directories of uncompressed RGBA textures for the pixel tests.

#include "yeln_archive/catalog.hpp"
#include "yeln_fixture/dds.hpp"
#include "yeln_fixture/game_dir.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace yeln_dfm_client::test {

using Pixel = std::array<std::uint8_t, 4>;

inline std::vector<std::uint8_t> rgba(std::uint32_t w, std::uint32_t h,
                                      const std::function<Pixel(std::uint32_t, std::uint32_t)>& f) {
    std::vector<std::uint8_t> out;
    // Widening first keeps the product from wrapping at 32 bits.
    out.reserve(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (const auto b : f(x, y)) out.push_back(b);
    return out;
}

inline std::vector<std::uint8_t> solid(std::uint32_t w, std::uint32_t h, Pixel p) {
    return rgba(w, h, [p](auto, auto) { return p; });
}

// A 32-bit DDS whose bytes are the RGBA pixels as given.
inline std::vector<std::uint8_t> rgba_dds(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& pixels) {
    using namespace yeln_fixture;
    // The masks put red in the lowest byte and alpha in the highest, which in little-endian
    // storage is the order R, G, B, A.
    return dds_file(rgb_header(w, h, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, true), pixels);
}

inline Pixel pixel_at(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    // With w = 3, pixel (1, 2) starts at (2 * 3 + 1) * 4 = 28. Nothing is range-checked, so x must
    // stay below w.
    const std::size_t i = (std::size_t{y} * w + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

// The game directory stays for as long as the catalog.
struct GameData {
    // Members are destroyed in reverse order, so the catalog goes before its directory; keep dir
    // first.
    yeln_fixture::TempGameDir dir;
    yeln_archive::catalog::LpqCatalog catalog;
};

inline GameData game_data(const std::map<std::string, std::vector<std::uint8_t>>& files) {
    auto dir = yeln_fixture::GameDirBuilder().files("interface.bhl", files).build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
    // A helper that returns a value can't use ASSERT, so a failed load throws and fails the
    // calling test.
    if (!catalog) throw std::runtime_error("fixture catalog did not load");
    return GameData{std::move(dir), std::move(*catalog)};
}

}  // namespace yeln_dfm_client::test
