/*
 * Checks the numbers that scene records turn into before they reach the renderer: fog settings,
 * global light values and local light shapes. Most tests call the computing functions directly on
 * small hand-made records, so no catalog or scene file is needed. The local light limit is the
 * exception: it runs one frame of a small app, because the lights are spawned through a system's
 * commands. Expected values are written out as products where the factors matter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <engine/app/app.hpp>

#include "scene/scene_lighting.hpp"

using namespace yeln_client;
using namespace yeln_client::scene_lighting;
using yeln_sce::scene_environment::FogRange;
using yeln_sce::scene_light::SceneLightObject;

namespace {

// The defaults describe a scene with ordinary fog, so a case names just the fields in which it
// differs. The second colour and range stay empty unless a case sets them.
struct FogInput {
    std::string path = "MAP\\10300.SCE";
    std::optional<std::uint32_t> color = 0x00FF8040u;
    std::optional<std::uint32_t> second_color;
    std::optional<FogRange> range = FogRange{100, 1000};
    std::optional<FogRange> second_range;
    float units = 5.0f;
};

// The scene path and the unit size sit outside the environment record, but the fog depends on them
// too: the path picks bright or ordinary treatment, the unit size scales the distances.
yeln_sce::terrain_scene::TerrainSceneAssets terrain_with(const FogInput& in) {
    yeln_sce::terrain_scene::TerrainSceneAssets t;
    t.scene_path = in.path;
    t.world_config.units_per_world_unit = in.units;
    yeln_sce::scene_environment::SceneEnvironmentAssets env;
    env.block.fog_color = in.color;
    env.block.fallback_fog_color = in.second_color;
    env.block.fog_range = in.range;
    env.block.fallback_fog_range = in.second_range;
    t.environment = env;
    return t;
}

}  // namespace

TEST(SceneFog, SettingsFromTheEnvironment) {
    struct Case {
        const char* name;
        FogInput in;
        std::optional<FogSettings> fog;
    };
    // The colour 0x00FF8040 split into red 0xFF, green 0x80 and blue 0x40; the top byte is zero
    // here and does not stop the fog from being made.
    const glm::vec3 orange = glm::vec3(255.0f, 128.0f, 64.0f) / 255.0f;
    // With 5 units per world unit the scale is 0.2. The start is 100 * 0.2 * 0.95 = 19 and the end
    // 1000 * 0.2 * 1.05 = 210, while the bright scene has 1000 * 0.2 * 2.5 = 500 and keeps its
    // colour undimmed. A range of 1000 to 10 would end at 2.1, so the end is lifted to just above
    // the start, 190. Zero units give a scale of 10000, hence 9500 and 10500 for a range of 1 to
    // 1.
    const std::vector<Case> cases = {
        {"ordinary scene", {}, FogSettings{0.84f * orange, 19.0f, 210.0f}},
        {"bright scene", {.path = "MAP/30400.sce"}, FogSettings{orange, 19.0f, 500.0f}},
        {"both suffixes", {.path = "X\\30400.sce.SCE"}, FogSettings{orange, 19.0f, 500.0f}},
        {"second records", {.color = std::nullopt, .second_color = 0x00FF8040u, .range = std::nullopt,
                            .second_range = FogRange{100, 1000}},
         FogSettings{0.84f * orange, 19.0f, 210.0f}},
        {"end below start", {.range = FogRange{1000, 10}}, FogSettings{0.84f * orange, 190.0f, 190.0001f}},
        {"no units", {.range = FogRange{1, 1}, .units = 0.0f}, FogSettings{0.84f * orange, 9500.0f, 10500.0f}},
        {"zero record", {.range = FogRange{0, 0}}, std::nullopt},
        {"no colour", {.color = std::nullopt}, std::nullopt},
        {"no record", {.range = std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fog = compute_scene_fog(terrain_with(c.in));
        // This has to stop the test on a mismatch, since the lines below read both optionals.
        ASSERT_EQ(fog.has_value(), c.fog.has_value());
        if (!fog) continue;
        EXPECT_NEAR(fog->fog.color.x, c.fog->color.x, 1e-6f);
        EXPECT_NEAR(fog->fog.color.y, c.fog->color.y, 1e-6f);
        EXPECT_NEAR(fog->fog.color.z, c.fog->color.z, 1e-6f);
        EXPECT_NEAR(fog->fog.start, c.fog->start, 1e-3f);
        EXPECT_NEAR(fog->fog.end, c.fog->end, 1e-3f);
    }
    // Without an environment record there is no fog at all, as opposed to the cases above, where
    // the record exists but lacks a part.
    yeln_sce::terrain_scene::TerrainSceneAssets bare;
    EXPECT_FALSE(compute_scene_fog(bare));
    EXPECT_EQ(fog_line(*compute_scene_fog(terrain_with({}))),
              "[FOG] argb=0x00ff8040 color=(0.840,0.422,0.211) start=19.0 end=210.0 scale=0.2000\n");
    // The camera's version is made from the same settings; its colour has to be fully opaque.
    const auto camera_fog = scene_distance_fog(terrain_with({}));
    ASSERT_TRUE(camera_fog);
    EXPECT_NEAR(camera_fog->end, 210.0f, 1e-3f);
    EXPECT_EQ(camera_fog->color.a, 1.0);
}

TEST(SceneLighting, PresentationValuesWithAndWithoutAGlobalLight) {
    const auto fallback = scene_presentation(std::nullopt, -128.0f, 512.0f, 32, std::nullopt);
    EXPECT_EQ(fallback.ambient, glm::vec3(0.1331373f, 0.1564706f, 0.1784314f));
    EXPECT_EQ(fallback.light_dir, glm::vec3(0.5746958f, 0.766261f, 0.2873479f));
    EXPECT_EQ(fallback.scene_point_light_grid, glm::vec4(32.0f, 6.0f, 0.0f, 0.0f));
    EXPECT_EQ(fallback.fog_color, glm::vec4(0.0f));
    // The fog parameters are an on flag, the start and the end. Without fog the flag is 0 and the
    // end is 1, which still lies above the start of 0.
    EXPECT_EQ(fallback.fog_params, glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));

    yeln_sce::scene_global_light::SceneGlobalLightAsset light;
    light.ambient_color = {0.0f, 0.3f, 2.0f, 0.5f};  // level 0 counts as 1; green clamps to 1
    light.sun_color = {1.0f, 0.25f, 0.5f, 1.0f};
    light.sun_direction = {0.0f, -2.0f, 0.0f};
    light.sun_scalar = 100.0f;  // 20 clamps to 4
    // The samples are stored as level, blue, green, red, so the ambient colour comes out as (0.5,
    // 1, 0.3). The sun's (1, 0.5, 0.25) times 4 gives (4, 2, 1), and its direction of length 2 is
    // brought to length 1.
    const auto lit = scene_presentation(light, 0.0f, 256.0f, 0, FogSettings{{0.1f, 0.2f, 0.3f}, 5.0f, 50.0f});
    EXPECT_EQ(lit.ambient, glm::vec3(0.5f, 1.0f, 0.3f));
    EXPECT_EQ(lit.diffuse, glm::vec3(4.0f, 2.0f, 1.0f));
    EXPECT_EQ(lit.light_dir, glm::vec3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(lit.fog_color, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(lit.fog_params, glm::vec4(1.0f, 5.0f, 50.0f, 0.0f));

    // For this light the fill has a fifth of the key's illuminance, and the key stands 240 units
    // from the origin, against the direction in which the sun shines.
    const auto setup = global_light_setup(light);
    EXPECT_EQ(setup.ambient.brightness, 4.0f);
    EXPECT_EQ(setup.key.illuminance, 20000.0f);
    EXPECT_EQ(setup.fill.illuminance, 4000.0f);
    EXPECT_EQ(setup.key_position, glm::vec3(0.0f, 240.0f, 0.0f));
    // A zero direction has no length to divide by; it must stay zero instead of turning into NaN,
    // and the fallback direction is not put in its place.
    light.sun_direction = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(scene_presentation(light, 0, 0, 0, std::nullopt).light_dir, glm::vec3(0.0f));
}

// Two of the y values differ by only about 0.00003, so the comparisons are exact: a tolerance
// could hide that two constants had been merged.
TEST(SceneLighting, FallbackSunDirectionsStayDistinctPerMaterial) {
    EXPECT_NE(TERRAIN_DEFAULT_SUN_DIRECTION, DURIZIRIR_DEFAULT_SUN_DIRECTION);
    EXPECT_NE(TERRAIN_DEFAULT_SUN_DIRECTION, ANIMATED_THING_DEFAULT_SUN_DIRECTION);
    EXPECT_NE(DURIZIRIR_DEFAULT_SUN_DIRECTION, ANIMATED_THING_DEFAULT_SUN_DIRECTION);
    EXPECT_EQ(ANIMATED_THING_DEFAULT_SUN_DIRECTION.y, -0.6427535f);
    EXPECT_EQ(DURIZIRIR_DEFAULT_SUN_DIRECTION.y, -0.6427876f);
}

TEST(SceneLighting, LocalLightColourIntensityAndShape) {
    SceneLightObject object;
    object.light.diffuse = {1.0f, 0.0f, 0.0f, 1.0f};  // pure red in the decoder's order
    object.light.value_73 = 10.0f;                    // brightness clamps to 4
    object.light.value_69 = 0.0f;
    object.direction = {0.0f, 0.0f, 0.0f};
    object.light.light_type = 1;
    object.light.value_93 = 3.0f;
    object.light.value_89 = 5.0f;
    // The result is a quarter of the light's own colour plus three quarters of a warm (1, 0.92,
    // 0.74). Pure red therefore gives (1, 0.69, 0.555); with red and blue swapped, the extra
    // quarter would land in blue.
    const glm::vec4 color = scene_lio_diffuse_color(object);
    EXPECT_NEAR(color.r, 0.75f + 0.25f, 1e-6f);
    EXPECT_NEAR(color.g, 0.75f * 0.92f, 1e-6f);
    EXPECT_NEAR(color.b, 0.75f * 0.74f, 1e-6f);
    EXPECT_FLOAT_EQ(scene_lio_light_intensity(object), 4.0f * 250000.0f * 0.68f);
    const LocalLightSpec spot = local_light_spec(object);
    EXPECT_TRUE(spot.spot);
    EXPECT_EQ(spot.range, 0.001f);
    EXPECT_EQ(spot.direction, glm::vec3(0.0f, -1.0f, 0.0f));  // no direction: straight down
    // Both cone angles stop at 1.5697963, which is 0.001 short of a right angle.
    EXPECT_FLOAT_EQ(spot.outer_angle, 1.5697963f);
    EXPECT_FLOAT_EQ(spot.inner_angle, 1.5697963f);
    object.direction = {1.0f, 0.0f, 0.0f};
    EXPECT_EQ(local_light_spec(object).direction, glm::vec3(-1.0f, 0.0f, 0.0f));  // x mirrored
}

namespace {

// Carries the test's input into the system below, which can only be given resources and commands.
struct TestLights {
    std::vector<SceneLightObject> lights;
    bool enabled = true;
};

void spawn_test_lights(engine::Commands commands, engine::Res<TestLights> lights) {
    spawn_scene_local_lights(commands, lights->lights, lights->enabled);
}

}  // namespace

// One light makes one entity, so the world's entity count shows the cap directly: 600 lights give
// 512 entities, and none when switched off.
TEST(SceneLighting, LocalLightsStopAtFiveHundredTwelveAndOnlyWhenSwitchedOn) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        engine::App app;
        app.insert_resource(TestLights{std::vector<SceneLightObject>(600), enabled});
        app.add_systems(engine::Update, spawn_test_lights);
        ASSERT_TRUE(app.update());
        EXPECT_EQ(app.world().entity_count(), enabled ? 512u : 0u);
    }
    // The switch neither trims its text nor ignores case in general: "TRUE" counts, "True" and a
    // leading blank do not, and an unset value means off.
    EXPECT_TRUE(local_lights_switch("TRUE"));
    EXPECT_FALSE(local_lights_switch("True"));
    EXPECT_FALSE(local_lights_switch(" 1"));
    EXPECT_FALSE(local_lights_switch(std::nullopt));
}
