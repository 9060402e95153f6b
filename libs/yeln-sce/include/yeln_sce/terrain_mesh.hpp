#pragma once
// Renderable mesh data of a heightmap, centred on its own origin.

#include <array>
#include <cstdint>
#include <vector>

#include "yeln_sce/heightmap.hpp"
#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::terrain_mesh {

struct TerrainMeshData {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::uint32_t> indices;
    float center = 0.0f;
};

TerrainMeshData build_terrain_mesh_data(const heightmap::SceHeightmap& heightmap, float height_offset,
                                        const SceneWorldConfig& config);

}  // namespace yeln_sce::terrain_mesh
