#pragma once
// Baked terrain shadows: the LS tiles of a scene stitched into one alpha mask.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_archive/error.hpp>
#include <yeln_dds/dds.hpp>

namespace yeln_sce::terrain_shadow {

inline constexpr std::size_t LAYER_CELLS_PER_TILE = 64;

struct TerrainShadowTileImage {
    yeln_dds::DecodedDdsImage image;
    std::string path;
    std::size_t col = 0;
    std::size_t row = 0;
};

struct TerrainShadowMask {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t tiles_x = 0;
    std::size_t tiles_y = 0;
    std::uint8_t min_alpha = 0;
    std::uint8_t max_alpha = 0;
};

// "MAPDATA\{stem}_LS_{col:02}_{row:02}.DDS", the stem cut at the last ".".
std::string resolve_terrain_shadow_tile_path(std::string_view scene_path, std::size_t col, std::size_t row);

// Stitches decoded tiles (already in row-major order) and stretches their alpha.
std::expected<TerrainShadowMask, yeln_archive::ArchiveLookupError> stitch_terrain_shadow_tiles(
    const std::vector<TerrainShadowTileImage>& tiles);

std::expected<std::optional<TerrainShadowMask>, yeln_archive::ArchiveLookupError> load_terrain_shadow_mask(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, std::size_t layer_grid_side);

}  // namespace yeln_sce::terrain_shadow
