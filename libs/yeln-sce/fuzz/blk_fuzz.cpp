// Walkability grids, then the searches over whatever decodes.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/navigation_block_grid.hpp>

// Decodes the bytes as a walkability grid and, when that works, runs one nearest-cell query and
// two corner-to-corner path searches with different options, dropping every result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_sce::navigation_block_grid;
    auto grid = decode_navigation_block_grid("MAP\\F.BLK", std::span<const std::uint8_t>(data, size));
    if (!grid || grid->size > 64) return 0;
    // Index of the last cell on a side: size 8 gives 7, so the first query starts at (-5, 12),
    // outside the grid.
    const auto last = static_cast<std::int32_t>(grid->size) - 1;
    (void)grid->nearest_walkable_cell(-5, last + 5, 20);
    (void)grid->find_path_cells(0, 0, last, last, PathSearchOptions{2000, 4, true});
    (void)grid->find_path_cells(last, 0, 0, last, PathSearchOptions{50, 1, false});
    return 0;
}
