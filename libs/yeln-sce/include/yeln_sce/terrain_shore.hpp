#pragma once
// Shoreline strips of a scene: the SHORE\{stem}.SH polylines in world coordinates.

#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_archive/error.hpp>

#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::terrain_shore {

struct TerrainShoreStrip {
    std::vector<std::array<float, 2>> points;  // (x, z)
};

struct TerrainShoreStrips {
    std::vector<TerrainShoreStrip> strips;
    std::string texture_name;
};

std::string resolve_terrain_shore_definition_path(std::string_view scene_path);
std::string resolve_terrain_shore_texture_path(std::string_view texture_name);

std::expected<TerrainShoreStrips, yeln_archive::ArchiveLookupError> parse_terrain_shore_definition(
    std::span<const std::uint8_t> bytes, std::string_view definition_path, const SceneWorldConfig& config);

// Nothing when the scene has no shore file.
std::expected<std::optional<TerrainShoreStrips>, std::string> load_terrain_shore_strips(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, const SceneWorldConfig& config);

}  // namespace yeln_sce::terrain_shore
