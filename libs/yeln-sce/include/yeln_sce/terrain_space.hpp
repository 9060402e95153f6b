/*
 * Declares queries that turn heightmap nodes into world heights, give the height range of the
 * whole map, and tell whether the node nearest a world position is masked against placement.
 */
#pragma once
// Height and placement questions about a parsed heightmap.

#include <cstddef>
#include <utility>

#include "yeln_sce/heightmap.hpp"
#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::terrain_space {

float get_world_height_from_terrain_node(const heightmap::SceHeightmap& heightmap, std::size_t node_index);
// (lowest, highest)
std::pair<float, float> get_world_height_range(const heightmap::SceHeightmap& heightmap);
bool excludes_authored_placement_at_world_position(const heightmap::SceHeightmap& heightmap, float world_x,
                                                   float world_z, const SceneWorldConfig& config);

}  // namespace yeln_sce::terrain_space
