// Seeds for the walkability grid: an open grid, a maze, a single cell.
#include <cstdint>
#include <string_view>
#include <vector>

#include <yeln_fixture/blk.hpp>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_fixture;
    const std::vector<std::string_view> maze = {".#......", ".#.####.", ".#.#..#.", ".#.#.##.",
                                                ".#.#....", ".#.####.", "...#....", "####.##."};
    return {blk_file(8, blk_cells_from_ascii(maze)), blk_file(4, std::vector<std::uint8_t>(16, 0xFE)),
            blk_file(1, std::vector<std::uint8_t>{1})};
}
