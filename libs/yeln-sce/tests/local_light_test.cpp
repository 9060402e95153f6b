/*
 * Pins the way from a light block in an SCE buffer to placed lights. A block lists definitions,
 * each an id and a file name, and instances that refer to them by id. find_sce_light_block picks
 * the block; load_scene_light_objects turns the names into archive paths, decodes the LIO files
 * and moves the instances into world space. The fixture writers accept a size, count or length
 * that disagrees with the data, which is how several error cases are made.
 */
#include <gtest/gtest.h>

#include <vector>

#include <yeln_fixture/lio.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_sce/scene_light.hpp>

#include "test_support.hpp"

using namespace yeln_sce;
using namespace yeln_sce::scene_light;
using yeln_fixture::LioFields;
using yeln_fixture::lio_file;
using yeln_fixture::SceLightDefinitionSpec;
using yeln_fixture::SceLightInstanceSpec;
using yeln_fixture::SceWriter;

TEST(LocalLight, LioSizeMagicAndFields) {
    LioFields fields;
    fields.light_type = 3;
    fields.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
    fields.values = {1, 2, 3, 4, 5, 6, 7};
    auto light = decode_lio_light(lio_file(fields));
    ASSERT_TRUE(light) << light.error().message();
    EXPECT_EQ(light->light_type, 3u);
    // The decoded order is the reverse of the order given to the fixture: 0.1 goes in first and
    // comes out last.
    EXPECT_EQ(light->diffuse, (std::array<float, 4>{0.4f, 0.3f, 0.2f, 0.1f}));  // alpha, blue, green, red
    EXPECT_EQ(light->value_69, 1.0f);
    // The seven values keep their order, from value_69 for the first to value_93 for the last.
    EXPECT_EQ(light->value_93, 7.0f);

    fields.size = 98;
    EXPECT_EQ(decode_lio_light(lio_file(fields)).error().message(),
              "LIO light file is too small: expected at least 99, received 98.");
    // 99 is the smallest accepted size. It is restored so that the magic is the only thing wrong.
    fields.size = 99;
    fields.magic = {'L', 'I', 'G', 'H', 'T', 'S'};
    EXPECT_EQ(decode_lio_light(lio_file(fields)).error().message(), "Unsupported LIO light magic.");
}

TEST(LocalLight, BlockErrors) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    const std::vector<SceLightInstanceSpec> one = {{}};
    // 2048 is the largest accepted definition count. The case with 2049 writes no definitions, so
    // the count is refused before a record is read.
    std::vector<SceLightDefinitionSpec> many(2048, SceLightDefinitionSpec{1, "a.lio", std::nullopt});
    // The cases follow the parse order: tag, definition count, definitions, instance count,
    // instance records. Each buffer is valid up to the field under test, so the message shows
    // which check stopped the parse. An instance takes 36 bytes, three 32-bit values and then
    // three floats each for position and direction, so 35 bytes are one short.
    const Case cases[] = {
        {"tag", SceWriter().u32(0x117).u32(0).take(), "Expected 0x116 SCE light block."},
        {"count cut", SceWriter().u32(0x116).take(), "SCE light definition count is truncated."},
        {"2049", SceWriter().lights(std::vector<SceLightDefinitionSpec>{}, one, 2049).take(),
         "SCE light definition count is implausible: 2049."},
        {"def cut", SceWriter().u32(0x116).u32(1).take(), "SCE light definition 0 is truncated."},
        {"length cut", SceWriter().u32(0x116).u32(1).u32(5).take(), "SCE light definition 0 name length is truncated."},
        {"name 0", SceWriter().lights(std::vector<SceLightDefinitionSpec>{{1, "", 0u}}, one).take(),
         "SCE light definition 0 has invalid name length."},
        {"name 129", SceWriter().lights(std::vector<SceLightDefinitionSpec>{{1, "a", 1u}, {1, "", 129u}}, one).take(),
         "SCE light definition 1 has invalid name length."},
        {"name past end", SceWriter().u32(0x116).u32(1).u32(5).u32(10).text("abc").take(),
         "SCE light string exceeds file bounds."},
        {"instances cut", SceWriter().u32(0x116).u32(0).take(), "SCE light instance count is truncated."},
        {"16385", SceWriter().u32(0x116).u32(0).u32(16385).take(), "SCE light instance count is implausible: 16385."},
        {"records cut", SceWriter().u32(0x116).u32(0).u32(1).zeros(35).take(),
         "SCE light instance records exceed file bounds."},
    };
    // error() is the text itself here, while decode_lio_light and load_scene_light_objects return
    // an error with a message().
    for (const auto& c : cases) EXPECT_EQ(parse_sce_light_block_at(c.bytes, 0).error(), c.message) << c.what;
    auto max_defs = SceWriter().lights(many, one).take();
    EXPECT_TRUE(parse_sce_light_block_at(max_defs, 0));
    // 128 characters is the longest accepted name; 129 is refused above.
    auto long_name = SceWriter().lights(std::vector<SceLightDefinitionSpec>{{1, std::string(128, 'n'), std::nullopt}}, one).take();
    EXPECT_TRUE(parse_sce_light_block_at(long_name, 0));
}

