#pragma once
// Walkability and paths of the loaded scene in world coordinates, over the
// scene's BLK grid (one cell per world unit, x mirrored).

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <yeln_sce/navigation_block_grid.hpp>

namespace yeln_client::scene_navigation {

// Terrain extent: units per world unit, origin, highest coordinate, side length.
using TerrainExtent = std::array<float, 4>;

// Present while the loaded scene has a navigation grid; immutable.
struct SceneNavigation {
    yeln_sce::navigation_block_grid::NavigationBlockGrid grid;
    // Extent origin plus highest coordinate: world x = mirror_x - column.
    float mirror_x = 0.0f;

    bool is_walkable(float x, float z, float radius) const;
    std::optional<std::vector<glm::vec3>> find_world_path(glm::vec3 start, glm::vec3 goal) const;
    std::optional<glm::vec3> nearest_walkable_world(float x, float z, std::int32_t search_radius) const;
    // Grid-space coordinates (column, row) as floats; NaN is never walkable.
    bool is_native_coordinate_walkable(float column, float row) const;
};

// Flooring with saturation to i32 (NaN gives 0).
std::int32_t grid_index(float coordinate);
// Centre of cell (column, row) in world space, y = 0.
glm::vec3 cell_centre_world(float mirror_x, std::int32_t column, std::int32_t row);
// x and z each clamped to [origin, highest coordinate].
std::pair<float, float> clamp_world_point(float x, float z, const TerrainExtent& extent);

}  // namespace yeln_client::scene_navigation
