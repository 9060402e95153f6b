#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "scene/terrain_water.hpp"

namespace {

using namespace yeln_client::terrain_water;

TEST(WaterRules, TintQualityAndFrames) {
    const glm::vec3 fallback{144.0f / 255.0f, 166.0f / 255.0f, 176.0f / 255.0f};
    EXPECT_EQ(water_tint(std::string("  #FF8000 ")), glm::vec3(1.0f, 128.0f / 255.0f, 0.0f));
    for (const char* bad : {"#12345", "1234567", "#GG0000", ""}) EXPECT_EQ(water_tint(std::string(bad)), fallback) << bad;
    EXPECT_EQ(water_tint(std::nullopt), fallback);

    EXPECT_EQ(reflection_quality(32), 0u);
    EXPECT_EQ(reflection_quality(33), 1u);
    EXPECT_EQ(reflection_quality(66), 1u);
    EXPECT_EQ(reflection_quality(67), 2u);

    EXPECT_EQ(water_frame_index(2.6f, 4.0f, 8, 0), 2u);
    EXPECT_EQ(water_frame_index(2.6f, 4.0f, 1, 0), 0u);  // one frame never changes
    EXPECT_EQ(water_frame_index(2.6f, 0.0f, 8, 5), 5u);
    EXPECT_EQ(water_frame_index(-3.0f, 4.0f, 8, 5), 0u);
}

TEST(WaterRules, TheClockWrapsWithoutChangingTheFrame) {
    // After ten hours at 8 frames per second over 8 frames the wrapped clock
    // shows the frame the unwrapped one would.
    const double hours = 36000.0 + 0.3;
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
    EXPECT_EQ(*mesh->indices(), (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));

    EXPECT_FALSE(shore_strip_mesh({{{3, 3}, {3, 3}}}));
    EXPECT_FALSE(shore_strip_mesh({{{3, 3}}}));
}

TEST(WaterReflection, MirrorAndClipPlaneKeepWhatIsAboveTheWater) {
    // A camera 10 above a plane at height 2, looking down and forward.
    const glm::mat4 main =
        glm::inverse(glm::lookAt(glm::vec3(0.0f, 10.0f, 20.0f), glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(0, 1, 0)));
    const float h = 2.0f;
    const glm::mat4 mirrored = mirrored_world_from_camera(main, h);
    EXPECT_NEAR(mirrored[3][1], -6.0f, 1e-5);
    const glm::vec4 plane = reflection_clip_plane(main, h);
    const glm::mat4 view = glm::inverse(mirrored);
    const auto side = [&](glm::vec3 world) { return glm::dot(glm::vec3(plane), glm::vec3(view * glm::vec4(world, 1.0f))) + plane.w; };
    EXPECT_GT(side({3.0f, 5.0f, -4.0f}), 0.0f);   // above the water: kept
    EXPECT_LT(side({3.0f, -1.0f, -4.0f}), 0.0f);  // the lake floor: cut
    EXPECT_NEAR(side({7.0f, 2.0f, 1.0f}), 0.0f, 1e-4);

    engine::Projection p;
    const engine::Projection r = reflection_projection(p, main, h);
    EXPECT_TRUE(r.fixed_aspect);
    ASSERT_TRUE(r.oblique_near_plane);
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
