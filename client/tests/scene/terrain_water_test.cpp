/*
 * Checks the water from its small rules up to a running app. The first tests cover pure functions:
 * tint, quality steps, frame choice, meshes and the mirrored camera with its clip plane. Later
 * ones spawn the fixture's water into an app and look at the entities it creates. The last one
 * changes the main camera and the reflectivity option between updates and expects the mirror
 * camera to be switched on or off within the same update.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "scene/terrain_water.hpp"

namespace {

using namespace yeln_client::terrain_water;

TEST(WaterRules, TintQualityAndFrames) {
    const glm::vec3 fallback{144.0f / 255.0f, 166.0f / 255.0f, 176.0f / 255.0f};
    // Spaces around the value are ignored, and the hex digits are read in pairs as red, green and
    // blue. Anything that is not a hash and six hex digits gives the fallback tint.
    EXPECT_EQ(water_tint(std::string("  #FF8000 ")), glm::vec3(1.0f, 128.0f / 255.0f, 0.0f));
    for (const char* bad : {"#12345", "1234567", "#GG0000", ""}) EXPECT_EQ(water_tint(std::string(bad)), fallback) << bad;
    EXPECT_EQ(water_tint(std::nullopt), fallback);

    // The percentage falls into three steps: up to 32, 33 to 66, and 67 or more.
    EXPECT_EQ(reflection_quality(32), 0u);
    EXPECT_EQ(reflection_quality(33), 1u);
    EXPECT_EQ(reflection_quality(66), 1u);
    EXPECT_EQ(reflection_quality(67), 2u);

    // 2.6 s at 4 frames per second is frame 10.4, cut to 10, and 10 mod 8 = 2. With a rate of 0
    // the last argument is returned as it is, while a negative time gives frame 0.
    EXPECT_EQ(water_frame_index(2.6f, 4.0f, 8, 0), 2u);
    EXPECT_EQ(water_frame_index(2.6f, 4.0f, 1, 0), 0u);  // one frame never changes
    EXPECT_EQ(water_frame_index(2.6f, 0.0f, 8, 5), 5u);
    EXPECT_EQ(water_frame_index(-3.0f, 4.0f, 8, 5), 0u);
}

TEST(WaterRules, TheClockWrapsWithoutChangingTheFrame) {
    // After ten hours at 8 frames per second over 8 frames the wrapped clock
    // shows the frame the unwrapped one would.
    const double hours = 36000.0 + 0.3;
    // The clock is wrapped because a growing float loses the fractions the animation needs. Here
    // the unwrapped frame number is 288002, and 288002 mod 8 = 2, which the wrapped time has to
    // give as well. Short times such as 12.5 s are left alone.
    const float wrapped = wrap_water_clock(static_cast<float>(hours), 8.0f, 8);
    EXPECT_LT(wrapped, 3601.0f);
    EXPECT_EQ(water_frame_index(wrapped, 8.0f, 8, 0), static_cast<std::uint32_t>(std::fmod(std::floor(hours * 8.0), 8.0)));
    EXPECT_FLOAT_EQ(wrap_water_clock(12.5f, 8.0f, 8), 12.5f);
}

TEST(WaterMeshes, QuadAndShoreStrips) {
    const engine::Mesh quad = water_quad_mesh(100.0f);
    ASSERT_TRUE(quad.indices());
    EXPECT_EQ(*quad.indices(), (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));

    yeln_sce::terrain_shore::TerrainShoreStrip strip{{{0, 0}, {24, 0}, {48, 0}}};
    const auto mesh = shore_strip_mesh(strip);
    ASSERT_TRUE(mesh);
    // Each shore point gives two vertices, 2i and 2i + 1, and each stretch between two points
    // gives two triangles. Three points therefore make 6 vertices and 4 triangles.
    EXPECT_EQ(*mesh->indices(), (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));

    // Two equal points have no direction to build a width from, and a single point has no stretch
    // at all, so neither yields a mesh.
    EXPECT_FALSE(shore_strip_mesh({{{3, 3}, {3, 3}}}));
    EXPECT_FALSE(shore_strip_mesh({{{3, 3}}}));
}

TEST(WaterReflection, MirrorAndClipPlaneKeepWhatIsAboveTheWater) {
    // A camera 10 above a plane at height 2, looking down and forward.
    const glm::mat4 main =
        glm::inverse(glm::lookAt(glm::vec3(0.0f, 10.0f, 20.0f), glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(0, 1, 0)));
    const float h = 2.0f;
    const glm::mat4 mirrored = mirrored_world_from_camera(main, h);
    // Mirroring at height 2 takes the camera from y = 10 to 2 * 2 - 10 = -6.
    EXPECT_NEAR(mirrored[3][1], -6.0f, 1e-5);
    const glm::vec4 plane = reflection_clip_plane(main, h);
    const glm::mat4 view = glm::inverse(mirrored);
    // The plane is given in the space of the mirrored camera, so a world point has to go through
    // that camera's view first. A positive result is on the side that is drawn.
    const auto side = [&](glm::vec3 world) { return glm::dot(glm::vec3(plane), glm::vec3(view * glm::vec4(world, 1.0f))) + plane.w; };
    EXPECT_GT(side({3.0f, 5.0f, -4.0f}), 0.0f);   // above the water: kept
    EXPECT_LT(side({3.0f, -1.0f, -4.0f}), 0.0f);  // the lake floor: cut
    EXPECT_NEAR(side({7.0f, 2.0f, 1.0f}), 0.0f, 1e-4);

    engine::Projection p;
    const engine::Projection r = reflection_projection(p, main, h);
    EXPECT_TRUE(r.fixed_aspect);
    ASSERT_TRUE(r.oblique_near_plane);
    // The plane replaces the near plane of the mirror camera; without it the lake floor, which
    // lies between that camera and the surface, would cover the reflection.
    EXPECT_EQ(*r.oblique_near_plane, plane);
}

}  // namespace

#include <engine/app/app.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>

#include "scene/animated_scene_material.hpp"
#include "scene/scrolling_uv.hpp"
#include "terrain_fixture.hpp"

namespace {

// The shore strips scroll their texture along v by the shore's speed, drawn
// with the documented depth-bias conversion.
TEST(WaterShore, StripsScrollAlongTheirLength) {
    engine::App app;
    app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{}, engine::RenderPlugin{},
                    yeln_client::terrain_water::plugin);
    auto water = terrain_fixture::water_assets({0, 0, 255});
    yeln_sce::terrain_water::TerrainWaterShoreAssets coast;
    coast.textures = {water.frames.front()};
    coast.strips.strips = {{{{0, 0}, {24, 0}, {48, 0}}}};
    coast.uv_scroll = {0.0f, 0.3f};
    water.coast = coast;
    spawn_terrain_water(app.world(), water, 0.0f, 8.0f);
    std::size_t strips = 0;
    // The components are read straight after spawning, so no update is needed. The count below
    // matters, because with no strip at all the loop would pass without checking anything.
    for (auto [scroll, material] :
         engine::query<const yeln_client::scrolling_uv::ScrollingUv&,
                       const engine::MeshMaterial3d<engine::StandardMaterial>&>(app.world())) {
        ++strips;
        EXPECT_EQ(scroll.rate, glm::vec2(0.0f, 0.3f));
        const auto* m = app.world().get_resource<engine::Assets<engine::StandardMaterial>>()->get(material.handle);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->depth_bias.constant, yeln_client::animated_scene_material::legacy_depth_bias(-2.0f).constant);
    }
    EXPECT_EQ(strips, 1u);
}

}  // namespace

#include <engine/app/core_plugins.hpp>
#include <yeln_dfm_client/controller/option_plus.hpp>

#include "scene/scene_markers.hpp"

namespace {

using namespace yeln_client::terrain_water;

glm::mat4 clip_from_world(glm::vec3 eye, glm::vec3 at) {
    // lookAt breaks down when the view runs along its up vector. The view to the sky below has a y
    // part of about 0.998, so z is used as up there.
    const glm::vec3 up = std::abs(glm::normalize(at - eye).y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    return glm::perspectiveRH_ZO(0.7853982f, 4.0f / 3.0f, 0.1f, 5000.0f) * glm::lookAt(eye, at, up);
}

// The water square spans x and z from 0 to 100 at height 2.
TEST(WaterReflection, TheSurfaceIsInViewOnlyWhereTheCameraSeesTheSquare) {
    struct Case {
        const char* what;
        glm::vec3 eye, at;
        float world_size;
        bool in_view;
    };
    // In the horizon case the eye is 8 above the water and the view reaches 22.5 degrees down, so
    // water appears about 19 units ahead, well before the edge at 50. A world size of 0 means the
    // square is unknown, and the answer must then be yes, so that a reflection is not lost.
    const Case cases[] = {
        {"looking down at it", {50, 30, 120}, {50, 0, 50}, 100.0f, true},
        {"standing over it, looking at the horizon", {50, 10, 50}, {50, 10, 0}, 100.0f, true},
        {"looking up at the sky", {50, 10, 50}, {50, 200, 40}, 100.0f, false},
        {"beside it, looking away", {200, 10, 50}, {400, 5, 50}, 100.0f, false},
        {"far above, looking the other way", {50, 500, 50}, {50, 900, 60}, 100.0f, false},
        {"an unknown square is always seen", {50, 10, 50}, {50, 200, 40}, 0.0f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(water_surface_in_view(clip_from_world(c.eye, c.at), 2.0f, 0.0f, c.world_size), c.in_view) << c.what;
}

// At full reflectivity the mirror camera draws only while the main camera
// sees the water; below it, never.
TEST(WaterReflection, TheMirrorCameraDrawsOnlyForWaterInView) {
    engine::App app;
    app.add_plugins(engine::time_plugin, engine::TransformPlugin{}, engine::VisibilityPlugin{}, engine::RenderPlugin{},
                    plugin);
    auto& w = app.world();
    yeln_dfm_client::controller::option_plus::DfmOptionPlusState options;
    // 80 falls into the top quality step, the one in which the mirror camera may draw.
    options.settings.reflectivity = 80;
    w.insert_resource(options);
    spawn_terrain_water(w, terrain_fixture::water_assets({0, 0, 255}), 0.0f, 100.0f);
    const auto look = [](glm::vec3 eye, glm::vec3 at) {
        return engine::Transform::from_translation(eye).looking_at(at, {0, 1, 0});
    };
    const engine::Entity main = w.spawn(engine::Camera3d{}, engine::Camera{}, engine::Projection{},
                                        look({50, 30, 120}, {50, 0, 50}), yeln_client::MainCamera{});
    // Looks the camera up anew on each call and expects exactly one, so a second mirror camera
    // spawned by a later update would be noticed.
    const auto mirror_on = [&] {
        auto cameras = engine::query<const engine::Camera&, engine::With<TerrainWaterReflectionCamera>>(w);
        EXPECT_EQ(cameras.count(), 1u);
        for (const auto& camera : cameras) return camera.is_active;
        return false;
    };
    ASSERT_TRUE(app.update());
    EXPECT_TRUE(mirror_on());

    // Only the transform is replaced. The mirror has to react to it in the very next update, or
    // the reflection would lag a frame behind the view.
    w.insert(main, look({50, 10, 50}, {50, 200, 40}));
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(mirror_on()) << "the sky holds no water";

    w.insert(main, look({50, 30, 120}, {50, 0, 50}));
    ASSERT_TRUE(app.update());
    EXPECT_TRUE(mirror_on()) << "back in view in the same frame";

    // 55 is in the middle quality step. The main camera still sees the water, so the option alone
    // turns the mirror off.
    w.get_resource_mut<yeln_dfm_client::controller::option_plus::DfmOptionPlusState>()->settings.reflectivity = 55;
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(mirror_on());
}

}  // namespace
