/*
 * Declares the water data of a scene and the calls that resolve it from the catalog and the raw
 * scene bytes. The water name selects the animation frames, the coast part builds on the shore
 * strips, and height and tint are resolved from the scene bytes. Results wrapped in both expected
 * and optional separate a failure from a scene that simply has nothing to load.
 */
#pragma once
// The animated water surface of a scene: frames, mask, bump, coast and height.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_dds/dds.hpp>

#include "yeln_sce/scene_layout.hpp"
#include "yeln_sce/terrain_shore.hpp"

namespace yeln_sce::terrain_water {

inline constexpr std::size_t WATER_FRAME_SLOTS = 45;
inline constexpr std::string_view DEFAULT_WATER_NAME = "WATER";
// One fixed path, independent of the water name. The doubled backslash is an escape for a single
// path separator.
inline constexpr std::string_view WATER_BUMP_PATH = "MAPDATA\\WATERBUMP.DDS";
inline constexpr std::string_view WATER_TINT_HEX = "#65774f";

struct TerrainWaterShoreAssets {
    std::vector<yeln_dds::DecodedDdsImage> textures;
    std::vector<std::string> texture_paths;
    terrain_shore::TerrainShoreStrips strips;
    // The first component is zero, so by default the texture moves along its second coordinate
    // only.
    std::array<float, 2> uv_scroll{0.0f, 0.22f};
};

struct TerrainWaterAssets {
    std::string name;
    std::vector<yeln_dds::DecodedDdsImage> frames;
    std::vector<std::string> frame_paths;
    yeln_dds::DecodedDdsImage mask;
    std::string mask_path;
    std::optional<yeln_dds::DecodedDdsImage> bump;
    std::optional<std::string> bump_path;
    // Stays empty for water without a coast, so the surface can be used without shore textures.
    std::optional<TerrainWaterShoreAssets> coast;
    std::optional<std::string> tint_hex;
    float frame_rate = 8.0f;
    float surface_height = 0.0f;
};

// Keeps both extremes twice, as float levels and as the raw bytes that go with them.
struct TerrainWaterHeight {
    float highest_level = 0.0f;
    float lowest_level = 0.0f;
    std::uint8_t highest_raw = 0;
    std::uint8_t lowest_raw = 0;
};

using WaterFrames = std::pair<std::vector<yeln_dds::DecodedDdsImage>, std::vector<std::string>>;

// Check the expected first, then the optional inside it: an error and an absent water surface are
// different answers.
std::expected<std::optional<TerrainWaterAssets>, std::string> load_terrain_water_assets(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, std::span<const std::uint8_t> sce,
    const SceneWorldConfig& config);
std::expected<WaterFrames, std::string> load_water_frames(const yeln_archive::catalog::LpqCatalog& catalog,
                                                          std::string_view water_name);
std::expected<std::optional<TerrainWaterShoreAssets>, std::string> load_coast_assets(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, const SceneWorldConfig& config);

// The name of block 0x500, "WATER" when there is none or it reads "water".
std::string resolve_terrain_water_name(std::span<const std::uint8_t> sce);
std::optional<TerrainWaterHeight> resolve_terrain_water_height(std::span<const std::uint8_t> sce);
std::optional<std::string> resolve_terrain_water_tint_hex(std::span<const std::uint8_t> sce,
                                                          std::string_view water_name);

}  // namespace yeln_sce::terrain_water
