/*
 * Tests how the decal refiner picks the piece map whose neighbouring pieces join best. A synthetic
 * atlas gives each of 16 pieces a flat alpha, so the cost of an edge follows from two known
 * numbers. The small grid places two pieces side by side, and the expected winner changes with the
 * scene path, because some scenes also count blank neighbours. Further tests pin down the
 * candidate table, the edge and adjacency helpers, ties and the error path.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <yeln_sce/terrain_decal_refiner.hpp>

using namespace yeln_sce;
using namespace yeln_sce::terrain_decal_refiner;

namespace {

// Pieces are numbered row by row in a 4 × 4 block, so piece k sits in row k / 4 and column k % 4.
constexpr PieceMap kIdentity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Column c becomes 3 - c within the same row: piece 6, in row 1 and column 2, maps to 5.
constexpr PieceMap kMirrorColumn = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
// Row r becomes 3 - r in the same column, so piece 1 maps to 13.
constexpr PieceMap kMirrorRow = {12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3};

// One 512 × 256 slot whose pieces are solid white at the given alphas.
yeln_dds::DecodedDdsImage piece_atlas(const std::array<std::uint8_t, 16>& alphas) {
    yeln_dds::DecodedDdsImage image;
    image.width = 512;
    image.height = 256;
    // The pieces fill four columns of 64 pixels, which is the left 256 of 512; the right half
    // stays transparent.
    image.rgba.assign(512 * 256 * 4, 0);
    for (std::size_t k = 0; k < 16; ++k)
        for (std::size_t y = 64 * (k / 4); y < 64 * (k / 4) + 64; ++y)
            for (std::size_t x = 64 * (k % 4); x < 64 * (k % 4) + 64; ++x) {
                auto* p = &image.rgba[(y * 512 + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = alphas[k];
            }
    return image;
}

terrain_atlas::TerrainAtlasLayout one_slot() {
    terrain_atlas::TerrainAtlasLayout layout;
    layout.slots = {{0, 0}};
    layout.slot_count = 1;
    layout.width = 512;
    layout.height = 256;
    return layout;
}

// A 2 × 2 grid of terrain id 1; decal layer 3 holds pieces 0 and 1 side by side.
terrain_layer::SceTerrainLayerGrid pair_grid() {
    terrain_layer::SceTerrainLayerGrid grid;
    grid.cells_per_side = 2;
    grid.base_ids.assign(4, 1);
    grid.cell_values.assign(4, 0);
    grid.decal_layers = {std::vector<std::uint8_t>(4, 0), std::vector<std::uint8_t>(4, 0),
                         std::vector<std::uint8_t>{0x10, 0x11, 0, 0}};
    return grid;
}

// Under the identity pieces 0 and 1 meet (alphas 10 | 250); mirroring the
// column makes them 3 | 2 (100 | 100), mirroring the row 12 | 13 (60 | 30).
constexpr std::array<std::uint8_t, 16> kAlphas = {10, 250, 100, 100, 180, 0, 0, 0, 220, 0, 0, 0, 60, 30, 0, 0};

}  // namespace

TEST(TerrainDecalRefiner, CandidateMapsAreTheBitRearrangements) {
    const auto& maps = candidate_piece_maps();
    EXPECT_EQ(maps[0], kIdentity);
    // Swaps bits 0 and 3 of the piece number: 1 becomes 8, 8 becomes 1, while 2 and 4 stay.
    EXPECT_EQ(maps[3], (PieceMap{0, 8, 2, 10, 4, 12, 6, 14, 1, 9, 3, 11, 5, 13, 7, 15}));
    EXPECT_EQ(maps[7], (PieceMap{0, 2, 1, 3, 8, 10, 9, 11, 4, 6, 5, 7, 12, 14, 13, 15}));
    // Exchanges the row bits with the column bits, which transposes the block: 1 becomes 4.
    EXPECT_EQ(maps[8], (PieceMap{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));
    // Reverses all four bits, so 3 becomes 12.
    EXPECT_EQ(maps[9], (PieceMap{0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}));
    EXPECT_EQ(maps[10], kMirrorColumn);
    EXPECT_EQ(maps[11], kMirrorRow);
}

TEST(TerrainDecalRefiner, EdgesAndAdjacency) {
    const auto atlas = piece_atlas(kAlphas);
    const auto slot = build_slot_edge_data(atlas, {0, 0});
    EXPECT_FLOAT_EQ(slot.piece_edges[1].left.alpha[0], 250.0f / 255.0f);
    EXPECT_FLOAT_EQ(slot.piece_edges[1].left.rgb[2], 250.0f / 255.0f);  // premultiplied
    // One alpha for each of the 64 pixels along the side, and three colour values per pixel, which
    // makes 192.
    EXPECT_EQ(slot.piece_edges[1].right.alpha.size(), 64u);
    EXPECT_EQ(slot.piece_edges[1].right.rgb.size(), 192u);
    // Pixels outside the image read as zero.
    const auto outside = extract_premultiplied_rgb_edge(atlas.rgba, atlas.width, 500, 255, 1, 1);
    EXPECT_FLOAT_EQ(outside.alpha[1], 0.0f);

    terrain_layer::TerrainSlotMap slots;
    slots.fill(terrain_layer::NO_SLOT);
    // Only terrain 1 gets a slot, so the 0x24 cell, which is terrain 2, has none.
    slots[1] = 0;
    // Row 0: piece 3 then a decal without a slot; row 1: piece 5 under it.
    const std::vector<std::uint8_t> layer = {0x13, 0x24, 0x15, 0x00};
    const auto plain = build_adjacency_counts(layer, 2, slots, false, 1.0f);
    // Only piece 3 above piece 5 counts, as both have a slot. The leading 1 in the key marks a
    // vertical pair, 0 a horizontal one.
    EXPECT_EQ(plain, (AdjacencyCounts{{adjacency_key(1, 0, 3, 0, 5), 1.0f}}));
    const auto blanks = build_adjacency_counts(layer, 2, slots, true, 0.5f);
    // With blanks counted, the right sides of pieces 3 and 5 are added at the lower weight. The
    // neighbour without a slot is treated like the empty cell, and sides on the border of the grid
    // add nothing.
    EXPECT_EQ(blanks, (AdjacencyCounts{{adjacency_key(1, 0, 3, 0, 5), 1.0f},
                                        {adjacency_key(0, 0, 3, BLANK_NEIGHBOUR_SLOT, 0), 0.5f},
                                        {adjacency_key(0, 0, 5, BLANK_NEIGHBOUR_SLOT, 0), 0.5f}}));
    // Each argument takes one byte, with the first in the lowest.
    EXPECT_EQ(adjacency_key(1, 2, 3, 4, 5), 0x0504030201ull);
}

TEST(TerrainDecalRefiner, ChoosesTheMapWhosePiecesJoinBest) {
    const auto atlas = piece_atlas(kAlphas);
    auto grid = pair_grid();
    auto ordinary = refine_terrain_decal_piece_maps("MAP\\100.SCE", grid, atlas, one_slot());
    ASSERT_TRUE(ordinary);
    EXPECT_FALSE(ordinary->identity);
    // All three layers receive the same map, although only the third one holds decals.
    EXPECT_EQ(ordinary->piece_maps, (std::array<PieceMap, 3>{kMirrorColumn, kMirrorColumn, kMirrorColumn}));

    // Ordinary scenes look at decal layer 3 alone and ignore blank edges.
    grid.decal_layers[0] = {0x1C, 0, 0, 0x1D};
    grid.decal_layers[1] = {0, 0x12, 0x13, 0};
    EXPECT_EQ(refine_terrain_decal_piece_maps("MAP\\100.SCE", grid, atlas, one_slot())->piece_maps[0], kMirrorColumn);

    // The cross-layer scenes count the blank cells below the pair: dark
    // bottom edges (mirrored row: 60 and 30) now win.
    auto cross_grid = pair_grid();
    // Slash direction and letter case vary on purpose, as neither may affect the match.
    for (const char* path : {"map/10300.sce", "MAP\\10800.SCE", "map\\20100.Sce"}) {
        auto cross = refine_terrain_decal_piece_maps(path, cross_grid, atlas, one_slot());
        ASSERT_TRUE(cross);
        EXPECT_EQ(cross->piece_maps[2], kMirrorRow) << path;
    }
    // Near misses: another extension, one extra character in the name, and another directory. They
    // must behave like ordinary scenes.
    for (const char* path : {"MAP\\10300.SC2", "MAP\\10300X.SCE", "maps\\20100.SCE"}) {
        EXPECT_FALSE(is_cross_layer_scene(path)) << path;
        EXPECT_EQ(refine_terrain_decal_piece_maps(path, cross_grid, atlas, one_slot())->piece_maps[2], kMirrorColumn);
    }
}

TEST(TerrainDecalRefiner, IdentityWhenNothingToJudgeOrAllEqual) {
    auto grid = pair_grid();
    grid.decal_layers[2].assign(4, 0);
    // Adjoining pieces in the first layer are not judged for an ordinary scene, so with the third
    // layer empty there is nothing to compare.
    grid.decal_layers[0] = {0x10, 0x11, 0x12, 0x13};
    auto empty = refine_terrain_decal_piece_maps("MAP\\100.SCE", grid, piece_atlas(kAlphas), one_slot());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->identity);
    EXPECT_EQ(empty->piece_maps[1], kIdentity);

    // Every candidate costs the same: the first in the table wins.
    std::array<std::uint8_t, 16> same{};
    same.fill(90);
    auto tie = refine_terrain_decal_piece_maps("MAP\\100.SCE", pair_grid(), piece_atlas(same), one_slot());
    ASSERT_TRUE(tie);
    EXPECT_TRUE(tie->identity);

    auto no_slots = one_slot();
    no_slots.slot_count = 0;
    auto error = refine_terrain_decal_piece_maps("MAP\\100.SCE", pair_grid(), piece_atlas(same), no_slots);
    ASSERT_FALSE(error);
    // Compared with the message from the slot mapping itself, which shows that the refiner passes
    // that error on unchanged and keeps the test free of its wording.
    EXPECT_EQ(error.error(), terrain_layer::build_terrain_to_slot_indices(pair_grid(), 0).error());
}
