#pragma once
// A* over the eight neighbours of a walkability grid, without corner cutting,
// and line-of-sight smoothing of its result.

#include <cstdint>
#include <unordered_map>

#include "yeln_sce/navigation_block_grid.hpp"

namespace yeln_sce::navigation_pathfinding {

using navigation_block_grid::GridCell;
using navigation_block_grid::GridPath;
using navigation_block_grid::NavigationBlockGrid;

inline constexpr std::int32_t STRAIGHT_COST = 10;
inline constexpr std::int32_t DIAGONAL_COST = 14;
inline constexpr std::int32_t UNREACHED_COST = 2147483647;

struct OpenNode {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t f_score = 0;
    std::int32_t g_score = 0;
};

// Heap order: true when `a` pops after `b`.
bool pops_after(const OpenNode& a, const OpenNode& b);

std::int32_t octile_distance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by);
GridPath reconstruct_path(GridCell goal, const std::unordered_map<GridCell, GridCell>& came_from);
bool has_clear_line(const NavigationBlockGrid& grid, GridCell from, GridCell to);
GridPath smooth_path(const NavigationBlockGrid& grid, const GridPath& path);

}  // namespace yeln_sce::navigation_pathfinding
