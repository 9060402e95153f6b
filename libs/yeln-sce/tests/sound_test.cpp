/*
 * Checks how a scene's sounds are found and loaded: music chosen from the scene name, and ambient
 * regions read from two blocks, definitions under tag 0x113 and regions under 0x114. Regions refer
 * to definitions by id, so definitions have to be parsed first for names to be filled in. The
 * region search prefers an ordered walk that starts after the object placements and falls back to
 * scanning the buffer when that walk fails. The asset loader then adds clips and world positions,
 * and a missing clip or music file is no error.
 */
#include <gtest/gtest.h>

#include <vector>

#include <yeln_fixture/sce.hpp>
#include <yeln_sce/scene_sound.hpp>

#include "test_support.hpp"

using namespace yeln_sce;
using namespace yeln_sce::scene_sound;
using yeln_fixture::SceObjectDefinitionSpec;
using yeln_fixture::SceObjectPlacementSpec;
using yeln_fixture::SceSoundDefinitionSpec;
using yeln_fixture::SceSoundRegionSpec;
using yeln_fixture::SceWriter;

namespace {
// One definition and one default placement are enough to give the walk a placement block to start
// from.
const std::vector<SceObjectDefinitionSpec> kDefs = {{1, 0, 0, "house"}};
const std::vector<SceObjectPlacementSpec> kPlacements = {{}};
const std::vector<SceSoundDefinitionSpec> kSounds = {{10, "bird.wav"}, {11, "wind.wav"}};

// Makes one region per id with otherwise equal values, so results differ by id and order alone. A
// record is eleven 4-byte values, 44 bytes.
std::vector<SceSoundRegionSpec> regions_for(std::initializer_list<std::uint32_t> ids) {
    std::vector<SceSoundRegionSpec> out;
    for (std::uint32_t id : ids) out.push_back({0, id, 100, 50, 30, 0, {1, 2, 3, 4, 5}});
    return out;
}

// Keeps an empty entry for a region without a name, so that count and order can be compared as
// well.
std::vector<std::optional<std::string>> names_of(const std::vector<SceAmbientSoundRegion>& regions) {
    std::vector<std::optional<std::string>> out;
    for (const auto& r : regions) out.push_back(r.name);
    return out;
}
}  // namespace

TEST(SceneSound, MusicAndConditionPaths) {
    struct Case {
        const char* scene;
        const char* music;
    };
    // Some scene numbers share a track: 10903 and 10904 use 10901, 10910 uses 10905 and 10915 uses
    // 10911. Scene 100 gets the login music, and the remaining scenes use their own upper-cased
    // stem. Only the last extension is removed, so abc.SCE.sce keeps its inner .SCE.
    const Case cases[] = {{"MAP\\100.SCE", "AUDIO\\BGM\\LOGIN.MP3"},  {"MAP\\10904.SCE", "AUDIO\\BGM\\10901.MP3"},
                          {"map/10903.sce", "AUDIO\\BGM\\10901.MP3"}, {"MAP\\10910.SCE", "AUDIO\\BGM\\10905.MP3"},
                          {"MAP\\10915.SCE", "AUDIO\\BGM\\10911.MP3"}, {"MAP\\10905.SCE", "AUDIO\\BGM\\10905.MP3"},
                          {"MAP\\10911.SCE", "AUDIO\\BGM\\10911.MP3"}, {"map/250.sce", "AUDIO\\BGM\\250.MP3"},
                          {"map/abc.SCE.sce", "AUDIO\\BGM\\ABC.SCE.MP3"}};
    for (const auto& c : cases) EXPECT_EQ(resolve_scene_bgm_path(c.scene), c.music) << c.scene;
    // The whole name is upper-cased, but a forward slash inside it stays as it is.
    EXPECT_EQ(resolve_ambient_condition_path("sea/wave.wav"), "AUDIO\\CONDITION\\SEA/WAVE.WAV");
    // The low word is passed first and printed last, each word padded to eight digits.
    EXPECT_EQ(format_hash64(0x0000ABCD, 0x12345678), "123456780000ABCD");
}

