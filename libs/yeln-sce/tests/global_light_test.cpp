/*
 * Checks how a LIG light file is decoded, sampled by time of day and chosen for a scene. A valid
 * set of fields is the common start, and tests alter single values before lig_file turns them into
 * bytes. Decoding repairs bad key times but rejects bad structure with a message. The last test
 * runs the whole path, from scene bytes and path to a file name, then to a finished asset whose
 * time and sun angles an environment block can override.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <yeln_fixture/lig.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_sce/scene_global_light.hpp>

#include "test_support.hpp"

using namespace yeln_sce::scene_global_light;
using yeln_fixture::LigFields;
using yeln_fixture::lig_color_curve;
using yeln_fixture::lig_file;
using yeln_fixture::SceWriter;

namespace {
// Keys are expected every 120 time units, starting at 0. The first scalar time is 9 on purpose, so
// each test that decodes this also meets a time that has to be corrected.
LigFields valid_spec() {
    LigFields fields;
    fields.sun = lig_color_curve(3, {0, 0, 0, 255});
    fields.ambient = lig_color_curve(2, {4, 3, 2, 1});
    fields.scalars = {{9.0f, 1.0f}, {120.0f, 0.5f}};
    return fields;
}
}  // namespace

TEST(GlobalLight, DecodesTablesAndKeyTimes) {
    LigFields fields = valid_spec();
    // The expected time is the key's index times 120. 121.5 is replaced by 120, while 240.005 is
    // near enough to 240 to stay as stored.
    fields.sun[1].time = 121.5f;          // too far: the expected time
    fields.sun[2].time = 240.005f;        // close enough: kept
    // NaN is near nothing, so it must end up at the expected time as well.
    fields.ambient[1].time = std::nanf("");
    fields.sun[0].stored = {0x11, 0x22, 0x33, 0x7C};
    fields.ambient[0].stored = {0x11, 0x22, 0x33, 0x7C};
    auto lig = decode_lig_light(lig_file(fields));
    ASSERT_TRUE(lig) << lig.error();
    EXPECT_EQ(lig->sun_keys[1].time, 120.0f);
    EXPECT_EQ(lig->sun_keys[2].time, 240.005f);
    EXPECT_EQ(lig->ambient_keys[1].time, 120.0f);
    // Component 0 comes from byte 7; the sun table reads "|" as a line feed.
    EXPECT_EQ(lig->sun_keys[0].components, (std::array<float, 4>{10 / 255.0f, 0x33 / 255.0f, 0x22 / 255.0f, 0x11 / 255.0f}));
    // The ambient table keeps the same byte as it is: 0x7C = 124, where the sun table gives 10.
    EXPECT_EQ(lig->ambient_keys[0].components[0], 124 / 255.0f);
    // The stored 9 becomes 0 for sampling, and its original bits remain available in
    // first_scalar_time_bits.
    EXPECT_EQ(lig->scalar_keys[0].time, 0.0f);
    std::uint32_t nine_bits = 0;
    const float nine = 9.0f;
    // Copying the bytes is the defined way to read a float's bits as an integer.
    std::memcpy(&nine_bits, &nine, 4);
    EXPECT_EQ(lig->first_scalar_time_bits, nine_bits);
    EXPECT_EQ(lig->scalar_keys[1].value, 0.5f);
}

TEST(GlobalLight, DecodeErrors) {
    struct Case {
        const char* what;
        LigFields fields;
        std::string message;
    };
    std::vector<Case> cases;
    // Every case starts from a fresh valid set and changes one field, so its message can be tied
    // to that change.
    const auto add = [&](const char* what, auto edit, std::string message) {
        LigFields s = valid_spec();
        edit(s);
        cases.push_back({what, s, std::move(message)});
    };
    add("magic", [](LigFields& s) { s.magic = {'l', 'i', 'g', 'h', 't', 's'}; }, "Unsupported LIG scene light magic.");
    add("sun 0", [](LigFields& s) { s.sun_count = 0; }, "Unsupported LIG sun color keyframe count 0.");
    add("sun 257", [](LigFields& s) { s.sun_count = 257; }, "Unsupported LIG sun color keyframe count 257.");
    // 200 is an accepted count, unlike 257, but at 8 bytes per key the table would need 1600
    // bytes, more than the file has.
    add("sun past end", [](LigFields& s) { s.sun_count = 200; }, "LIG sun color table exceeds the source range.");
    add("sun separator", [](LigFields& s) { s.separators[0] = 0x41; }, "Unexpected LIG sun color separator 0x41.");
    // The value is printed without a leading zero, hence 0xA.
    add("ambient separator", [](LigFields& s) { s.separators[1] = 0x0A; }, "Unexpected LIG ambient color separator 0xA.");
    add("ambient 0", [](LigFields& s) { s.ambient_count = 0; }, "Unsupported LIG ambient color keyframe count 0.");
    add("scalar 0", [](LigFields& s) { s.scalar_count = 0; }, "Unsupported LIG scalar keyframe count 0.");
    add("scalar past end", [](LigFields& s) { s.scalar_count = 9; }, "LIG scalar table exceeds the source range.");
    add("last separator", [](LigFields& s) { s.separators[2] = 0; }, "Unexpected LIG scalar separator 0x0.");
    add("trailing", [](LigFields& s) { s.trailing_bytes = 1; }, "Unexpected trailing bytes after LIG scalar section (1).");
    for (const auto& c : cases) EXPECT_EQ(decode_lig_light(lig_file(c.fields)).error(), c.message) << c.what;

    std::vector<std::uint8_t> small(28, 0);
    EXPECT_EQ(decode_lig_light(small).error(), "LIG scene light file is too small: received 28 bytes.");
    // The file ends right after the sun separator.
    auto cut = lig_file(valid_spec());
    // 10 bytes come before the sun table, whose three keys take 8 bytes each.
    cut.resize(10 + 24 + 1 + 2);
    EXPECT_EQ(decode_lig_light(cut).error(), "Unsupported LIG ambient color keyframe count 0.");
    cut.resize(10 + 24);
    EXPECT_EQ(decode_lig_light(cut).error(), "LIG sun color exceeds the source range.");

    // Unlike the decoder, which corrects a wrong time silently, this check reports the first key
    // that is off.
    const std::vector<LigScalarKey> off = {{0.0f, 1.0f}, {130.5f, 1.0f}};
    EXPECT_EQ(validate_expected_time_curve(std::span<const LigScalarKey>(off)).error(),
              "Unsupported LIG sun scalar timeline at key 1: expected 120, received 130.5.");
}

TEST(GlobalLight, SamplingAndTimeWrap) {
    const std::vector<LigScalarKey> scalars = {{0.0f, 1.0f}, {120.0f, 0.5f}};
    // Halfway between 1.0 and 0.5. Outside the keys the nearest end value holds, and an empty list
    // gives 1.0.
    EXPECT_FLOAT_EQ(sample_scalar_keys(scalars, 60.0f), 0.75f);
    EXPECT_EQ(sample_scalar_keys(scalars, 500.0f), 0.5f);
    EXPECT_EQ(sample_scalar_keys(scalars, -1.0f), 1.0f);
    EXPECT_EQ(sample_scalar_keys({}, 5.0f), 1.0f);
    const std::vector<LigScalarKey> same_time = {{0.0f, 1.0f}, {0.00005f, 3.0f}};
    // The keys are so close that they count as one time and the later value is taken.
    // Interpolating would give 1 + 0.2 × 2 = 1.4.
    EXPECT_EQ(sample_scalar_keys(same_time, 0.00001f), 3.0f);
    const std::vector<LigColorKey> colors = {{{0, 0, 0, 0}, 0.0f}, {{1, 1, 0, 0}, 120.0f}};
    // 30 of 120 units is a quarter of the way. Without keys the colour is white.
    EXPECT_EQ(sample_color_keys(colors, 30.0f), (std::array<float, 4>{0.25f, 0.25f, 0, 0}));
    EXPECT_EQ(sample_color_keys({}, 30.0f), (std::array<float, 4>{1, 1, 1, 1}));

    struct Wrap {
        float in, out;
    };
    // A day has 2880 units. -100 wraps to 2780 and 3000 to 120, but 2880 itself stays, so the
    // upper end is included. -5760 is two whole days and gives 0.
    for (const Wrap& w : {Wrap{-100, 2780}, Wrap{3000, 120}, Wrap{2880, 2880}, Wrap{0, 0}, Wrap{-5760, 0}, Wrap{1e9f, std::fmod(1e9f, 2880.0f)}})
        EXPECT_EQ(wrap_time_of_day(w.in), w.out) << w.in;
    // Infinity has no place within a day, so the result is NaN, not some arbitrary time.
    EXPECT_TRUE(std::isnan(wrap_time_of_day(INFINITY)));
    EXPECT_TRUE(std::isnan(wrap_time_of_day(std::nanf(""))));
}

TEST(GlobalLight, FindsTheFileAndBuildsTheAsset) {
    const auto lig = lig_file(valid_spec());
    auto game = sce_test::make_game_data({{"LIGHTS\\DAY.LIG", lig}, {"LIGHTS\\12.LIG", lig}, {"LIGHTS\\100.LIG", lig},
                                          {"LIGHTS\\NIGHT.LIG", lig}, {"LIGHTS\\BAD.LIG", std::vector<std::uint8_t>(40, 0)}});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> sce;
        const char* scene;
        std::optional<std::string> path;
    };
    // The order is a name from the scene bytes, then the scene's own stem, then 100. A name loses
    // its folder, its spaces and its NULs: " sky/day.lig " leads to DAY.LIG. A name with another
    // suffix lets the scan go on, but a .lig name without a file stops it, so the later day.lig is
    // not tried.
    const Case cases[] = {
        {"named", SceWriter().zeros(1).text_block(0x102, std::string("\0 sky/day.lig \0", 15)).take(), "MAP\\5.SCE",
         "LIGHTS\\DAY.LIG"},
        {"no .LIG suffix is passed over", SceWriter().text_block(0x102, "day.txt").text_block(0x102, "night.lig").take(),
         "MAP\\5.SCE", "LIGHTS\\NIGHT.LIG"},
        {"absent named file ends the scan", SceWriter().text_block(0x102, "gone.lig").text_block(0x102, "day.lig").take(),
         "map/12.sce", "LIGHTS\\12.LIG"},
        {"high bytes are not a name", SceWriter().text_block(0x102, "d\xE9y.lig").take(), "MAP\\5.SCE", "LIGHTS\\100.LIG"},
        {"stem then fallback", {}, "map/12.sce", "LIGHTS\\12.LIG"},
        {"fallback", {}, "MAP\\77.SCE", "LIGHTS\\100.LIG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_scene_global_light_path(game.catalog, c.scene, std::span<const std::uint8_t>(c.sce)), c.path)
            << c.what;
    auto no_default = sce_test::make_game_data({});
    EXPECT_EQ(resolve_scene_global_light_path(no_default.catalog, "MAP\\5.SCE", std::nullopt), std::nullopt);
    // Having no light file is a normal outcome: an empty result, not an error.
    EXPECT_FALSE(*load_scene_global_light_asset(no_default.catalog, "MAP\\5.SCE", std::nullopt, 1440, nullptr));

    auto asset = load_scene_global_light_asset(game.catalog, "MAP\\12.SCE", std::nullopt, 60.0f, nullptr);
    ASSERT_TRUE(asset);
    ASSERT_TRUE(*asset);
    EXPECT_EQ((*asset)->path, "LIGHTS\\12.LIG");
    EXPECT_EQ((*asset)->time, 60.0f);
    // Time 60 is halfway from 0 to 120. Had the first key kept its stored 9, this would be about
    // 0.770.
    EXPECT_FLOAT_EQ((*asset)->sun_scalar, 0.75f);
    // The stored bytes are 4, 3, 2, 1 and components are read in reverse.
    EXPECT_EQ((*asset)->ambient_color, (std::array<float, 4>{1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f}));
    // These match angles of 40 and 45 degrees, used when no environment is given: sin 40° =
    // 0.6428, and cos 40° × sin 45° = 0.5417.
    EXPECT_NEAR((*asset)->sun_direction[0], -0.5417f, 1e-4f);
    EXPECT_NEAR((*asset)->sun_direction[1], -0.6428f, 1e-4f);
    EXPECT_NEAR((*asset)->sun_direction[2], 0.5417f, 1e-4f);

    yeln_sce::scene_environment::SceneEnvironmentBlock env;
    env.fixed_time = 600;
    env.sun_angles = yeln_sce::scene_environment::SunAngles{90.0f, 0.0f};
    auto fixed = load_scene_global_light_asset(game.catalog, "MAP\\12.SCE", std::nullopt, 60.0f, &env);
    // The fixed time wins over the 60 passed in.
    EXPECT_EQ((*fixed)->time, 600.0f);
    // A first angle of 90 points the light straight down.
    EXPECT_NEAR((*fixed)->sun_direction[1], -1.0f, 1e-6f);
    // This value stands for no fixed time, so the caller's -100 is used and wraps to 2780.
    env.fixed_time = 0xFFFFFFFFu;
    EXPECT_EQ((*load_scene_global_light_asset(game.catalog, "MAP\\12.SCE", std::nullopt, -100.0f, &env))->time, 2780.0f);

    // A malformed file gives no light and no error.
    auto bad = load_scene_global_light_asset(game.catalog, "MAP\\BAD.SCE", std::nullopt, 1440, nullptr);
    ASSERT_TRUE(bad);
    EXPECT_FALSE(*bad);
}
