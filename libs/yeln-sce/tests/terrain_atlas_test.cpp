/*
 * Checks how SCE cell records become a layer grid, how the terrain ids in that grid are given
 * atlas slots, and how slot, coverage and piece arrays are made from both. It also checks how
 * slots are found in an atlas image and how a fallback atlas is stacked from textures named in the
 * scene. Parser tests write bytes with SceWriter, while slot tests start from grid_of and skip the
 * parser. A decal byte holds the terrain id in its high four bits and the piece in its low four; a
 * byte of 0 means no decal.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <yeln_fixture/sce.hpp>
#include <yeln_sce/terrain_atlas.hpp>
#include <yeln_sce/terrain_layer.hpp>

#include "test_support.hpp"

using namespace yeln_sce;
using namespace yeln_sce::terrain_layer;
using namespace yeln_sce::terrain_atlas;
using yeln_fixture::SceWriter;

namespace {
using Record = std::array<std::uint8_t, 8>;

// The 0xEE bytes sit at offsets whose content is not expected in the grid, so a parser reading the
// wrong offset would turn up 238 in one of the compared vectors.
Record cell(std::uint8_t base, std::uint8_t d1 = 0, std::uint8_t d2 = 0, std::uint8_t d3 = 0, std::uint8_t value = 0) {
    return {value, base, 0xEE, 0xEE, d1, d2, d3, 0xEE};
}

// Decal vectors are padded with 0 to one byte per cell, so a test may pass {} for a layer it does
// not use. Sizes are read from base before it is moved into the grid. cells_per_side stays 1
// whatever the cell count, so the grid suits only code that goes by the vector lengths.
SceTerrainLayerGrid grid_of(std::vector<std::uint8_t> base, std::array<std::vector<std::uint8_t>, 3> decals = {}) {
    SceTerrainLayerGrid g;
    for (auto& d : decals) d.resize(base.size(), 0);
    g.cell_values.assign(base.size(), 0);
    g.base_ids = std::move(base);
    g.decal_layers = std::move(decals);
    g.cells_per_side = 1;
    return g;
}

yeln_dds::DecodedDdsImage blank(std::uint32_t w, std::uint32_t h) {
    yeln_dds::DecodedDdsImage img;
    img.width = w;
    img.height = h;
    img.rgba.assign(std::size_t{w} * h * 4, 0);
    return img;
}

void set_alpha(yeln_dds::DecodedDdsImage& img, std::uint32_t x, std::uint32_t y) {
    img.rgba[(std::size_t{y} * img.width + x) * 4 + 3] = 1;
}

// Piece i maps to i + 100, so piece 5 comes out as 105. The offset shows that the map was applied,
// and separates a mapped piece 0, which would be 100, from the 0 stored for a cell without a
// decal.
constexpr std::array<PieceMap, 3> kIdentityPieces = [] {
    std::array<PieceMap, 3> maps{};
    for (auto& m : maps)
        for (std::uint8_t i = 0; i < 16; ++i) m[i] = static_cast<std::uint8_t>(i + 100);
    return maps;
}();
}  // namespace

TEST(TerrainLayer, CellRecordsNeedASquareCountAndAFollowing211) {
    const std::vector<Record> four = {cell(1, 0x21, 0, 0, 9), cell(2), cell(3, 0, 0x35), cell(4, 0, 0, 0x05)};
    {
        SceWriter w;
        w.terrain_cells(four, /*close_with_211=*/false).u32(0x212).zeros(4);  // not closed by 0x211: rejected
        w.zeros(1).terrain_cells(four);
        auto sce = w.take();
        auto grid = parse_sce_terrain_layer_grid(sce);
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->cells_per_side, 2u);
        EXPECT_EQ(grid->base_ids, (std::vector<std::uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(grid->cell_values, (std::vector<std::uint8_t>{9, 0, 0, 0}));
        EXPECT_EQ(grid->decal_layers[0], (std::vector<std::uint8_t>{0x21, 0, 0, 0}));
        EXPECT_EQ(grid->decal_layers[1], (std::vector<std::uint8_t>{0, 0, 0x35, 0}));
        EXPECT_EQ(grid->decal_layers[2], (std::vector<std::uint8_t>{0, 0, 0, 0x05}));
    }
    // 36 is 6 × 6 and is still refused, so being square is not enough; the sides accepted in this
    // test, 2 and 256, are powers of two. 2 is not a square, and 0 leaves no cells.
    for (std::size_t n : {36u, 2u, 0u}) {
        auto sce = SceWriter().terrain_cells(std::vector<Record>(n, cell(0))).take();
        EXPECT_EQ(parse_sce_terrain_layer_grid(sce).error().message(),
                  "Could not find a valid 0x109 terrain cell-record chunk.")
            << n;
    }
    auto big = SceWriter().terrain_cells(std::vector<Record>(65536, cell(0))).take();
    auto grid = parse_sce_terrain_layer_grid(big);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->cells_per_side, 256u);
}