TEST(SceneSound, DefinitionLayouts) {
    {
        auto sce = SceWriter().sound_definitions(std::vector<SceSoundDefinitionSpec>{{1, "a.wav", 8u}, {2, "", 0u}}).take();
        auto block = parse_sce_sound_definitions_block_at(sce, 0);
        ASSERT_TRUE(block) << block.error();
        EXPECT_TRUE(block->named);
        EXPECT_EQ(block->definitions[0].name, "a.wav");
        // A single empty name among others is accepted and comes back as no name.
        EXPECT_FALSE(block->definitions[1].name);
        EXPECT_EQ(block->end_offset, sce.size());
    }
    // Every name empty, or one name of 300 bytes: the hashed layout.
    auto all_empty = SceWriter().sound_definitions(std::vector<SceSoundDefinitionSpec>{{0xABCD, "", 0u}, {7, "", 0u}}).take();
    // A record of id and zero length has the same 8 bytes as a hashed record with a high word of
    // zero, so the bytes alone do not tell the layouts apart. The parser settles it by taking a
    // block without any name as hashed; the low word then doubles as the id.
    auto hashed = parse_sce_sound_definitions_block_at(all_empty, 0);
    ASSERT_TRUE(hashed);
    EXPECT_FALSE(hashed->named);
    EXPECT_EQ(hashed->definitions[0].id, 0xABCDu);
    EXPECT_EQ(hashed->definitions[0].hash_key, "000000000000ABCD");
    EXPECT_FALSE(hashed->definitions[0].name);
    SceWriter w;
    w.u32(0x113).u32(3).u32(1).u32(1).text("a").u32(2).u32(300).zeros(40);
    auto long_name = w.take();
    auto second = parse_sce_sound_definitions_block_at(long_name, 0);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->named);
    // Hashed records take 8 bytes each, so the block ends at 8 + 3 * 8 = 32 and the rest of the
    // buffer is left unread.
    EXPECT_EQ(second->end_offset, 32u);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // The last case announces two hashed records, which need 16 bytes after the header, but only
    // 12 are there.
    const Case cases[] = {
        {"tag", SceWriter().u32(0x114).u32(0).take(), "Expected 0x113 SCE sound definition block."},
        {"count", SceWriter().u32(0x113).take(), "SCE sound definition count is truncated."},
        {"4097", SceWriter().u32(0x113).u32(4097).take(), "SCE sound definition count is implausible: 4097."},
        {"hashed cut", SceWriter().u32(0x113).u32(2).u32(1).u32(0).zeros(4).take(),
         "SCE hashed sound definitions exceed file bounds."},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_sce_sound_definitions_block_at(c.bytes, 0).error(), c.message) << c.what;
    auto empty = SceWriter().u32(0x113).u32(0).take();
    // A count of zero is valid and the block is just its 8-byte header.
    EXPECT_EQ(parse_sce_sound_definitions_block_at(empty, 0)->end_offset, 8u);
}

TEST(SceneSound, RegionBlock) {
    // Region 10 has a named definition, 11 has one with only a hash and 12 has none. The last two
    // both end up without a name, and neither makes the parse fail.
    const std::vector<SceSoundDefinition> defs = {{std::nullopt, "bird.wav", 10}, {"00000000000000AB", std::nullopt, 11}};
    auto sce = SceWriter().zeros(2).sound_regions(regions_for({10, 11, 12})).take();
    auto block = parse_sce_sound_regions_block_at(sce, 2, defs);
    ASSERT_TRUE(block);
    EXPECT_EQ(names_of(block->regions), (std::vector<std::optional<std::string>>{"bird.wav", std::nullopt, std::nullopt}));
    EXPECT_EQ(block->regions[0].params[4], 5.0f);
    // The raw bits are kept beside the float: 0x3F800000 is 1.0.
    EXPECT_EQ(block->regions[0].params_bits[0], 0x3F800000u);
    // The end is counted from the start of the buffer, not of the block: 2 + 8 + 3 * 44 = 142.
    EXPECT_EQ(block->end_offset, sce.size());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // The last case is one byte short of a single 44-byte record.
    const Case cases[] = {
        {"tag", SceWriter().u32(0x113).u32(0).take(), "Expected 0x114 SCE sound region block."},
        {"count", SceWriter().u32(0x114).zeros(2).take(), "SCE sound region count is truncated."},
        {"16385", SceWriter().u32(0x114).u32(16385).take(), "SCE sound region count is implausible: 16385."},
        {"cut", SceWriter().u32(0x114).u32(1).zeros(43).take(), "SCE sound region records exceed file bounds."},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_sce_sound_regions_block_at(c.bytes, 0, defs).error(), c.message) << c.what;
}