TEST(LocalLight, BlockSearchNamesAndDirections) {
    const std::vector<SceLightDefinitionSpec> defs = {{1, "first.lio"}, {2, "lamp.lio", 16u}, {1, "second.lio"}};
    const std::vector<SceLightInstanceSpec> instances = {{5, 1, 6, {1, 2, 3}, {0, 0, 0}}, {0, 2, 0, {}, {2, 0, 0}},
                                                         {0, 9, 0, {}, {0, 3, 4}}};
    auto early = SceWriter().lights(std::vector<SceLightDefinitionSpec>{{1, "early.lio"}}, instances).take();
    // Two complete blocks are followed by a tag whose count of 5000 is above the limit. The later
    // complete block has to win, and its end_offset stops before those last eight bytes.
    auto sce = SceWriter().raw(early).zeros(1).lights(defs, instances).u32(0x116).u32(5000).take();
    auto block = find_sce_light_block(sce);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->block_offset, early.size() + 1);
    EXPECT_EQ(block->end_offset, sce.size() - 8);
    EXPECT_EQ(block->definition_count, 3u);
    EXPECT_EQ(block->definitions[1].name, "lamp.lio");  // NUL padding dropped
    EXPECT_EQ(block->instances[0].name, "second.lio");  // a later definition of an id wins
    EXPECT_EQ(block->instances[0].value_at_0, 5u);
    EXPECT_EQ(block->instances[0].sce_position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_FALSE(block->instances[2].name);
    // 0x40000000 is the bit pattern of 2.0f, so the block keeps the direction as stored and
    // normalising is left to world_light_direction.
    EXPECT_EQ(block->instances[1].direction_bits[0], 0x40000000u);

    // World x is mirrored, so (2, 0, 0) becomes (-1, 0, 0), and (0, 3, 4) is divided by its length
    // 5. A zero or NaN direction has no usable length and falls back to straight down.
    EXPECT_EQ(world_light_direction({0, 0, 0}), (std::array<float, 3>{0, -1, 0}));
    EXPECT_EQ(world_light_direction({2, 0, 0}), (std::array<float, 3>{-1, 0, 0}));
    EXPECT_EQ(world_light_direction({0, 3, 4}), (std::array<float, 3>{0, 0.6f, 0.8f}));
    EXPECT_EQ(world_light_direction({std::nanf(""), 0, 0}), (std::array<float, 3>{0, -1, 0}));
    EXPECT_EQ(resolve_scene_light_path("sub/light01.lio"), "LIGHTS\\SUB\\LIGHT01.LIO");
}

TEST(LocalLight, LoadsPlacedLights) {
    LioFields point;
    LioFields spot;
    spot.light_type = 2;
    // Ids 1 and 2 differ only in letter case, so both resolve to LIGHTS\LAMP.LIO, while each light
    // keeps its own spelling in name.
    const std::vector<SceLightDefinitionSpec> defs = {
        {1, "Lamp.lio"}, {2, "LAMP.LIO"}, {3, "spot.lio"}, {4, "missing.lio"}};
    const std::vector<SceLightInstanceSpec> instances = {
        {0, 1, 0, {100, 50, 200}, {0, -1, 0}}, {0, 2, 0, {}, {}}, {0, 3, 0, {}, {}}, {0, 4, 0, {}, {}}, {0, 8, 0, {}, {}}};
    auto sce = SceWriter().lights(defs, instances).take();
    auto game = sce_test::make_game_data({{"LIGHTS\\LAMP.LIO", lio_file(point)}, {"LIGHTS\\SPOT.LIO", lio_file(spot)}});
    auto lights = load_scene_light_objects(game.catalog, sce, SceneWorldConfig::compact());
    ASSERT_TRUE(lights) << lights.error().message();
    ASSERT_EQ(lights->size(), 3u);  // missing file and unknown id skipped
    const auto& first = (*lights)[0];
    EXPECT_EQ(first.path, "LIGHTS\\LAMP.LIO");
    EXPECT_EQ(first.name, "Lamp.lio");
    // x = 256 - 100 * 0.2 = 236, y = 50 * 0.2 = 10 and z = 200 * 0.2 = 40.
    EXPECT_EQ(first.world_position, (std::array<float, 3>{236, 10, 40}));
    EXPECT_EQ(first.direction, (std::array<float, 3>{0, -1, 0}));
    EXPECT_TRUE(first.is_point_light);
    EXPECT_EQ((*lights)[1].name, "LAMP.LIO");
    // The light_type of 2 set on the spot fixture makes this false; the default type of the
    // fixture counts as a point light.
    EXPECT_FALSE((*lights)[2].is_point_light);

    // An unusable file fails the load even when no instance uses it.
    auto broken = sce_test::make_game_data({{"LIGHTS\\LAMP.LIO", lio_file(point)}, {"LIGHTS\\MISSING.LIO", std::vector<std::uint8_t>(10)}});
    EXPECT_EQ(load_scene_light_objects(broken.catalog, sce, SceneWorldConfig::compact()).error().message(),
              "LIO light file is too small: expected at least 99, received 10.");
    // Definitions without instances read nothing.
    auto no_instances = SceWriter().lights(defs, std::vector<SceLightInstanceSpec>{}).take();
    EXPECT_TRUE(load_scene_light_objects(broken.catalog, no_instances, SceneWorldConfig::compact())->empty());
}