TEST(TerrainLayer, TerrainIdsToSlots) {
    struct Case {
        std::size_t slots;
        std::array<std::uint8_t, 3> expected;  // slots of ids 0, 3, 7
    };
    // Id 0 used through a decal byte 0x05 (id 0, piece 5); 3 as a base id; 7 through a decal.
    const auto grid = grid_of({3, 3}, {std::vector<std::uint8_t>{0x05, 0}, std::vector<std::uint8_t>{0, 0x7F}, {}});
    // Three ids are in use, the highest being 7. With 8 slots or more each id is its own slot.
    // With 7 the last slot is 6, so ids are numbered by rank instead: 0, 3, 7 become 0, 1, 2.
    // Three slots are just enough for that.
    for (const Case& c : {Case{8, {0, 3, 7}}, Case{100, {0, 3, 7}}, Case{3, {0, 1, 2}}, Case{7, {0, 1, 2}}}) {
        auto map = build_terrain_to_slot_indices(grid, c.slots);
        ASSERT_TRUE(map) << map.error();
        EXPECT_EQ((std::array{(*map)[0], (*map)[3], (*map)[7]}), c.expected) << c.slots;
        EXPECT_EQ((*map)[1], NO_SLOT);
    }
    EXPECT_EQ(build_terrain_to_slot_indices(grid, 2).error(), "Scene uses 3 terrain ids but atlas has 2 slots.");
    EXPECT_EQ(build_terrain_to_slot_indices(grid, 0).error(), "Terrain atlas has no slots.");
    EXPECT_EQ(build_terrain_to_slot_indices(grid_of({}), 4).error(), "Scene does not reference terrain ids.");
}

TEST(TerrainLayer, SlotNumbersStopBeforeTheNoSlotByte) {
    // Past 255 slots ids keep mapping to themselves while the byte can name the slot.
    EXPECT_EQ((*build_terrain_to_slot_indices(grid_of({0, 254}), 300))[254], 254);
    // Id 255 would get slot 255, the "no slot" byte: a clear error, not a wrong slot.
    EXPECT_EQ(build_terrain_to_slot_indices(grid_of({0, 255}), 256).error(),
              "Terrain id 255 needs atlas slot 255, but slot numbers end at 254.");
    std::vector<std::uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    // 400 slots cover the ids, but id 255 would still land on slot 255. With 255 slots the count
    // of 256 ids is what gets reported.
    EXPECT_FALSE(build_terrain_to_slot_indices(grid_of(all), 400));
    EXPECT_EQ(build_terrain_to_slot_indices(grid_of(all), 255).error(), "Scene uses 256 terrain ids but atlas has 255 slots.");
}