TEST(SceneSound, WalkAfterPlacementsAndItsFallback) {
    {
        // Placements, a skipped 0x115, the sound blocks; a decoy 0x114 later is ignored by the walk.
        auto sce = SceWriter()
                       .placements(kDefs, kPlacements)
                       .block(0x115, 2, std::vector<std::uint8_t>(8, 0xAA))
                       .sound_definitions(kSounds)
                       .sound_regions(regions_for({11, 10}))
                       .u32(0x999)
                       .sound_regions(regions_for({10}))
                       .take();
        auto walked = walk_sound_blocks_after_placements(sce);
        ASSERT_TRUE(walked);
        // Regions come back in file order, here 11 before 10, not sorted by id.
        EXPECT_EQ(names_of(walked->regions), (std::vector<std::optional<std::string>>{"wind.wav", "bird.wav"}));
        // The decoy block holds one region, so a count of 2 shows that the walk's result wins over
        // a later block that is valid too.
        EXPECT_EQ(find_scene_sound_regions(sce).size(), 2u);
    }
    {
        // A 0x116 laid out as the skip rule reads it: n records of 8 bytes, n names, then m × 24 bytes.
        SceWriter w;
        w.placements(kDefs, kPlacements);
        // With n = 1 and m = 1 the block takes 8 + 8 + 4 + 4 + 3 + 4 + 24 = 55 bytes. The skip
        // must land exactly behind them, or the walk would miss the 0x113 tag.
        w.u32(0x116).u32(1).zeros(8).u32(0).u32(3).text("abc").u32(1).zeros(24);
        w.sound_definitions(kSounds).sound_regions(regions_for({10}));
        auto sce = w.take();
        ASSERT_TRUE(walk_sound_blocks_after_placements(sce));
        EXPECT_EQ(names_of(find_scene_sound_regions(sce)), (std::vector<std::optional<std::string>>{"bird.wav"}));
    }
    {
        // A real light block does not follow the skip rule: the walk ends and the searches find the regions.
        auto sce = SceWriter()
                       .placements(kDefs, kPlacements)
                       .lights(std::vector<yeln_fixture::SceLightDefinitionSpec>{{1, "lamp.lio"}},
                               std::vector<yeln_fixture::SceLightInstanceSpec>(3))
                       .sound_definitions(kSounds)
                       .sound_regions(regions_for({11}))
                       .take();
        EXPECT_FALSE(walk_sound_blocks_after_placements(sce));
        // The name shows that the fallback finds the definitions as well as the regions.
        EXPECT_EQ(names_of(find_scene_sound_regions(sce)), (std::vector<std::optional<std::string>>{"wind.wav"}));
    }
    {
        // No placement block, two valid region blocks: the later one.
        auto sce = SceWriter().sound_definitions(kSounds).sound_regions(regions_for({10})).sound_regions(regions_for({11, 11})).take();
        // The later block has two regions and the earlier one, so the count alone tells which was
        // taken.
        EXPECT_EQ(find_scene_sound_regions(sce).size(), 2u);
        EXPECT_TRUE(find_scene_sound_regions(SceWriter().zeros(16).take()).empty());
    }
}

TEST(SceneSound, LoadsMusicClipsAndWorldPositions) {
    // Each region tests a different link: 10 and 11 reach the same file through different letter
    // cases, 12 has a name but no file, and 13 has no definition at all.
    auto sce = SceWriter()
                   .placements(kDefs, kPlacements)
                   .sound_definitions(std::vector<SceSoundDefinitionSpec>{{10, "bird.wav"}, {11, "Bird.WAV"}, {12, "none.wav"}})
                   .sound_regions(regions_for({10, 11, 12, 13}))
                   .take();
    auto game = sce_test::make_game_data({{"AUDIO\\BGM\\10901.MP3", std::vector<std::uint8_t>{'m', 'p', '3'}},
                                          {"AUDIO\\CONDITION\\BIRD.WAV", std::vector<std::uint8_t>{'w'}}});
    // The raw position is 100, 50, 30. In the compact frame x is mirrored to 256 - 100 = 156, the
    // height is 50 / 5 = 10 and z stays 30. The wide frame moves x by +128 and z by -128 and
    // leaves the height alone.
    for (const auto& [config, x, z] : {std::tuple{SceneWorldConfig::compact(), 156.0f, 30.0f},
                                       std::tuple{SceneWorldConfig::wide(), 284.0f, -98.0f}}) {
        auto assets = load_scene_audio_assets(game.catalog, "MAP\\10902.SCE", sce, config);
        ASSERT_TRUE(assets) << assets.error().message();
        ASSERT_TRUE(assets->background_music);
        // Scene 10902 belongs to the group that shares track 10901.
        EXPECT_EQ(assets->background_music->path, "AUDIO\\BGM\\10901.MP3");
        EXPECT_EQ(assets->background_music->bytes.size(), 3u);
        ASSERT_EQ(assets->ambient_regions.size(), 4u);
        const auto& r = assets->ambient_regions;
        ASSERT_TRUE(r[0].clip);
        EXPECT_EQ(r[0].clip->path, "AUDIO\\CONDITION\\BIRD.WAV");
        ASSERT_TRUE(r[1].clip);  // same file through another letter case
        // A region whose clip cannot be found stays in the list without one, so four regions in
        // still give four out.
        EXPECT_FALSE(r[2].clip);
        EXPECT_FALSE(r[3].clip);
        EXPECT_FALSE(r[3].name);
        EXPECT_EQ(r[0].world_x, x);
        EXPECT_EQ(r[0].world_z, z);
        EXPECT_EQ(r[0].world_y, 10.0f);
        EXPECT_EQ(r[0].definition_id, 10u);
    }
    // An empty scene buffer and a missing music file together still count as success, with nothing
    // to play.
    auto silent = load_scene_audio_assets(game.catalog, "MAP\\5.SCE", {}, SceneWorldConfig::compact());
    ASSERT_TRUE(silent);
    EXPECT_FALSE(silent->background_music);
    EXPECT_TRUE(silent->ambient_regions.empty());
}
