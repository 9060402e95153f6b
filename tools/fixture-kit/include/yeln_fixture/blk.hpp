#pragma once
// Walkability grids (MAP\{STEM}.BLK): a u32 side, then one byte a cell.
//
//   auto blk = blk_from_ascii({"..#", "...", "#.."});  // '#' blocked

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {

inline std::vector<std::uint8_t> blk_file(std::uint32_t size, std::span<const std::uint8_t> cells) {
    ByteWriter w;
    w.u32(size).bytes(cells);
    return w.take();
}

// Row y of the grid is rows[y]; '#' is blocked, anything else walkable.
inline std::vector<std::uint8_t> blk_cells_from_ascii(std::span<const std::string_view> rows) {
    std::vector<std::uint8_t> cells;
    for (std::string_view row : rows)
        for (char c : row) cells.push_back(c == '#' ? 1 : 0);
    return cells;
}

}  // namespace yeln_fixture
