/*
 * Finds walking routes over a block grid with an A* search. find_path_cells first snaps both ends
 * to walkable cells, then picks flat arrays or hash maps for the costs and runs the same
 * search_path on either. The search pops cells in the order set by pops_after, records each better
 * route in the state, and rebuilds the path from the back links once the goal is popped. Smoothing
 * then drops intermediate cells wherever has_clear_line allows, under the same corner rule as the
 * search.
 */
#include "yeln_sce/navigation_pathfinding.hpp"

#include <algorithm>
#include <cstdlib>
#include <queue>
#include <unordered_map>

#include <engine/core/num.hpp>

// Defined first so that the search's heap, further down, can inline it.
namespace yeln_sce::navigation_pathfinding {

// Lower total estimate pops first, then lower cost so far, then larger y, then larger x. Breaking
// ties down to the coordinates keeps the chosen route repeatable.
bool pops_after(const OpenNode& a, const OpenNode& b) {
    if (a.f_score != b.f_score) return a.f_score > b.f_score;
    if (a.g_score != b.g_score) return a.g_score > b.g_score;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
}

}  // namespace yeln_sce::navigation_pathfinding

namespace yeln_sce::navigation_block_grid {

std::optional<GridCell> NavigationBlockGrid::nearest_walkable_cell(std::int32_t x, std::int32_t y,
                                                                   std::int32_t max_radius) const {
    if (is_walkable(x, y)) return GridCell{x, y};
    if (size == 0 || max_radius < 1) return std::nullopt;
    // All arithmetic in 64 bits: the start may lie anywhere in the i32 range.
    const std::int64_t sx = x;
    const std::int64_t sy = y;
    const std::int64_t last = std::int64_t{size} - 1;
    // Gap is how far a coordinate lies outside the grid, reach how far its farther edge is. With
    // size 10 and a start at (15, 4), the gaps are 6 and 0 and the reaches 15 and 5, so only rings
    // 6 to 15 are searched.
    const auto axis_gap = [](std::int64_t v, std::int64_t hi) { return v < 0 ? -v : (v > hi ? v - hi : 0); };
    const auto axis_reach = [](std::int64_t v, std::int64_t hi) { return std::max(std::abs(v), std::abs(hi - v)); };
    // Rings nearer than the grid hold no cell and rings beyond its far corner
    // none either; skipping them changes no answer but bounds the work.
    const std::int64_t first_ring = std::max<std::int64_t>(1, std::max(axis_gap(sx, last), axis_gap(sy, last)));
    const std::int64_t final_ring = std::min<std::int64_t>(max_radius, std::max(axis_reach(sx, last), axis_reach(sy, last)));
    for (std::int64_t r = first_ring; r <= final_ring; ++r) {
        std::optional<GridCell> kept;
        std::int64_t kept_distance = 0;
        const auto consider = [&](std::int64_t dx, std::int64_t dy) {
            if (!is_walkable(sx + dx, sy + dy)) return;
            const std::int64_t d2 = dx * dx + dy * dy;
            // Within a ring the smallest straight-line distance wins, and a tie keeps the cell
            // seen first.
            if (kept && d2 >= kept_distance) return;
            kept = GridCell{static_cast<std::int32_t>(sx + dx), static_cast<std::int32_t>(sy + dy)};
            kept_distance = d2;
        };
        // Rows and columns are clipped to the grid; cells outside never count.
        const std::int64_t dy_lo = std::max(-r, -sy);
        const std::int64_t dy_hi = std::min(r, last - sy);
        for (std::int64_t dy = dy_lo; dy <= dy_hi; ++dy) {
            // Only the top and bottom rows are walked in full; other rows contribute their two end
            // cells, because the inside was covered by smaller rings.
            if (dy == -r || dy == r) {
                const std::int64_t dx_lo = std::max(-r, -sx);
                const std::int64_t dx_hi = std::min(r, last - sx);
                for (std::int64_t dx = dx_lo; dx <= dx_hi; ++dx) consider(dx, dy);
            } else {
                consider(-r, dy);
                consider(r, dy);
            }
        }
        // The nearest ring wins outright: a corner of ring 3 (squared distance 18) is taken before
        // a straight cell of ring 4 (16).
        if (kept) return kept;
    }
    return std::nullopt;
}

namespace {

using navigation_pathfinding::UNREACHED_COST;

// The search's costs and back links over the whole grid, for grids small
// enough to hold them flat (a hash map per cell was most of a search's time).
class DenseSearchState {
  public:
    explicit DenseSearchState(std::uint32_t size)
        : size_(size), costs_(std::size_t{size} * size, UNREACHED_COST), came_from_(costs_.size(), NONE) {}
    std::int32_t cost(GridCell c) const { return costs_[index(c)]; }
    void begin(GridCell start) { costs_[index(start)] = 0; }
    void reach(GridCell next, GridCell from, std::int32_t cost) {
        costs_[index(next)] = cost;
        came_from_[index(next)] = static_cast<std::uint32_t>(index(from));
    }
    // Follows the links back from the goal. The start has cost 0, which no later step can
    // undercut, so it never gets a link and ends the chain.
    GridPath path_to(GridCell goal) const {
        GridPath path{goal};
        // The guard keeps a damaged chain from looping; the search never builds one.
        for (std::size_t i = index(goal), guard = 0; came_from_[i] != NONE && guard < costs_.size(); ++guard) {
            i = came_from_[i];
            path.push_back({static_cast<std::int32_t>(i % size_), static_cast<std::int32_t>(i / size_)});
        }
        std::reverse(path.begin(), path.end());
        return path;
    }