TEST(TerrainLayer, PreparesSlotsCoverageAndPieces) {
    const auto grid = grid_of({3, 7, 0}, {std::vector<std::uint8_t>{0x05, 0, 0x3A}, {}, std::vector<std::uint8_t>{0, 0x71, 0}});
    auto prepared = prepare_sce_terrain_layer_grid(grid, 3, kIdentityPieces);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(prepared->base_slots, (std::vector<std::uint8_t>{1, 2, 0}));
    const auto& d1 = prepared->decal_layers[0];
    // Ids go by rank here: 0, 3, 7 are slots 0, 1, 2. Byte 0x05 is id 0, piece 5, giving slot 0
    // and piece 105; 0x3A is id 3, piece 10, giving slot 1 and piece 110. The empty cell between
    // them also has slot 0, so the slot alone does not say whether there is a decal; coverage
    // does.
    EXPECT_EQ(d1.coverage, (std::vector<std::uint8_t>{255, 0, 255}));
    EXPECT_EQ(d1.pieces, (std::vector<std::uint8_t>{105, 0, 110}));
    EXPECT_EQ(d1.slots, (std::vector<std::uint8_t>{0, 0, 1}));
    EXPECT_EQ(prepared->decal_layers[1].coverage, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(prepared->decal_layers[2].slots, (std::vector<std::uint8_t>{0, 2, 0}));

    TerrainSlotMap only_zero;
    only_zero.fill(NO_SLOT);
    only_zero[0] = 0;
    // 0x05 resolves to slot 0. 0x40 has piece 0 but is not a zero byte, so it counts as a decal of
    // id 4 and fails.
    const std::vector<std::uint8_t> bytes = {0x05, 0x40};
    EXPECT_EQ(prepare_decal_layer(bytes, only_zero, kIdentityPieces[0]).error(), "Decal terrain id 4 has no atlas slot.");
}

TEST(TerrainAtlas, PathAndSlotDetection) {
    EXPECT_EQ(*resolve_terrain_atlas_path("map/100.sce"), "MAPDATA\\100_TE.DDS");
    EXPECT_EQ(resolve_terrain_atlas_path("DATA\\100.SCE").error().message(), "Cannot derive atlas path from DATA\\100.SCE.");

    // With slots of 512 × 256 this image is a 2 × 2 grid. Slot (1, 0) gets no alpha, so it is left
    // out and slot_count is 3, not 4.
    auto atlas = blank(1024, 512);
    set_alpha(atlas, 0, 0);        // slot (0, 0)
    set_alpha(atlas, 511, 511);    // slot (0, 1), its last pixel
    set_alpha(atlas, 1023, 256);   // slot (1, 1)
    auto layout = detect_terrain_atlas_layout(atlas);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->slots, (std::vector<AtlasSlot>{{0, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(layout->slot_count, 3u);
    EXPECT_EQ(layout->width, 1024u);

    EXPECT_EQ(detect_terrain_atlas_layout(blank(1000, 512)).error().message(), "Atlas size 1000x512 not aligned to slot size.");
    EXPECT_EQ(detect_terrain_atlas_layout(blank(512, 256)).error().message(), "Atlas has no non-empty slots.");
    EXPECT_EQ(detect_terrain_atlas_layout(blank(0, 0)).error().message(), "Atlas has no non-empty slots.");
    // A record shorter than its size claims: missing pixels count as transparent.
    auto short_record = blank(512, 512);
    // Half the pixels remain, just the upper slot; the lower one has no bytes to read and must not
    // be counted.
    short_record.rgba.resize(512 * 256 * 4);
    short_record.rgba[3] = 9;
    EXPECT_EQ(detect_terrain_atlas_layout(short_record)->slot_count, 1u);
}

TEST(TerrainAtlas, FallbackFromSceneTextureNames) {
    // 256 × 256 gradient: red = column, green = row.
    std::vector<std::uint8_t> gradient;
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 256; ++x)
            gradient.insert(gradient.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    auto game = sce_test::make_game_data({
        {"MAPDATA\\GRASS01.DDS", yeln_fixture::solid_rgba_dds(512, 256, {10, 20, 30, 255})},
        {"MAP\\ROCK.DDS", yeln_fixture::rgba_dds(256, 256, gradient)},
        {"MAPDATA\\ALPHA.DDS", yeln_fixture::solid_rgba_dds(4, 4, {50, 60, 70, 0})},
        {"MAPDATA\\WATER2.DDS", yeln_fixture::solid_rgba_dds(512, 256, {1, 2, 3, 4})},
        {"MAPDATA\\C_GRASS01.DDS", yeln_fixture::solid_rgba_dds(512, 256, {1, 1, 1, 1})},
        {"MAPDATA\\WATER.DDS", yeln_fixture::solid_rgba_dds(512, 256, {1, 1, 1, 1})},
    });
    auto sce = SceWriter()
                   .text("grass01\x01rock|c_grass01 Water abc BLACK00.water2-grass01 none_here")
                   .take();
    // The list follows the order of the text and keeps repeats, so grass01 gives two entries.
    // c_grass01 and Water are passed over though both files exist, and rock is found under MAP
    // because MAPDATA has none. ALPHA.DDS is listed though the text never says alpha, so another
    // name stands for it.
    EXPECT_EQ(resolve_scene_texture_paths(game.catalog, sce),
              (std::vector<std::string>{"MAPDATA\\GRASS01.DDS", "MAP\\ROCK.DDS", "MAPDATA\\ALPHA.DDS",
                                        "MAPDATA\\WATER2.DDS", "MAPDATA\\GRASS01.DDS"}));
    auto result = build_terrain_atlas_fallback_from_scene_textures(game.catalog, "MAP\\100.SCE", sce);
    ASSERT_TRUE(result) << result.error();
    ASSERT_TRUE(*result);
    const auto& fb = **result;
    EXPECT_EQ(fb.name, "MAPDATA\\100__SCENE_TEXTURES__.DDS");
    EXPECT_EQ(fb.image.width, 512u);
    EXPECT_EQ(fb.image.height, 256u * 5);
    EXPECT_EQ(fb.image.format, yeln_dds::DdsSourceFormat::Uncompressed);
    EXPECT_EQ(fb.layout.slot_count, 5u);
    EXPECT_EQ(fb.layout.slots[4], (AtlasSlot{0, 4}));
    // Slots are stacked in one column 512 pixels wide, so slot s begins at row s × 256: pixel
    // (201, 9) of slot 1 is at byte ((256 + 9) × 512 + 201) × 4 = 543524.
    const auto px = [&](std::uint32_t slot, std::uint32_t x, std::uint32_t y) {
        const std::size_t i = ((std::size_t{slot} * 256 + y) * 512 + x) * 4;
        return std::array{fb.image.rgba[i], fb.image.rgba[i + 1], fb.image.rgba[i + 2], fb.image.rgba[i + 3]};
    };
    EXPECT_EQ(px(0, 511, 255), (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
    // Stretched: every source column twice.
    EXPECT_EQ(px(1, 0, 9), (std::array<std::uint8_t, 4>{0, 9, 7, 255}));
    // Column 201 reads source column 201 / 2 = 100; rows are not stretched, as 256 of them already
    // fill the slot.
    EXPECT_EQ(px(1, 201, 9), (std::array<std::uint8_t, 4>{100, 9, 7, 255}));
    EXPECT_EQ(px(1, 511, 255), (std::array<std::uint8_t, 4>{255, 255, 7, 255}));
    // Fully transparent pixels lose their colour.
    EXPECT_EQ(px(2, 100, 100), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));

    EXPECT_EQ(build_terrain_atlas_fallback_from_scene_textures(game.catalog, "map/100.sce", sce).value()->name,
              "MAPDATA\\map/100__SCENE_TEXTURES__.DDS");
    // c_grass01 and water have files but are not used, so the call succeeds with an empty
    // optional.
    auto none = SceWriter().text("nothing here; c_grass01 water").take();
    auto absent = build_terrain_atlas_fallback_from_scene_textures(game.catalog, "MAP\\100.SCE", none);
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);
}

TEST(TerrainAtlas, FallbackSizesDoNotWrap) {
    // 8192 slots: 4 GiB of pixels, which a 32-bit size would turn into 0.
    EXPECT_EQ(fallback_atlas_size(8192)->rgba_bytes, 4294967296ull);
    EXPECT_EQ(fallback_atlas_size(8192)->height, 2097152u);
    // 16777215 × 256 is 256 short of 2^32, so this is the highest slot count whose height fits in
    // 32 bits.
    EXPECT_EQ(fallback_atlas_size(16777215)->height, 4294967040u);
    EXPECT_FALSE(fallback_atlas_size(16777216));  // the height itself would wrap
    EXPECT_EQ(fallback_atlas_size(1)->rgba_bytes, 512u * 256 * 4);
}

// One bad texture fails the whole build even though grass01 decodes; it is neither skipped nor
// turned into the empty result that means no textures.
TEST(TerrainAtlas, FallbackStopsAtTheFirstUndecodableTexture) {
    auto game = sce_test::make_game_data({
        {"MAPDATA\\GRASS01.DDS", yeln_fixture::solid_rgba_dds(512, 256, {10, 20, 30, 255})},
        {"MAPDATA\\BROKEN.DDS", std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}},
    });
    auto sce = SceWriter().text("grass01 broken").take();
    auto result = build_terrain_atlas_fallback_from_scene_textures(game.catalog, "MAP\\1.SCE", sce);
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
}
