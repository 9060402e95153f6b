/*
 * Checks how sky and fog settings are found in SC2 and SCE bytes, merged, and turned into layer
 * textures. Byte writers build small inputs, the find functions scan them for a block, and the
 * merge lets SCE values override SC2 ones. The later tests take the same route through a catalog,
 * first loading both sources by scene path and then loading a DDS image for each layer token.
 * Several expectations are offsets and sizes that follow from the layout the writers produce, so
 * they change with any extra byte in front of a block.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include <yeln_fixture/sce.hpp>
#include <yeln_sce/scene_environment.hpp>

#include "test_support.hpp"

using namespace yeln_sce::scene_environment;
using yeln_fixture::ByteWriter;
using yeln_fixture::SceEnvironmentRecordSpec;
using yeln_fixture::SceWriter;

namespace {
// Writes the marker 0x101, a size and the body, after lead zero bytes. Without an explicit size
// the field matches the body. The body must arrive as a string with its own length, because it
// contains NULs.
std::vector<std::uint8_t> sc2_with_body(std::string_view body, std::optional<std::uint32_t> size = std::nullopt,
                                        std::size_t lead = 0) {
    ByteWriter w;
    w.zeros(lead).u32(0x101).u32(size.value_or(static_cast<std::uint32_t>(body.size()))).text(body);
    return w.take();
}

// Joins token and kind in hexadecimal, so one list comparison covers the names, the kinds and
// their order.
std::vector<std::string> tokens_of(const SceneEnvironmentBlock& b) {
    std::vector<std::string> out;
    for (const auto& r : b.records) out.push_back(fmt::format("{}@{:x}", r.token, r.kind));
    return out;
}

std::vector<std::uint8_t> sky_dds() { return yeln_fixture::solid_rgba_dds(4, 4, {1, 2, 3, 255}); }
}  // namespace

TEST(SceneEnvironment, Sc2BodyRules) {
    using namespace std::string_literals;
    struct Case {
        std::string body;
        std::optional<std::uint32_t> size;
        std::vector<std::string> records;  // empty: rejected
    };
    // A valid body holds three NUL-ended tokens, which take the kinds 0x400, 0x401 and 0x402 by
    // position. Empty second and third tokens give no record, so CLOUDS01 followed by six NULs
    // yields one. The first token may not be empty once its spaces are trimmed. Bytes after the
    // third NUL must be zero.
    const Case cases[] = {
        {"CLOUDS01\0\0\0\0\0\0"s, {}, {"CLOUDS01@400"}},
        {"A\0B\0C\0"s, 6, {"A@400", "B@401", "C@402"}},
        {"A\0B\0C"s, {}, {}},                  // third NUL missing
        {"A\0B\0C\0\0x"s, {}, {}},             // non-zero after the third NUL
        {"A\0"s, {}, {}},                      // first NUL is the last byte
        {"A\0B\0"s, {}, {}},                   // second NUL is the last byte
        {"   \0B\0C\0"s, {}, {}},              // spaces only: empty token rejects
        {"A\x01\0B\0C\0"s, {}, {}},            // not printable
        {" x \0\0\0"s, {}, {"x@400"}},
        {std::string(129, '\0'), {}, {}},
        {""s, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.body));
        // The one leading byte puts the marker at an odd offset, so the scan cannot rely on
        // alignment.
        auto sc2 = sc2_with_body(c.body, c.size, 1);
        auto block = find_sc2_environment_block(sc2);
        if (c.records.empty()) {
            EXPECT_FALSE(block);
            continue;
        }
        ASSERT_TRUE(block);
        EXPECT_EQ(tokens_of(*block), c.records);
        EXPECT_EQ(block->block_offset, 1u);
        // For an SC2 block this field carries the size value that follows the marker.
        EXPECT_EQ(block->fixed_time, c.body.size());
        EXPECT_EQ(block->end_offset, 9 + c.body.size());
        // 1 leading byte, 4 of marker and 4 of size put the body at 9. The offset stays 9 for " x
        // " too, so it marks the raw token, before trimming.
        EXPECT_EQ(block->records[0].start_offset, 9u);
    }
    // The last valid block wins.
    ByteWriter two;
    // The explicit length 6 keeps the three NULs, which a string built from the bare literal would
    // drop.
    two.bytes(sc2_with_body(std::string("one\0\0\0", 6))).bytes(sc2_with_body(std::string("two\0\0\0", 6)));
    auto both = two.take();
    EXPECT_EQ(tokens_of(*find_sc2_environment_block(both)), std::vector<std::string>{"two@400"});
}

TEST(SceneEnvironment, SceBlockRecordsAndSubRecords) {
    // "stars" is padded to 8 bytes and must come back trimmed, while Water takes the writer's
    // default length.
    const std::vector<SceEnvironmentRecordSpec> records = {{0x400, "stars", 8}, {0x450, "Water", std::nullopt}};
    auto sce = SceWriter()
                   .zeros(2)
                   .environment(600, records)
                   .sub_u8(0x302, 1)
                   .sub_u8(0x303, 7)
                   .sub_fog(10, 90, 0x00112233)
                   .sub_u32(0x305, 42)
                   .sub_u32(0x307, 0x0028002D)
                   .sub_u32(0x306, 0)
                   .sub_u8(0x302, 0)  // after 0x306: not applied
                   .take();
    auto block = find_sce_environment_block(sce);
    ASSERT_TRUE(block);
    EXPECT_EQ(tokens_of(*block), (std::vector<std::string>{"stars@400", "Water@450"}));
    EXPECT_EQ(block->records[0].length, 8u);
    // 2 zero bytes, then marker, time, kind and length at 4 bytes each: 2 + 16 = 18. The 8 padded
    // bytes end at 26.
    EXPECT_EQ(block->records[0].start_offset, 18u);
    EXPECT_EQ(block->records[0].end_offset, 26u);
    EXPECT_EQ(block->fixed_time, 600u);
    EXPECT_TRUE(block->has_water);
    // Water sets has_water and is kept among the records, but it is not a layer with a texture.
    EXPECT_EQ(block->layer_tokens, std::vector<std::string>{"stars"});
    // The value 1 gives false. The second 0x302 entry holds 0, which would give true, so this also
    // shows that reading stopped at 0x306.
    EXPECT_EQ(block->sce_0302_flag, false);
    EXPECT_EQ(block->sce_0303_value, 7);
    // Red and blue change places and the alpha becomes 0xFF: 0x00112233 turns into 0xFF332211. The
    // raw value is kept beside it.
    EXPECT_EQ(block->fog_color, 0xFF332211u);
    EXPECT_EQ(block->fog_color_raw, 0x00112233u);
    EXPECT_EQ(block->fallback_fog_color, 0xFF332211u);
    EXPECT_EQ(block->fog_range, (FogRange{10, 90}));
    EXPECT_EQ(block->fallback_fog_range, (FogRange{10, 90}));
    EXPECT_EQ(block->sce_0305_value, 42u);
    // Both angles share one value: 0x0028002D has 0x28 = 40 in the upper half and 0x2D = 45 in the
    // lower.
    EXPECT_EQ(block->sun_angles, (SunAngles{40.0f, 45.0f}));

    // With the 1 above, these show that any tested value other than 1 gives true, so the byte is
    // not a plain boolean.
    for (std::uint8_t b : {0, 2}) {
        auto s = SceWriter().environment(0, {}).sub_u8(0x302, b).take();
        EXPECT_EQ(find_sce_environment_block(s)->sce_0302_flag, true);
    }
    struct End {
        const char* what;
        std::vector<std::uint8_t> tail;
        bool ok;
    };
    // What follows the records decides whether the candidate counts. Two bytes are too few for an
    // id and 0x300 is not accepted, but 0x600 is. In the last case the id 0x304 is whole and its
    // payload is cut, so the block stands without fog.
    const End ends[] = {{"end of file", {0x02, 0x03}, false},
                        {"0x300", {0x00, 0x03, 0, 0}, false},
                        {"0x600", {0x00, 0x06, 0, 0}, true},
                        {"cut sub-record", {0x04, 0x03, 0, 0, 1}, true}};
    for (const auto& e : ends) {
        auto s = SceWriter().environment(1, records).raw(e.tail).take();
        auto b = find_sce_environment_block(s);
        EXPECT_EQ(b.has_value(), e.ok) << e.what;
        if (b) {
            EXPECT_FALSE(b->fog_color) << e.what;
        }
    }
    // Record length 0 or 65, or an unprintable token, rejects the candidate.
    for (std::uint32_t n : {0u, 65u}) {
        SceWriter w;
        // Spells out marker, time, kind and length by hand. Seventy bytes follow, so a record of
        // 65 would fit, and its rejection does not come from reaching the end of the data.
        w.u32(0x301).u32(0).u32(0x400).u32(n).zeros(70).u32(0x600);
        auto s = w.take();
        EXPECT_FALSE(find_sce_environment_block(s)) << n;
    }
    // Two valid blocks: the later one.
    auto two = SceWriter()
                   .environment(1, std::vector<SceEnvironmentRecordSpec>{{0x400, "a", std::nullopt}})
                   .sub_u32(0x600, 0)
                   .environment(2, std::vector<SceEnvironmentRecordSpec>{{0x400, "b", std::nullopt}})
                   .sub_u32(0x600, 0)
                   .take();
    // The times 1 and 2 tell the two blocks apart.
    EXPECT_EQ(find_sce_environment_block(two)->fixed_time, 2u);
}

TEST(SceneEnvironment, MergeTakesSceOverSc2) {
    // Kind 0x401 occurs in both sources, 0x400 just here and 0x450 just in the SCE records, which
    // covers replacing, keeping and adding.
    std::vector<SceneEnvironmentRecord> sc2_records = {{"clouds01", 0, 8, 0, 0x400}, {"clouds02", 0, 8, 0, 0x401}};
    auto sc2 = build_environment_block(sc2_records, 5, 12, 20);
    sc2.fog_color = 0xFF000001u;
    sc2.sun_angles = SunAngles{10, 20};
    std::vector<SceneEnvironmentRecord> sce_records = {{"cam01", 0, 5, 0, 0x450}, {"stars", 0, 5, 0, 0x401}};
    auto sce = build_environment_block(sce_records, 7, 300, 30);
    sce.fog_color = 0xFF000002u;

    auto merged = merge_scene_environment_blocks(sc2, sce);
    ASSERT_TRUE(merged);
    // Records are matched by kind, not by name: stars takes the place of clouds02 because both are
    // 0x401.
    EXPECT_EQ(tokens_of(*merged), (std::vector<std::string>{"clouds01@400", "stars@401", "cam01@450"}));
    EXPECT_EQ(merged->fixed_time, 300u);
    EXPECT_EQ(merged->fog_color, 0xFF000002u);
    // The SCE block has no sun angles, so those of SC2 survive; an unset value does not erase a
    // set one.
    EXPECT_EQ(merged->sun_angles, (SunAngles{10, 20}));
    // A merged block matches no single byte range in either source, so its offsets are zero.
    EXPECT_EQ(merged->block_offset, 0u);
    EXPECT_EQ(merged->end_offset, 0u);

    auto only_sc2 = merge_scene_environment_blocks(sc2, std::nullopt);
    // The 12 of the SC2 block is dropped. That field holds a size there, and using it as a time
    // would fix the clock at a meaningless value.
    EXPECT_EQ(only_sc2->fixed_time, NO_FIXED_TIME);
    EXPECT_EQ(only_sc2->fog_color, 0xFF000001u);
    EXPECT_FALSE(merge_scene_environment_blocks(std::nullopt, std::nullopt));
}

TEST(SceneEnvironment, LoadsMergedBlockFromCatalog) {
    auto sce = SceWriter().environment(100, std::vector<SceEnvironmentRecordSpec>{{0x402, "moon", std::nullopt}}).sub_u32(0x600, 0).take();
    {
        // No SC2 file: the default clouds stand in.
        auto game = sce_test::make_game_data({});
        auto merged = load_merged_scene_environment_block(game.catalog, "map/100.sce", sce);
        ASSERT_TRUE(merged);
        EXPECT_EQ(tokens_of(*merged), (std::vector<std::string>{"clouds01@400", "clouds02@401", "moon@402"}));
        EXPECT_EQ(merged->fixed_time, 100u);
        // Empty SCE bytes give no block, so the default clouds are the whole result.
        EXPECT_EQ(tokens_of(*load_merged_scene_environment_block(game.catalog, "MAP\\1.SCE", {})),
                  (std::vector<std::string>{"clouds01@400", "clouds02@401"}));
    }
    {
        // An SC2 file without a valid block gives no SC2 block; the path keeps the caller's case.
        auto game = sce_test::make_game_data({{"map/100.SC2", std::vector<std::uint8_t>{1, 2, 3}}});
        // The defaults stand in for an absent SC2 file, not for a present one that holds no valid
        // block, so moon is alone here.
        EXPECT_EQ(tokens_of(*load_merged_scene_environment_block(game.catalog, "map/100.sce", sce)),
                  std::vector<std::string>{"moon@402"});
        // Had the lookup missed the file because of its case or slash, the default clouds would
        // have made this a block.
        EXPECT_FALSE(load_merged_scene_environment_block(game.catalog, "MAP\\100.SCE", {}));
    }
}

TEST(SceneEnvironment, LayerCategoriesAndPaths) {
    struct Case {
        const char* name;
        SceneEnvironmentLayerCategory category;
    };
    using C = SceneEnvironmentLayerCategory;
    // CAM needs two digits after it, so CAM1 and CAMERA fall to Other. The prefix BK is not enough
    // either: BKA3 and BKK are backdrops, BK1 and BKAB are not. MILKYWAY and CLOUDS are also
    // recognised at the end of a longer name.
    const Case cases[] = {{"CAM01", C::Camera},   {"CAM1", C::Other},       {"CAMERA", C::Other},
                          {"BK12", C::Backdrop},  {"BKA3", C::Backdrop},    {"BKK", C::Backdrop},
                          {"BK1", C::Other},      {"GALAXYBIG", C::Backdrop}, {"GALAXY", C::Backdrop},
                          {"THE_MILKYWAY", C::Backdrop}, {"LOWCLOUDS", C::Clouds}, {"BKAB", C::Other}};
    for (const auto& c : cases) EXPECT_EQ(classify_layer(c.name), c.category) << c.name;
    EXPECT_EQ(resolve_layer_texture_path("clouds01"), "MAP\\CLOUDS01.DDS");
    // Spaces are trimmed, slashes turned, letters raised, and an extension that is already there
    // is not added twice.
    EXPECT_EQ(resolve_layer_texture_path(" sky/galaxy.dds "), "MAP\\SKY\\GALAXY.DDS");
    // The incoming alpha 0xAB is discarded.
    EXPECT_EQ(convert_fog_color(0xAB112233u), 0xFF332211u);
}

TEST(SceneEnvironment, LoadsLayerAssetsAndRenderableLayers) {
    auto game = sce_test::make_game_data({{"MAP\\CAM01.DDS", sky_dds()},
                                          {"MAP\\CLOUDS01.DDS", sky_dds()},
                                          {"MAP\\GALAXY.DDS", sky_dds()},
                                          {"MAP\\BROKEN.DDS", std::vector<std::uint8_t>{'b', 'a', 'd', '!'}}});
    // The result has two levels: the outer one tells failure from success, the inner one tells
    // whether there are any assets.
    const auto load = [&](std::vector<SceneEnvironmentRecord> records) {
        return load_scene_environment_assets(game.catalog, build_environment_block(std::move(records), 0, 0, 0));
    };
    // Copies the tokens out, because renderable_layers hands back references and some callers pass
    // a temporary.
    const auto names = [](const SceneEnvironmentAssets& a) {
        std::vector<std::string> out;
        for (const auto& l : a.renderable_layers()) out.push_back(l.get().normalized_token);
        return out;
    };
    auto assets = load({{"cam01", 0, 5, 0, 0x400}, {"clouds01", 0, 8, 0, 0x401}, {"missing", 0, 7, 0, 0x402}});
    ASSERT_TRUE(assets);
    ASSERT_TRUE(*assets);
    // The layer without a texture is skipped and is no error.
    ASSERT_EQ((*assets)->layers.size(), 2u);
    const auto& cloud = (*assets)->layers[1];
    EXPECT_EQ(cloud.path, "MAP\\CLOUDS01.DDS");
    EXPECT_EQ(cloud.token, "clouds01");
    // The slot comes from the kind, 0x401 here, and not from the position in the list.
    EXPECT_EQ(cloud.slot, SceneEnvironmentLayerSlot::Second);
    EXPECT_EQ(cloud.slot_index, 1u);
    EXPECT_EQ(cloud.category, SceneEnvironmentLayerCategory::Clouds);
    EXPECT_EQ(cloud.image.width, 4u);
    // The camera layer is loaded but left out of the renderable ones.
    EXPECT_EQ(names(**assets), std::vector<std::string>{"CLOUDS01"});

    auto galaxy = load({{"galaxy", 0, 6, 0, 0x450}});
    EXPECT_EQ((*galaxy)->layers[0].slot, SceneEnvironmentLayerSlot::Extra);
    // Kind 0x450 lies outside the numbered slots, so there is no index to give.
    EXPECT_FALSE((*galaxy)->layers[0].slot_index);
    EXPECT_EQ(names(**galaxy), std::vector<std::string>{"GALAXY"});
    EXPECT_TRUE(names(**load({{"cam01", 0, 5, 0, 0x400}})).empty());

    // Water alone still yields assets; nothing at all yields none.
    auto water = load({{"WATER", 0, 5, 0, 0x400}});
    ASSERT_TRUE(*water);
    EXPECT_TRUE((*water)->layers.empty());
    // The one token has no texture and there is no water, so nothing remains to return.
    EXPECT_FALSE(*load({{"missing", 0, 7, 0, 0x400}}));
    EXPECT_FALSE(*load_scene_environment_assets(game.catalog, std::nullopt));

    auto broken = load({{"clouds01", 0, 8, 0, 0x400}, {"broken", 0, 6, 0, 0x401}});
    // A texture that exists but cannot be decoded fails the whole load, even though clouds01 is
    // good.
    ASSERT_FALSE(broken);
    EXPECT_FALSE(broken.error().message().empty());
}
