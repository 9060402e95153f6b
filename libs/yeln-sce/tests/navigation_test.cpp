/*
 * Pins the navigation grid from BLK bytes to a finished path. A grid holds one byte per cell in
 * row order, 0 for walkable, and grid_from builds the same from text pictures. find_path_cells
 * snaps both ends to walkable cells, searches with a heap whose tie order is fixed, and smooths
 * the result if asked. Many checks expect exact cells, so a change of scan or tie order breaks
 * them even where the new path costs the same.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_fixture/blk.hpp>
#include <yeln_sce/navigation_block_grid.hpp>
#include <yeln_sce/navigation_pathfinding.hpp>

#include "test_support.hpp"

using namespace yeln_sce::navigation_block_grid;
using namespace yeln_sce::navigation_pathfinding;

namespace {

// Square grids only: the side is the row count.
NavigationBlockGrid grid_from(std::vector<std::string_view> rows) {
    // ASSERT_EQ needs a function that returns void, so a row of the wrong length is reported here
    // but does not stop the test.
    for (auto row : rows) EXPECT_EQ(row.size(), rows.size());
    NavigationBlockGrid grid;
    grid.size = static_cast<std::uint32_t>(rows.size());
    grid.cells = yeln_fixture::blk_cells_from_ascii(rows);
    return grid;
}

// The two numbers are easy to swap at a call: the first caps the heap pops, the second is the snap
// radius in rings.
PathSearchOptions options(std::size_t budget, std::int32_t snap, bool smooth) { return {budget, snap, smooth}; }

// Every leg of a path is one allowed step: inside, walkable, no cut corner.
void expect_connected_steps(const NavigationBlockGrid& grid, const GridPath& path) {
    // Written as i + 1 < size because size - 1 would wrap around for an empty path.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const auto [x0, y0] = path[i];
        const auto [x1, y1] = path[i + 1];
        ASSERT_LE(std::abs(x1 - x0), 1);
        ASSERT_LE(std::abs(y1 - y0), 1);
        EXPECT_TRUE(grid.is_walkable(x1, y1));
        // A diagonal step passes between the two cells beside it, and both have to be walkable,
        // not just one.
        if (x1 != x0 && y1 != y0) {
            EXPECT_TRUE(grid.is_walkable(x1, y0) && grid.is_walkable(x0, y1)) << i;
        }
    }
}

}  // namespace

TEST(NavigationBlockGrid, DecodesBitZeroAndRejectsBadSizes) {
    // Only the lowest bit of a cell byte counts: 0xFE and 0x02 give 0, 0x01 and 0xFF give 1. A 2
    // by 2 grid uses four bytes, so the two 0x77 are surplus.
    auto good = yeln_fixture::blk_file(2, std::vector<std::uint8_t>{0xFE, 0x01, 0xFF, 0x02, 0x77, 0x77});
    auto grid = decode_navigation_block_grid("MAP\\1.BLK", good);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->size, 2u);
    EXPECT_EQ(grid->cells, (std::vector<std::uint8_t>{0, 1, 1, 0}));  // extra bytes ignored

    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // Size 3 needs 9 cells and only 8 bytes follow. 0xFFFFFFFF squared is 1 in 32-bit arithmetic
    // and would seem to fit into 8 bytes, so the size must be checked without that wrap.
    const std::vector<Case> cases = {
        {{1, 0, 0}, "MAP\\100.BLK is too small to contain a BLK header."},
        {yeln_fixture::blk_file(0, {}), "MAP\\100.BLK has an invalid BLK grid size (0)."},
        {yeln_fixture::blk_file(4097, std::vector<std::uint8_t>(16)), "MAP\\100.BLK has an invalid BLK grid size (4097)."},
        {yeln_fixture::blk_file(3, std::vector<std::uint8_t>(8)), "MAP\\100.BLK has an invalid BLK grid size (3)."},
        {yeln_fixture::blk_file(0xFFFFFFFFu, std::vector<std::uint8_t>(8)),
         "MAP\\100.BLK has an invalid BLK grid size (4294967295)."},
    };
    for (const auto& c : cases) {
        auto r = decode_navigation_block_grid("MAP\\100.BLK", c.bytes);
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().message(), c.message);
    }
}

TEST(NavigationBlockGrid, ArchivePathAndLoading) {
    // A trailing .SCE is cut first and .sce after it, which is why abc.sce.SCE loses both and
    // abc.SCE.sce only the last. The mixed .Sce is not cut, so upper-casing has to come after the
    // cutting. The folder is replaced by MAP.
    const std::pair<std::string_view, std::string_view> paths[] = {
        {"map/100.sce", "MAP\\100.BLK"},
        {"maps/sub/abc.sce.SCE", "MAP\\ABC.BLK"},
        {"Abc.Sce", "MAP\\ABC.SCE.BLK"},
        {"abc.SCE.sce", "MAP\\ABC.SCE.BLK"},
    };
    for (const auto& [scene, blk] : paths) EXPECT_EQ(resolve_navigation_block_path(scene), blk) << scene;

    auto data = sce_test::make_game_data({{"MAP\\100.BLK", yeln_fixture::blk_file(1, std::vector<std::uint8_t>{0})},
                                          {"MAP\\200.BLK", {9, 0}}});
    auto loaded = load_navigation_block_grid(data.catalog, "map/100.sce");
    // The outer value says that loading did not fail, the inner one that a grid exists. A missing
    // BLK file is a success without a grid, while a file that cannot be decoded is an error.
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ((*loaded)->size, 1u);
    auto none = load_navigation_block_grid(data.catalog, "MAP\\300.SCE");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    auto bad = load_navigation_block_grid(data.catalog, "MAP\\200.SCE");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "MAP\\200.BLK is too small to contain a BLK header.");
}

TEST(NavigationPathfinding, NearestWalkableCellScansRingsInOrder) {
    // A blocked cell with four walkable orthogonal neighbours takes the upper one.
    const auto plus = grid_from({"#.#", ".#.", "#.#"});
    EXPECT_EQ(plus.nearest_walkable_cell(1, 1, 0), std::nullopt);
    EXPECT_EQ(plus.nearest_walkable_cell(1, 1, 1), (GridCell{1, 0}));
    EXPECT_EQ(plus.nearest_walkable_cell(1, 0, 5), (GridCell{1, 0}));

    // Ring 3's corner (d² = 18) wins over ring 4's straight cell (d² = 16).
    const auto rings = grid_from({"#########", "#########", "#########", "#########", "########.",
                                  "#########", "#########", "#########", "#######.#"});
    EXPECT_EQ(rings.nearest_walkable_cell(4, 4, 4), (GridCell{8, 4}));
    auto corner = rings;
    // Cells are indexed as x + y * size, so this opens (7, 7).
    corner.cells[7 + 7 * 9] = 0;
    EXPECT_EQ(corner.nearest_walkable_cell(4, 4, 4), (GridCell{7, 7}));
    EXPECT_EQ(corner.nearest_walkable_cell(4, 4, 2), std::nullopt);

    // Starts outside the grid scan their rings all the same, and starts at the
    // far ends of the i32 range neither overflow nor walk billions of rings.
    const auto open = grid_from({"....", "....", "....", "...."});
    EXPECT_EQ(open.nearest_walkable_cell(-3, 0, 2), std::nullopt);
    EXPECT_EQ(open.nearest_walkable_cell(-3, 0, 3), (GridCell{0, 0}));
    // From INT32_MIN + 1 column 0 is exactly INT32_MAX cells away, the last ring allowed; from
    // INT32_MIN it is 2^31. Squared distances come close to 2^62 here and need 64-bit arithmetic.
    EXPECT_EQ(open.nearest_walkable_cell(INT32_MIN + 1, INT32_MIN + 1, INT32_MAX), (GridCell{0, 0}));
    EXPECT_EQ(open.nearest_walkable_cell(INT32_MIN, INT32_MIN, INT32_MAX), std::nullopt);  // one ring too far
    EXPECT_EQ(open.nearest_walkable_cell(INT32_MAX, 1, INT32_MAX), (GridCell{3, 1}));
    const auto closed = grid_from({"##", "##"});
    EXPECT_EQ(closed.nearest_walkable_cell(0, 0, INT32_MAX), std::nullopt);
    EXPECT_EQ(closed.nearest_walkable_cell(INT32_MIN, INT32_MAX, INT32_MAX), std::nullopt);
}

TEST(NavigationPathfinding, HeapOrderAndHeuristic) {
    // pops_after(a, b): a leaves the heap later than b.
    struct Case {
        OpenNode a, b;
        bool later;
    };
    // The node fields are x, y, f and g. The last two cases make it a strict ordering, as the
    // standard heap functions require: swapped arguments and equal nodes both give false.
    const Case cases[] = {
        {{0, 0, 30, 0}, {0, 0, 20, 0}, true},   // higher f later
        {{0, 0, 20, 14}, {0, 0, 20, 10}, true},  // then higher g later
        {{0, 1, 20, 10}, {0, 2, 20, 10}, true},  // then lower y later
        {{1, 2, 20, 10}, {2, 2, 20, 10}, true},  // then lower x later
        {{2, 2, 20, 10}, {1, 2, 20, 10}, false},
        {{2, 2, 20, 10}, {2, 2, 20, 10}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(pops_after(c.a, c.b), c.later);

    EXPECT_EQ(octile_distance(0, 0, 3, 1), 10 * 2 + 14);
    EXPECT_EQ(octile_distance(5, 5, 5, 5), 0);
    // The true cost does not fit in 32 bits, so the result stops at INT32_MAX instead of wrapping
    // to a wrong small or negative one.
    EXPECT_EQ(octile_distance(INT32_MIN, INT32_MIN, INT32_MAX, 0), INT32_MAX);
}

TEST(NavigationPathfinding, SearchFollowsStepRulesAndTieOrder) {
    // Equal-cost routes: the heap pops (1,0) before (1,1), and (1,1) cannot
    // improve (2,1) afterwards, so the straight-then-diagonal route is kept.
    const auto open = grid_from({"...", "...", "..."});
    // Both routes cost 24. After the start, (1, 0) has g 10 + h 14 and (1, 1) has g 14 + h 10, so
    // f ties and the lower g pops first.
    EXPECT_EQ(open.find_path_cells(0, 0, 2, 1, options(100, 0, false)),
              (GridPath{{0, 0}, {1, 0}, {2, 1}}));

    // Cells touching only at a corner are not neighbours.
    const auto diagonal = grid_from({".#", "#."});
    EXPECT_EQ(diagonal.find_path_cells(0, 0, 1, 1, options(100, 0, false)), std::nullopt);
    const auto around = grid_from({".#.", "...", "..."});
    auto path = around.find_path_cells(0, 0, 2, 0, options(100, 0, false));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->front(), (GridCell{0, 0}));
    EXPECT_EQ(path->back(), (GridCell{2, 0}));
    expect_connected_steps(around, *path);
    EXPECT_EQ(path->size(), 5u);  // (0,0) (0,1)|(1,1) ... never the corner cut

    // An enclosed goal exhausts the heap.
    const auto walled = grid_from({"....#", "...#.", "....#", "#####", "#####"});
    EXPECT_EQ(walled.find_path_cells(0, 0, 4, 1, options(1000, 0, false)), std::nullopt);
}

TEST(NavigationPathfinding, ExpansionBudgetCountsEveryPop) {
    const auto corridor = grid_from({"...", "###", "###"});
    // Pops: start, (1,0), goal.
    EXPECT_EQ(corridor.find_path_cells(0, 0, 2, 0, options(2, 0, false)), std::nullopt);
    // The goal is accepted when it is popped, not when it is first seen, so its own pop has to fit
    // in the budget.
    EXPECT_EQ(corridor.find_path_cells(0, 0, 2, 0, options(3, 0, false)), (GridPath{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(corridor.find_path_cells(0, 0, 1, 0, options(0, 0, false)), std::nullopt);
    // Ends that snap to one cell need no search at all.
    const auto pocket = grid_from({"###", "#.#", "###"});
    EXPECT_EQ(pocket.find_path_cells(0, 0, 2, 2, options(0, 1, true)), (GridPath{{1, 1}}));
}

TEST(NavigationPathfinding, EndsSnapToWalkableCells) {
    const auto grid = grid_from({".....", "..#..", ".....", "####.", "#####"});
    // The blocked (2, 1) takes (2, 0), the first cell of its ring at distance 1, and (4, 4) takes
    // (4, 3). With radius 0 the same start fails, and 16 rings from (-50, -50) do not reach the
    // grid.
    auto path = grid.find_path_cells(2, 1, 4, 4, options(1000, 2, false));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->front(), (GridCell{2, 0}));
    EXPECT_EQ(path->back(), (GridCell{4, 3}));
    expect_connected_steps(grid, *path);
    EXPECT_EQ(grid.find_path_cells(2, 1, 0, 4, options(1000, 0, false)), std::nullopt);
    EXPECT_EQ(grid.find_path_cells(-50, -50, 4, 3, options(1000, 16, false)), std::nullopt);
}

TEST(NavigationPathfinding, SmoothingPullsStringsWithoutCuttingCorners) {
    std::vector<std::string_view> rows(10, "##########");
    rows[0] = rows[1] = "..........";
    const auto corridor = grid_from(rows);
    auto raw = corridor.find_path_cells(0, 0, 9, 0, options(1000, 0, false));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->size(), 10u);
    EXPECT_EQ(smooth_path(corridor, *raw), (GridPath{{0, 0}, {9, 0}}));
    // The smooth option has to match a separate smooth_path call on the raw path.
    EXPECT_EQ(corridor.find_path_cells(0, 0, 9, 0, options(1000, 0, true)), (GridPath{{0, 0}, {9, 0}}));

    const auto squeeze = grid_from({".#", "#."});
    EXPECT_FALSE(has_clear_line(squeeze, {0, 0}, {1, 1}));
    const auto wall = grid_from({"......", "..##..", "......", "......", "######", "######"});
    EXPECT_FALSE(has_clear_line(wall, {0, 1}, {5, 1}));
    EXPECT_TRUE(has_clear_line(wall, {0, 0}, {5, 0}));
    EXPECT_FALSE(has_clear_line(wall, {0, 0}, {6, 0}));  // target outside

    auto around = wall.find_path_cells(0, 1, 5, 1, options(1000, 0, false));
    ASSERT_TRUE(around);
    const GridPath smooth = smooth_path(wall, *around);
    EXPECT_LT(smooth.size(), around->size());
    EXPECT_EQ(smooth.front(), around->front());
    EXPECT_EQ(smooth.back(), around->back());
    for (std::size_t i = 0; i + 1 < smooth.size(); ++i) EXPECT_TRUE(has_clear_line(wall, smooth[i], smooth[i + 1]));

    // Short paths come back as they are; an anchor outside the grid steps one by one.
    EXPECT_EQ(smooth_path(wall, GridPath{{0, 0}, {5, 3}}), (GridPath{{0, 0}, {5, 3}}));
    const GridPath outside{{-1, 0}, {0, 0}, {1, 0}, {2, 0}};
    // No line from (-1, 0) counts as clear, so the next cell is taken anyway to keep moving. From
    // (0, 0) the line to (2, 0) is clear and (1, 0) drops out.
    EXPECT_EQ(smooth_path(wall, outside), (GridPath{{-1, 0}, {0, 0}, {2, 0}}));
}
