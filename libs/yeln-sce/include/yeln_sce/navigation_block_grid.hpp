/*
 * Keeps a square walkability grid as one byte per cell and answers cell lookups, nearest-cell
 * searches and path searches on it. A grid is decoded from bytes or loaded through a catalog, and
 * both searches give an empty optional when they have no result. The hash at the end lets GridCell
 * serve as a key in unordered containers.
 */
#pragma once
// The walkability grid of a scene (MAP\{STEM}.BLK) and the searches over it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_archive/error.hpp>

namespace yeln_sce::navigation_block_grid {

// A grid of this size has 4096 × 4096 = 16,777,216 cells.
inline constexpr std::uint32_t MAX_GRID_SIZE = 4096;

struct GridCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const GridCell&) const = default;
};

using GridPath = std::vector<GridCell>;

struct PathSearchOptions {
    std::size_t max_expansions = 50000;
    std::int32_t snap_radius = 16;
    bool smooth = true;
};

struct NavigationBlockGrid {
    std::vector<std::uint8_t> cells;  // 0 walkable, 1 blocked
    std::uint32_t size = 0;

    // The 64-bit parameters let a caller step past the int32 range without wrapping before the
    // test.
    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < std::int64_t{size} && y < std::int64_t{size};
    }
    // Outside cells are never walkable.
    bool is_walkable(std::int64_t x, std::int64_t y) const {
        if (!contains(x, y)) return false;
        // Row by row: with size 256, cell (3, 2) is index 3 + 2 × 256 = 515.
        const auto index = static_cast<std::size_t>(x + y * std::int64_t{size});
        // A cell vector shorter than size × size makes the lacking cells blocked instead of
        // reading past its end.
        return index < cells.size() && cells[index] == 0;
    }

    std::optional<GridCell> nearest_walkable_cell(std::int32_t x, std::int32_t y, std::int32_t max_radius) const;
    std::optional<GridPath> find_path_cells(std::int32_t start_x, std::int32_t start_y, std::int32_t goal_x,
                                            std::int32_t goal_y, const PathSearchOptions& options) const;
};

// "MAP\{STEM}.BLK" for a scene path.
std::string resolve_navigation_block_path(std::string_view scene_path);

std::expected<NavigationBlockGrid, yeln_archive::ArchiveLookupError> decode_navigation_block_grid(
    std::string_view path, std::span<const std::uint8_t> bytes);
std::expected<std::optional<NavigationBlockGrid>, yeln_archive::ArchiveLookupError> load_navigation_block_grid(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path);

}  // namespace yeln_sce::navigation_block_grid

template <>
struct std::hash<yeln_sce::navigation_block_grid::GridCell> {
    std::size_t operator()(const yeln_sce::navigation_block_grid::GridCell& c) const noexcept {
        // Going through uint32 first keeps a negative y from sign-extending over the half that
        // holds x.
        const std::uint64_t packed =
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) << 32 | static_cast<std::uint32_t>(c.y);
        return std::hash<std::uint64_t>{}(packed * 0x9E3779B97F4A7C15ull);
    }
};
