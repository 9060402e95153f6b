/*
 * Builds SCE byte buffers and hand-filled SceHeightmap values and pins how terrain is read from
 * them. A buffer goes through parse_sce_heightmap, whose result feeds the full-size mesh test; the
 * other terrain_space and mesh tests set the fields by hand, including min_height and max_height
 * where a range needs them. Source heights become world heights at 0.2 per step, and node columns
 * run against world x. Most expected numbers below follow from these two rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <yeln_fixture/sce.hpp>
#include <yeln_sce/heightmap.hpp>
#include <yeln_sce/terrain_mesh.hpp>
#include <yeln_sce/terrain_space.hpp>

using namespace yeln_sce;
using namespace yeln_sce::heightmap;
using yeln_fixture::SceWriter;

namespace {
// The step of 7 wraps within the byte, so the values are not sorted: for 81 bytes the peak 255
// sits at index 36 and the low 2 at index 73. Taking the first or last byte as minimum or maximum
// would therefore fail.
std::vector<std::uint8_t> ramp(std::size_t count) {
    std::vector<std::uint8_t> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return v;
}
}  // namespace

TEST(Heightmap, AcceptsOnlySquareSizesWithPowerOfTwoEdges) {
    for (std::size_t d = 2; d <= 258; ++d) {
        // The byte in front puts the tag at an odd offset, so the scan must not step by four. With
        // eight header bytes behind it the data starts at 1 + 8 = 9.
        auto sce = SceWriter().zeros(1).heightmap(ramp(d * d)).take();
        // Edges 3, 5, 9, 17, 33, 65, 129 and 257 pass. Edge 2 needs the lower bound, since 2 - 1 =
        // 1 is a power of two as well.
        const bool valid = d >= 3 && d <= 257 && std::has_single_bit(d - 1);
        auto map = parse_sce_heightmap(sce);
        ASSERT_EQ(map.has_value(), valid) << d;
        if (!valid) {
            EXPECT_EQ(map.error().message(), "Could not find a valid square terrain heightmap chunk in the SCE file.");
            continue;
        }
        EXPECT_EQ(map->width, d);
        EXPECT_EQ(map->height, d);
        EXPECT_EQ(map->block_offset, 1u);
        EXPECT_EQ(map->data_offset, 9u);
        EXPECT_EQ(map->heights.size(), d * d);
    }
}

TEST(Heightmap, FirstFitScanAndNodeMapLookup) {
    const auto heights = ramp(9 * 9);
    // A header claiming 36 bytes (d = 6) before the real block; then one whose payload runs past the end.
    SceWriter w;
    // 36 = 6 * 6 is square, but 6 - 1 = 5 is no power of two, so the scan moves on although the
    // payload is complete.
    w.block(0x210, 36, std::vector<std::uint8_t>(36, 1));
    w.node_map(0x206, std::vector<std::uint8_t>(4, 9));  // wrong size: passed over
    w.node_map(0x206, std::vector<std::uint8_t>(81, 5));
    w.node_map(0x207, std::vector<std::uint8_t>(81, 2));
    w.heightmap(heights);
    w.node_map(0x208, std::vector<std::uint8_t>(81, 2));
    w.node_map(0x206, std::vector<std::uint8_t>(81, 50));  // later one of the right size: ignored
    w.block(0x211, 81, std::vector<std::uint8_t>(10, 0));  // right size, payload cut: absent
    auto sce = w.take();
    auto map = parse_sce_heightmap(sce);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->width, 9u);
    EXPECT_EQ(map->heights, heights);
    EXPECT_EQ(map->min_height, *std::min_element(heights.begin(), heights.end()));
    EXPECT_EQ(map->max_height, *std::max_element(heights.begin(), heights.end()));
    ASSERT_TRUE(map->node_map_206);
    // A 9 here would mean the short map was taken, a 50 the later one.
    EXPECT_EQ((*map->node_map_206)[0], 5);
    EXPECT_TRUE(map->node_map_207);
    EXPECT_TRUE(map->node_map_208);
    EXPECT_FALSE(map->node_map_211);
    EXPECT_FALSE(map->dis_world_heights);

    // A truncated right-sized header ends the lookup even when a complete map follows.
    SceWriter cut;
    cut.heightmap(heights).u32(0x206).u32(81).zeros(4);
    auto bytes = cut.take();
    EXPECT_FALSE(find_node_map(bytes, 0x206, 81));
    // Truncating the heightmap's own payload rejects it.
    auto whole = SceWriter().heightmap(heights).take();
    whole.pop_back();
    EXPECT_FALSE(parse_sce_heightmap(whole));
}

TEST(TerrainSpace, WorldHeightRuleAndRange) {
    SceHeightmap m;
    m.width = m.height = 3;
    m.heights = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    m.min_height = 10;
    m.max_height = 90;
    EXPECT_FLOAT_EQ(terrain_space::get_world_height_from_terrain_node(m, 1), 4.0f);
    // Node 99 lies past the nine heights and yields 0 instead of a read out of bounds.
    EXPECT_EQ(terrain_space::get_world_height_from_terrain_node(m, 99), 0.0f);
    auto range = terrain_space::get_world_height_range(m);
    EXPECT_FLOAT_EQ(range.first, 2.0f);
    EXPECT_FLOAT_EQ(range.second, 18.0f);

    // 0x206 counts only together with 0x207; 0x208 = 2 adds half a unit.
    m.node_map_206 = std::vector<std::uint8_t>(9, 6);
    m.node_map_208 = std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_FLOAT_EQ(terrain_space::get_world_height_from_terrain_node(m, 0), 2.5f);
    m.node_map_207 = std::vector<std::uint8_t>(9, 1);
    // With both maps present the pair 6 and 1 adds 5, so node 0 gives 2 + 0.5 + 5 = 7.5. Node 8
    // has 0x208 = 1, which adds nothing: 18 + 5 = 23.
    EXPECT_FLOAT_EQ(terrain_space::get_world_height_from_terrain_node(m, 0), 7.5f);
    EXPECT_FLOAT_EQ(terrain_space::get_world_height_from_terrain_node(m, 8), 23.0f);
    // The range has to include these additions; min_height and max_height alone would still give 2
    // and 18.
    range = terrain_space::get_world_height_range(m);
    EXPECT_FLOAT_EQ(range.first, 7.5f);
    EXPECT_FLOAT_EQ(range.second, 23.0f);

    // District heights win where they reach; nodes past their end fall back.
    m.dis_world_heights = std::vector<float>{-100.0f, 100.0f};
    EXPECT_EQ(terrain_space::get_world_height_from_terrain_node(m, 1), 100.0f);
    // Node 2 goes back to the node map rule: 30 * 0.2 + 5 = 11, its 0x208 value being 0.
    EXPECT_FLOAT_EQ(terrain_space::get_world_height_from_terrain_node(m, 2), 11.0f);
    range = terrain_space::get_world_height_range(m);
    EXPECT_EQ(range.first, -100.0f);
    EXPECT_EQ(range.second, 100.0f);

    SceHeightmap empty;
    // A list that is present but empty gives an inverted range, with first greater than second, so
    // a caller cannot assume that the two are ordered.
    empty.dis_world_heights = std::vector<float>{};
    range = terrain_space::get_world_height_range(empty);
    EXPECT_EQ(range.first, std::numeric_limits<float>::infinity());
    EXPECT_EQ(range.second, -std::numeric_limits<float>::infinity());
}

TEST(TerrainSpace, PlacementExclusionMask) {
    const auto compact = SceneWorldConfig::compact();
    SceHeightmap m;
    m.width = m.height = 3;
    m.heights.assign(9, 0);
    EXPECT_FALSE(terrain_space::excludes_authored_placement_at_world_position(m, 128, 128, compact));
    // Only node column 0, row 2 is excluded: world x = world_max, z = world_max.
    m.placement_exclusion_mask = std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1, 0, 0};
    struct Case {
        float x, z;
        bool excluded;
    };
    const float nan = std::nanf("");
    // Nodes stand 128 apart and a position belongs to the nearer one, so the switch lies at 192:
    // 193 / 128 rounds to row 2 and 191 / 128 to row 1. Positions beyond the edge clamp to the
    // border node. Converting NaN or -1e30 to an integer is undefined in C++, so both must be
    // dealt with while still floats.
    const Case cases[] = {{256, 256, true}, {0, 256, false}, {500, 1e9f, true}, {193, 193, true},
                          {191, 191, false}, {nan, 256, false}, {256, -1e30f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(terrain_space::excludes_authored_placement_at_world_position(m, c.x, c.z, compact), c.excluded)
            << c.x << "," << c.z;
    // Entry 6 is still there, but a mask of 8 entries does not match the 9 nodes and is ignored as
    // a whole.
    m.placement_exclusion_mask->pop_back();
    EXPECT_FALSE(terrain_space::excludes_authored_placement_at_world_position(m, 256, 256, compact));
}

TEST(TerrainMesh, LayoutOfTheFullSizeGrid) {
    auto heights = ramp(257 * 257);
    auto sce = SceWriter().heightmap(heights).take();
    auto map = parse_sce_heightmap(sce);
    ASSERT_TRUE(map);
    for (const auto& config : {SceneWorldConfig::compact(), SceneWorldConfig::wide()}) {
        const auto mesh = terrain_mesh::build_terrain_mesh_data(*map, 1.5f, config);
        ASSERT_EQ(mesh.positions.size(), 66049u);
        // 256 * 256 cells with two triangles each need 393216 indices. The highest vertex index is
        // 66048, which does not fit in 16 bits.
        ASSERT_EQ(mesh.indices.size(), 393216u);
        EXPECT_EQ(mesh.normals.size(), 66049u);
        EXPECT_EQ(mesh.center, config.world_min + config.world_size / 2);
        // Positions are relative to mesh.center, so they run from -half to +half whatever
        // world_min is.
        const float half = config.world_size / 2;
        // Vertex 0 takes node column 256, row 0: the x axis is mirrored.
        EXPECT_EQ(mesh.positions[0][0], -half);
        EXPECT_EQ(mesh.positions[0][2], -half);
        EXPECT_FLOAT_EQ(mesh.positions[0][1], heights[256] * 0.2f + 1.5f);
        EXPECT_EQ(mesh.uvs[0], (std::array<float, 2>{1.0f, 0.0f}));
        EXPECT_EQ(mesh.positions.back()[0], half);
        EXPECT_EQ(mesh.uvs.back(), (std::array<float, 2>{0.0f, 1.0f}));
        // Vertex 257 lies one row after vertex 0. Both triangles are wound so that their normals
        // point up; swapping two indices would turn a face over.
        EXPECT_EQ((std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 6)),
                  (std::vector<std::uint32_t>{0, 257, 1, 1, 257, 258}));
    }
}

TEST(TerrainMesh, NormalsFollowTheSlope) {
    SceHeightmap flat;
    flat.width = flat.height = 3;
    flat.heights.assign(9, 40);
    auto mesh = terrain_mesh::build_terrain_mesh_data(flat, 0.0f, SceneWorldConfig::compact());
    for (const auto& n : mesh.normals) EXPECT_EQ(n, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));

    // Heights grow with the node column, which runs against world x: the
    // ground falls towards +x and its normals lean that way.
    SceHeightmap slope = flat;
    slope.heights = {0, 50, 100, 0, 50, 100, 0, 50, 100};
    slope.width = slope.height = 3;
    mesh = terrain_mesh::build_terrain_mesh_data(slope, 0.0f, SceneWorldConfig::compact());
    // Vertex 4 is the centre of the 3 by 3 grid, so it has neighbours on all four sides and no
    // border case affects its slope.
    const auto& n = mesh.normals[4];
    EXPECT_GT(n[0], 0.0f);
    EXPECT_GT(n[1], 0.0f);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);

    SceHeightmap none;
    mesh = terrain_mesh::build_terrain_mesh_data(none, 0.0f, SceneWorldConfig::compact());
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(mesh.indices.empty());
}
