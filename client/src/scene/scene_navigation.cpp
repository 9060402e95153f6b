/*
 * Answers walkability, path and nearest-ground queries in world coordinates by translating them to
 * grid cells and back. A world point maps to column mirror_x - x and row z, and results return as
 * cell centres through cell_centre_world. NaN is rejected before grid_index, which would turn it
 * into the valid-looking cell 0. The queries are const and keep nothing between calls.
 */
#include "scene/scene_navigation.hpp"

#include <algorithm>
#include <cmath>

#include <engine/core/num.hpp>

namespace yeln_client::scene_navigation {

namespace {

// Bounds the work of one path search; an open square of 224 x 224 cells already holds 50176.
constexpr std::size_t MAX_EXPANDED_CELLS = 50000;
constexpr std::int32_t PATH_SNAP_RADIUS = 16;

bool cell_walkable(const SceneNavigation& nav, float a, float b) {
    // A NaN coordinate would floor to cell 0 and pass as ground there.
    if (std::isnan(a) || std::isnan(b)) return false;
    return nav.grid.is_walkable(grid_index(a), grid_index(b));
}

}  // namespace

// Floors instead of truncating, so -0.5 becomes -1 and not cell 0, which would pull points just
// past the edge onto the grid.
std::int32_t grid_index(float coordinate) { return engine::saturating_cast<std::int32_t>(std::floor(coordinate)); }

// The half-cell offset makes the round trip exact: with mirror_x 256, column 10 gives x = 245.5,
// and 256 - 245.5 = 10.5 floors back to 10.
glm::vec3 cell_centre_world(float mirror_x, std::int32_t column, std::int32_t row) {
    return {mirror_x - (static_cast<float>(column) + 0.5f), 0.0f, static_cast<float>(row) + 0.5f};
}

bool SceneNavigation::is_native_coordinate_walkable(float column, float row) const {
    return cell_walkable(*this, column, row);
}

bool SceneNavigation::is_walkable(float x, float z, float radius) const {
    const float a = mirror_x - x;
    const float b = z;
    if (!cell_walkable(*this, a, b)) return false;
    // Written as a negation so that a NaN radius, like zero or a negative one, tests the centre
    // point alone.
    if (!(radius > 0.0f)) return true;
    const std::array<std::array<float, 2>, 4> axes{{{a - radius, b}, {a + radius, b}, {a, b - radius}, {a, b + radius}}};
    for (const auto& p : axes)
        if (!cell_walkable(*this, p[0], p[1])) return false;
    // The footprint is a square, not a circle: its corners lie about 1.41 radii from the centre.
    // At column 10.8 a radius of 0.4 spans 10.4 to 11.2 and so needs columns 10 and 11 walkable.
    const std::array<std::array<float, 2>, 4> corners{
        {{a - radius, b - radius}, {a + radius, b - radius}, {a - radius, b + radius}, {a + radius, b + radius}}};
    for (const auto& p : corners)
        if (!is_native_coordinate_walkable(p[0], p[1])) return false;
    return true;
}

std::optional<std::vector<glm::vec3>> SceneNavigation::find_world_path(glm::vec3 start, glm::vec3 goal) const {
    const float sa = mirror_x - start.x, ga = mirror_x - goal.x;
    if (std::isnan(sa) || std::isnan(start.z) || std::isnan(ga) || std::isnan(goal.z)) return std::nullopt;
    yeln_sce::navigation_block_grid::PathSearchOptions options;
    options.max_expansions = MAX_EXPANDED_CELLS;
    options.snap_radius = PATH_SNAP_RADIUS;
    options.smooth = true;
    const auto cells =
        grid.find_path_cells(grid_index(sa), grid_index(start.z), grid_index(ga), grid_index(goal.z), options);
    if (!cells) return std::nullopt;
    std::vector<glm::vec3> points;
    points.reserve(cells->size());
    // Waypoints are cell centres at y = 0, so the ends can differ from the exact start and goal,
    // and the height has to come from elsewhere.
    for (const auto& c : *cells) points.push_back(cell_centre_world(mirror_x, c.x, c.y));
    return points;
}

std::optional<glm::vec3> SceneNavigation::nearest_walkable_world(float x, float z, std::int32_t search_radius) const {
    const float a = mirror_x - x;
    if (std::isnan(a) || std::isnan(z)) return std::nullopt;
    const auto cell = grid.nearest_walkable_cell(grid_index(a), grid_index(z), search_radius);
    if (!cell) return std::nullopt;
    return cell_centre_world(mirror_x, cell->x, cell->y);
}

std::pair<float, float> clamp_world_point(float x, float z, const TerrainExtent& extent) {
    // std::clamp needs lo <= hi; a reversed or NaN extent leaves the point as it is.
    const float lo = extent[1], hi = extent[2];
    if (!(lo <= hi)) return {x, z};
    // One pair of bounds serves both axes because the extent is square. With origin 0 and highest
    // coordinate 256, (-3, 300) becomes (0, 256).
    return {std::clamp(x, lo, hi), std::clamp(z, lo, hi)};
}

}  // namespace yeln_client::scene_navigation