  private:
    // Cannot clash with a real index, as flat grids hold at most 1,048,576 cells.
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;
    // Row-major, and undone by the remainder and division in path_to: at size 100, cell (3, 2) is
    // 203, which gives back 3 and 2.
    std::size_t index(GridCell c) const { return static_cast<std::size_t>(c.x) + std::size_t{size_} * c.y; }
    std::uint32_t size_;
    // Must stay declared before came_from_, whose initialiser reads this vector's size.
    std::vector<std::int32_t> costs_;
    std::vector<std::uint32_t> came_from_;
};

// The same in hash maps, for the largest grids.
class SparseSearchState {
  public:
    std::int32_t cost(GridCell c) const {
        // Uses find because operator[] would insert a cost of 0 and make an unvisited cell look
        // already reached.
        const auto it = costs_.find(c);
        return it == costs_.end() ? UNREACHED_COST : it->second;
    }
    void begin(GridCell start) { costs_[start] = 0; }
    void reach(GridCell next, GridCell from, std::int32_t cost) {
        came_from_[next] = from;
        costs_[next] = cost;
    }
    GridPath path_to(GridCell goal) const { return navigation_pathfinding::reconstruct_path(goal, came_from_); }

  private:
    std::unordered_map<GridCell, std::int32_t> costs_;
    std::unordered_map<GridCell, GridCell> came_from_;
};

// Flat state up to 1024 × 1024 cells (8 MiB); beyond, the maps.
constexpr std::uint64_t MAX_DENSE_CELLS = 1024ull * 1024ull;

// State supplies begin, cost, reach and path_to. A cell whose cost improves is pushed again rather
// than updated in the heap, so it may be queued several times.
template <class State>
std::optional<GridPath> search_path(const NavigationBlockGrid& grid, GridCell start, GridCell goal,
                                    const PathSearchOptions& options, State& state) {
    using namespace navigation_pathfinding;
    state.begin(start);
    // A priority_queue keeps its greatest element on top, so "less" has to mean "pops later".
    const auto heap_less = [](const OpenNode& a, const OpenNode& b) { return pops_after(a, b); };
    std::priority_queue<OpenNode, std::vector<OpenNode>, decltype(heap_less)> open(heap_less);
    open.push({start.x, start.y, octile_distance(start.x, start.y, goal.x, goal.y), 0});

    struct Step {
        std::int32_t dx, dy, cost;
    };
    static constexpr Step steps[8] = {{-1, 0, STRAIGHT_COST}, {1, 0, STRAIGHT_COST},  {0, -1, STRAIGHT_COST},
                                      {0, 1, STRAIGHT_COST},  {-1, -1, DIAGONAL_COST}, {1, -1, DIAGONAL_COST},
                                      {-1, 1, DIAGONAL_COST}, {1, 1, DIAGONAL_COST}};
    std::size_t expansions = 0;
    while (!open.empty()) {
        const OpenNode node = open.top();
        open.pop();
        // Outdated entries count towards the limit too. Running over it gives the same empty
        // result as an unreachable goal.
        if (++expansions > options.max_expansions) return std::nullopt;
        const GridCell cell{node.x, node.y};
        if (cell == goal) {
            GridPath path = state.path_to(goal);
            return options.smooth ? smooth_path(grid, path) : path;
        }
        const std::int32_t current = state.cost(cell);
        // An entry whose cost is above the recorded one was overtaken by a cheaper route.
        if (node.g_score > current) continue;
        for (const Step& s : steps) {
            const std::int64_t nx = std::int64_t{node.x} + s.dx;
            const std::int64_t ny = std::int64_t{node.y} + s.dy;
            if (!grid.is_walkable(nx, ny)) continue;
            // A diagonal step needs both cells beside it free: going from (4, 4) to (5, 5)
            // requires (5, 4) and (4, 5), so routes do not cut blocked corners.
            if (s.dx != 0 && s.dy != 0 && (!grid.is_walkable(nx, node.y) || !grid.is_walkable(node.x, ny))) continue;
            const GridCell next{static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny)};
            const std::int32_t tentative = engine::saturating_add_i32(current, s.cost);
            // Equal costs are rejected as well, which keeps the first parent found and avoids
            // needless pushes.
            if (tentative >= state.cost(next)) continue;
            state.reach(next, cell, tentative);
            open.push({next.x, next.y,
                       engine::saturating_add_i32(tentative, octile_distance(next.x, next.y, goal.x, goal.y)),
                       tentative});
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<GridPath> NavigationBlockGrid::find_path_cells(std::int32_t start_x, std::int32_t start_y,
                                                             std::int32_t goal_x, std::int32_t goal_y,
                                                             const PathSearchOptions& options) const {
    // Both ends may move to a nearby walkable cell, so the path need not begin or end at the
    // requested coordinates.
    const auto start = nearest_walkable_cell(start_x, start_y, options.snap_radius);
    if (!start) return std::nullopt;
    const auto goal = nearest_walkable_cell(goal_x, goal_y, options.snap_radius);
    if (!goal) return std::nullopt;
    if (*start == *goal) return GridPath{*start};
    // Walkable cells lie inside the grid, so every cell the search reaches has a flat index.
    if (std::uint64_t{size} * size <= MAX_DENSE_CELLS && cells.size() >= std::size_t{size} * size) {
        DenseSearchState state(size);
        return search_path(*this, *start, *goal, options, state);
    }
    SparseSearchState state;
    return search_path(*this, *start, *goal, options, state);
}

}  // namespace yeln_sce::navigation_block_grid

namespace yeln_sce::navigation_pathfinding {


// Diagonals cover the shorter axis and straight steps the rest: from (0, 0) to (5, 3) it is 3 * 14
// + 2 * 10 = 62. If the search's step costs fell below 10 and 14, this estimate could overshoot
// and the first route found might not be the cheapest.
std::int32_t octile_distance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    const std::int64_t d1 = std::abs(std::int64_t{ax} - bx);
    const std::int64_t d2 = std::abs(std::int64_t{ay} - by);
    const std::int64_t lo = std::min(d1, d2);
    const std::int64_t hi = std::max(d1, d2);
    return engine::saturating_int_cast<std::int32_t>(10 * (hi - lo) + 14 * lo);
}

GridPath reconstruct_path(GridCell goal, const std::unordered_map<GridCell, GridCell>& came_from) {
    GridPath path{goal};
    // A came-from map never holds a cycle when built by the search; the bound
    // keeps a hand-built one from looping forever.
    for (std::size_t guard = 0; guard < came_from.size(); ++guard) {
        const auto it = came_from.find(path.back());
        if (it == came_from.end()) break;
        path.push_back(it->second);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Walks a Bresenham line and demands that each visited cell be walkable. From (0, 0) to (2, 1) it
// visits (0, 0), (1, 1) and (2, 1).
bool has_clear_line(const NavigationBlockGrid& grid, GridCell from, GridCell to) {
    std::int64_t x = from.x;
    std::int64_t y = from.y;
    const std::int64_t x1 = to.x;
    const std::int64_t y1 = to.y;
    const std::int64_t dx = std::abs(x1 - x);
    const std::int64_t dy = std::abs(y1 - y);
    const std::int64_t sx = x1 > x ? 1 : -1;
    const std::int64_t sy = y1 > y ? 1 : -1;
    std::int64_t err = dx - dy;
    while (true) {
        if (!grid.is_walkable(x, y)) return false;
        if (x == x1 && y == y1) return true;
        const std::int64_t e2 = 2 * err;
        const bool move_x = e2 >= -dy;
        const bool move_y = e2 <= dx;
        // Applies the search's corner rule, so smoothing cannot introduce a diagonal that the
        // search would refuse.
        if (move_x && move_y && (!grid.is_walkable(x + sx, y) || !grid.is_walkable(x, y + sy))) return false;
        if (move_x) {
            err -= dy;
            x += sx;
        }
        if (move_y) {
            err += dx;
            y += sy;
        }
        if (!grid.contains(x, y)) return false;
    }
}

// Greedy shortening: from each kept cell it jumps to the farthest path cell in clear line. Both
// ends survive, but neighbours in the result may lie many cells apart.
GridPath smooth_path(const NavigationBlockGrid& grid, const GridPath& path) {
    if (path.size() <= 2) return path;
    GridPath out{path.front()};
    std::size_t i = 0;
    while (i + 1 < path.size()) {
        std::size_t next = i + 1;
        if (grid.contains(path[i].x, path[i].y)) {
            // Tries the farthest cell first; with six cells and i at 0 it tests 5, 4, 3 and 2,
            // then falls back to 1. Since j stops at i + 2, the unsigned counter never wraps.
            for (std::size_t j = path.size() - 1; j >= i + 2; --j) {
                if (has_clear_line(grid, path[i], path[j])) {
                    next = j;
                    break;
                }
            }
        }
        out.push_back(path[next]);
        i = next;
    }
    return out;
}

}  // namespace yeln_sce::navigation_pathfinding
