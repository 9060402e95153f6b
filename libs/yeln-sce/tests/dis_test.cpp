/*
 * Checks when and how the district files of one scene replace the heights, atlas UVs and placement
 * mask of an SCE heightmap. Helpers turn a height function into in-memory .dis files, a catalog is
 * built from them, and apply_scene_dis_terrain_override runs on a blank map and returns a status
 * variant. The tests match that status against Applied, Unavailable or NotApplicable and then look
 * at the map's optional fields. Many expectations rest on the vertex order of district_vertices
 * and on the order in which districts are read, so changing either one changes which message comes
 * out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <yeln_fixture/dis.hpp>
#include <yeln_sce/terrain_dis.hpp>

#include "test_support.hpp"

using namespace yeln_sce;
using namespace yeln_sce::terrain_dis;
using yeln_fixture::DisVertexRecord;

namespace {

using HeightFn = std::function<float(std::size_t col, std::size_t row)>;

// The optional DIS fields are left unset, so a test can tell from them whether the override wrote
// anything to the map.
heightmap::SceHeightmap blank_heightmap(std::size_t d) {
    heightmap::SceHeightmap map;
    map.width = map.height = d;
    map.heights.assign(d * d, 3);
    return map;
}

// The 1024 vertices of district (a, b) of a d-node grid in the compact frame:
// world height h(col, row), UVs naming the cell and the corner.
std::vector<DisVertexRecord> district_vertices(std::size_t d, std::size_t a, std::size_t b, const HeightFn& h) {
    // The grid spans 1280 world units whatever d is, so a cell is 80 wide at 17 nodes and 40 wide
    // at 33.
    const float cell = 256.0f * 5.0f / static_cast<float>(d - 1);
    std::vector<DisVertexRecord> out;
    // Cells go row by row with four vertices each, so cell (c, r) starts at (c + r × 16) × 4.
    // Within a cell, 0 is corner (1, 1), 1 is (0, 0), 2 is (1, 0) and 3 is (0, 1). The failure
    // tests edit vertices by these indices and depend on this order.
    for (std::size_t r = 0; r < 16; ++r) {
        for (std::size_t c = 0; c < 16; ++c) {
            const std::size_t col = a * 16 + c;
            const std::size_t row = b * 16 + r;
            // Corners deliberately out of order.
            for (auto [dc, dr] : {std::pair{1, 1}, {0, 0}, {1, 0}, {0, 1}}) {
                // The offset carries the last cell of a district to its 17th node, so neighbouring
                // districts both write the edge they share: node 16 belongs to district 0 and to
                // district 1.
                const std::size_t nc = col + static_cast<std::size_t>(dc);
                const std::size_t nr = row + static_cast<std::size_t>(dr);
                DisVertexRecord v;
                v.x = static_cast<float>(nc) * cell;
                v.z = static_cast<float>(nr) * cell;
                // Positions in the file are five times the world height, so 1.5 is stored as 7.5
                // and a stored 50 is reported as 10.
                v.y = h(nc, nr) * 5.0f;
                // Column and row count across the whole grid, not within the district, which makes
                // the UVs of every cell corner distinct.
                v.uv = {static_cast<float>(col), static_cast<float>(row), static_cast<float>(dc),
                        static_cast<float>(dr), 0, 0, 0, 1};
                out.push_back(v);
            }
        }
    }
    return out;
}

std::string district_name(std::size_t a, std::size_t b) { return fmt::format("Map\\30400_{:02}_{:02}.dis", a, b); }

sce_test::Files districts(std::size_t d, const HeightFn& h) {
    sce_test::Files files;
    // 17 nodes give one district per side and 33 give two. The division drops a remainder, so d -
    // 1 must be a multiple of 16 for the files to cover the grid.
    const std::size_t n = (d - 1) / 16;
    for (std::size_t b = 0; b < n; ++b)
        for (std::size_t a = 0; a < n; ++a)
            files[district_name(a, b)] = yeln_fixture::dis_file(district_vertices(d, a, b, h));
    return files;
}

// One column stands apart from the rest, so the exclusion mask has nodes to mark and nodes to
// leave free.
const HeightFn kRaisedFirstColumn = [](std::size_t col, std::size_t) { return col == 0 ? 3.0f : 1.5f; };

// Returns text for the other statuses too, since std::get would throw on them and hide the
// comparison that failed.
std::string unavailable_message(const TerrainDisOverrideStatus& s) {
    const auto* u = std::get_if<Unavailable>(&s);
    return u ? u->message : "(not unavailable)";
}

}  // namespace

TEST(TerrainDis, OnlyTheDistrictSceneIsTouched) {
    for (const char* path : {"map/30400.sce", "MAP\\30400.SCE", "maps\\30400.Sce"}) EXPECT_TRUE(is_dis_scene(path)) << path;
    // Near misses: a doubled suffix, an extra digit and a different scene number.
    for (const char* path : {"MAP\\30400.SCE.SCE", "MAP\\304000.SCE", "MAP\\100.SCE"})
        EXPECT_FALSE(is_dis_scene(path)) << path;
    // The catalog does hold valid districts, so NotApplicable below can only come from the scene
    // path.
    auto data = sce_test::make_game_data(districts(17, kRaisedFirstColumn));
    auto map = blank_heightmap(17);
    EXPECT_TRUE(std::holds_alternative<NotApplicable>(
        apply_scene_dis_terrain_override(data.catalog, "MAP\\100.SCE", SceneWorldConfig::compact(), map)));
    EXPECT_FALSE(map.dis_world_heights);
}

TEST(TerrainDis, SingleDistrictReplacesHeightsUvsAndMarksTheFlatCentre) {
    auto data = sce_test::make_game_data(districts(17, kRaisedFirstColumn));
    auto map = blank_heightmap(17);
    const auto status = apply_scene_dis_terrain_override(data.catalog, "map/30400.sce", SceneWorldConfig::compact(), map);
    ASSERT_TRUE(std::holds_alternative<Applied>(status)) << unavailable_message(status);
    // One file, 16 × 16 × 4 = 1024 vertices and 17 × 17 = 289 height nodes. Of those, 272 are
    // excluded: the 16 columns at 1.5 times 17 rows. The last 1024 counts the cell corners that
    // received UVs.
    EXPECT_EQ(std::get<Applied>(status), (Applied{"30400", 1, 1024, 289, 17 * 16, 1024}));
    ASSERT_TRUE(map.dis_world_heights && map.dis_cooked_atlas_uvs && map.placement_exclusion_mask);
    EXPECT_FLOAT_EQ((*map.dis_world_heights)[0], 3.0f);
    // Nodes are stored row by row, so 5 + 2 × 17 = 39 is column 5 of row 2.
    EXPECT_FLOAT_EQ((*map.dis_world_heights)[5 + 2 * 17], 1.5f);
    // Corner (dc, dr) of cell (col, row) at (col + row × 16) × 4 + dc × 2 + dr.
    const auto& uv = (*map.dis_cooked_atlas_uvs)[(3 + 7 * 16) * 4 + 1 * 2 + 0];
    // The index is (3 + 112) × 4 + 2 = 462. Corner (1, 1) comes first in the file but last in this
    // array, so corners have to be placed by position and not by file order.
    EXPECT_EQ(uv, (std::array<float, 8>{3, 7, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ((*map.placement_exclusion_mask)[0], 0);
    // Node (0, 0) stands at 3.0 and stays free, while its neighbour at 1.5 is excluded.
    EXPECT_EQ((*map.placement_exclusion_mask)[1], 1);

    // Without the raised column, the whole 17 × 17 grid is flat and every node is excluded.
    auto flat_data = sce_test::make_game_data(districts(17, [](std::size_t, std::size_t) { return 2.0f; }));
    auto flat = blank_heightmap(17);
    const auto all = apply_scene_dis_terrain_override(flat_data.catalog, "MAP\\30400.SCE", SceneWorldConfig::compact(), flat);
    ASSERT_TRUE(std::holds_alternative<Applied>(all));
    EXPECT_EQ(std::get<Applied>(all).exclusion_nodes, 289u);
}

TEST(TerrainDis, FourDistrictsShareTheirEdges) {
    // The second district in each row repeats the shared edge 0.0004 higher:
    // within tolerance, and the first value stays.
    sce_test::Files files;
    // The lambda captures a, so node column 16 gets 1.0 from the left district and 1.0004 from the
    // right one. A single height function of column and row could not give two values for one
    // node.
    for (std::size_t b = 0; b < 2; ++b)
        for (std::size_t a = 0; a < 2; ++a)
            files[district_name(a, b)] = yeln_fixture::dis_file(district_vertices(
                33, a, b, [a](std::size_t col, std::size_t) { return 1.0f + (a == 1 && col == 16 ? 0.0004f : 0.0f); }));
    auto data = sce_test::make_game_data(files);
    auto map = blank_heightmap(33);
    const auto status = apply_scene_dis_terrain_override(data.catalog, "MAP\\30400.SCE", SceneWorldConfig::compact(), map);
    ASSERT_TRUE(std::holds_alternative<Applied>(status)) << unavailable_message(status);
    // Nodes on shared edges count once, giving 33 × 33 = 1089, although the files hold 4096
    // vertices. UVs belong to cells, which share nothing, so all 32 × 32 × 4 corners count.
    EXPECT_EQ(std::get<Applied>(status), (Applied{"30400", 4, 4096, 33 * 33, 33 * 33, 32 * 32 * 4}));
    // The float comparison allows a few units in the last place, so 1.0004 would fail here.
    EXPECT_FLOAT_EQ((*map.dis_world_heights)[16], 1.0f);
}

TEST(TerrainDis, EveryProblemLeavesTheSceHeightsAlone) {
    const auto config = SceneWorldConfig::compact();
    using Mutate = std::function<void(std::vector<DisVertexRecord>&)>;
    // Each case spoils one valid district and names the message that must win, even where the edit
    // also leaves a later check unsatisfied.
    struct Case {
        const char* what;
        Mutate mutate;
        std::string message;
    };
    const float cell = 80.0f;
    // 241.6 is 3.02 cells, too far from node 3, and 1360 is node 17 where 16 is the last. Vertex 5
    // is corner (0, 0) of cell 1, so it clashes with the 1.5 that cell 0 already gave node (1, 0).
    // NaN differs from itself, so two equal NaN UVs still conflict. In "height coverage", node (0,
    // 0) belongs to no other cell and is lost; a UV corner is lost too, but heights are reported
    // first.
    const std::vector<Case> cases = {
        {"non-finite", [](auto& v) { v[5].z = std::nanf(""); }, "DIS terrain contains a non-finite vertex position."},
        {"off grid", [&](auto& v) { v[1].x = 3.02f * cell; },
         "DIS terrain coordinate 241.6 does not align to the 17-node terrain grid."},
        {"beyond grid", [&](auto& v) { v[1].z = 17.0f * cell; },
         "DIS terrain coordinate 1360 does not align to the 17-node terrain grid."},
        {"conflicting height", [](auto& v) { v[5].y = 50.0f; },
         "DIS terrain has conflicting heights 1.5 and 10 at node (1, 0)."},
        {"outside", [&](auto& v) {
             for (std::size_t k = 0; k < 4; ++k) {
                 // The whole cell moves to the last node column, where a cell would need a column
                 // 17 to its right.
                 v[k].x = 16.0f * cell;
                 // 7.5 is the stored form of 1.5, the height already used in that column, so the
                 // conflict check passes and the cell check is reached.
                 v[k].y = 7.5f;
             }
         },
         "DIS cooked terrain cell lies outside the terrain grid."},
        {"not adjacent", [&](auto& v) { v[0].x = 2.0f * cell; v[0].y = 7.5f; },
         "DIS cooked terrain cell does not contain four adjacent corners."},
        {"conflicting uv", [](auto& v) { v[3] = v[1]; v[3].uv[7] = 0.5f; },
         "DIS cooked terrain contains conflicting atlas UVs for one cell corner."},
        {"nan uv", [](auto& v) { v[3] = v[1]; v[1].uv[7] = std::nanf(""); v[3].uv[7] = std::nanf(""); },
         "DIS cooked terrain contains conflicting atlas UVs for one cell corner."},
        // Cell (1, 1) names only three corners; its node (1, 1) still has a height.
        {"uv coverage", [](auto& v) { const std::size_t g = (1 + 16) * 4; v[g + 1] = v[g + 2]; },
         "DIS terrain covered 1023 of 1024 cooked atlas UV vertices; retaining SCE terrain."},
        {"height coverage", [](auto& v) { v[1] = v[2]; },
         "DIS terrain covered 288 of 289 height nodes; retaining SCE heights."},
    };
    for (const auto& c : cases) {
        auto vertices = district_vertices(17, 0, 0, kRaisedFirstColumn);
        c.mutate(vertices);
        auto data = sce_test::make_game_data({{district_name(0, 0), yeln_fixture::dis_file(vertices)}});
        auto map = blank_heightmap(17);
        const auto status = apply_scene_dis_terrain_override(data.catalog, "MAP\\30400.SCE", config, map);
        EXPECT_EQ(unavailable_message(status), c.message) << c.what;
        // A failure found late must not leave some of the results behind, so none of the three
        // fields may be set.
        EXPECT_FALSE(map.dis_world_heights || map.placement_exclusion_mask || map.dis_cooked_atlas_uvs) << c.what;
    }

    // A vertex within 0.01 of its node is accepted as that node.
    auto near = district_vertices(17, 0, 0, kRaisedFirstColumn);
    // Corner (0, 0) of cell 3 moves by 0.4 units, to 3.005 cells, which still snaps to node 3.
    near[1 + 3 * 4].x += 0.005f * cell;
    auto near_data = sce_test::make_game_data({{district_name(0, 0), yeln_fixture::dis_file(near)}});
    auto near_map = blank_heightmap(17);
    EXPECT_TRUE(std::holds_alternative<Applied>(
        apply_scene_dis_terrain_override(near_data.catalog, "MAP\\30400.SCE", config, near_map)));
}

TEST(TerrainDis, GridFilesAndFrameChecks) {
    const auto all = districts(33, kRaisedFirstColumn);
    auto truncated_files = all;
    auto& last = truncated_files[district_name(1, 0)];
    last.pop_back();
    auto missing_files = all;
    // This is the last district read, so three good ones come before the failure and still must
    // not reach the map.
    missing_files.erase(district_name(1, 1));
    // Districts are read row by row (the second number outer): 01_00 comes before 00_01.
    auto order_files = truncated_files;
    // Now 01_00 is cut short and 00_01 is absent. The parse error is expected because the cut file
    // is read first.
    order_files.erase(district_name(0, 1));
    auto one = districts(17, kRaisedFirstColumn);

    // The pointers refer to the file sets above, which must outlive the cases.
    struct Case {
        const sce_test::Files* files;
        std::size_t width, height;
        SceneWorldConfig config;
        std::string message;
    };
    const auto compact = SceneWorldConfig::compact();
    // The grid is checked before any file matters: 9 nodes make 8 cells, less than one district. A
    // 1x1 map is square but has no cells, and gets the same message as 17x16. A NaN divisor must
    // fail like zero, which a plain "<= 0" test would let through. The last case has a valid
    // divisor but one span of zero.
    const std::vector<Case> cases = {
        {&one, 9, 9, compact, "Terrain cell count 8 is not divisible by the DIS file span 16."},
        {&one, 17, 16, compact, "DIS terrain override requires a square heightmap, got 17x16."},
        {&one, 1, 1, compact, "DIS terrain override requires a square heightmap, got 1x1."},
        {&missing_files, 33, 33, compact, "Required terrain district Map\\30400_01_01.dis is missing; retaining SCE heights."},
        {&truncated_files, 33, 33, compact,
         "Failed to parse terrain district Map\\30400_01_00.dis: DIS terrain payload is truncated."},
        {&order_files, 33, 33, compact,
         "Failed to parse terrain district Map\\30400_01_00.dis: DIS terrain payload is truncated."},
        {&one, 17, 17, {0.0f, 0.0f, 256.0f, 256.0f}, "Scene placement divisor must be positive for DIS terrain mapping."},
        {&one, 17, 17, {std::nanf(""), 0.0f, 256.0f, 256.0f},
         "Scene placement divisor must be positive for DIS terrain mapping."},
        {&one, 17, 17, {5.0f, 0.0f, 256.0f, 0.0f}, "Scene world span must be positive for DIS terrain mapping."},
    };
    for (const auto& c : cases) {
        auto data = sce_test::make_game_data(*c.files);
        auto map = blank_heightmap(c.width);
        // Just the field changes; heights keeps width × width entries.
        map.height = c.height;
        const auto status = apply_scene_dis_terrain_override(data.catalog, "MAP\\30400.SCE", c.config, map);
        EXPECT_EQ(unavailable_message(status), c.message);
        EXPECT_FALSE(map.dis_world_heights);
    }
}

TEST(TerrainDis, CursorFailures) {
    std::vector<std::uint8_t> bytes{1, 0, 0, 0, 9};
    DisCursor cursor(bytes);
    EXPECT_EQ(cursor.take(6).error().message(), "DIS terrain payload is truncated.");
    // Moves the cursor off zero for the next check: 1 + SIZE_MAX wraps around, whereas from
    // position 0 the sum would not overflow and would merely exceed the data.
    EXPECT_TRUE(cursor.take(1));
    EXPECT_EQ(cursor.take(SIZE_MAX).error().message(), "DIS cursor overflowed.");
    DisCursor counted(bytes);
    // The first four bytes hold the count 1 in little-endian order. One record of 2 bytes is asked
    // for and a single byte is left.
    EXPECT_EQ(counted.skip_counted_records(2).error().message(), "DIS terrain payload is truncated.");
    std::vector<std::uint8_t> huge{0xFF, 0xFF, 0xFF, 0xFF};
    DisCursor big(huge);
    // The count times the record size overflows, and must fail instead of wrapping to a small
    // skip.
    EXPECT_FALSE(big.skip_counted_records(SIZE_MAX));
    EXPECT_EQ(parse_dis_vertices(bytes).error().message(), "DIS terrain payload is truncated.");
}
