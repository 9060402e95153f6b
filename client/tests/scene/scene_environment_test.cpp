/*
 * Checks the sky around a scene: the dome meshes, the choice of the clear colour, and the spawning
 * and scrolling of the textured layers. The first two are plain functions called with hand-made
 * layers of one or two pixels, whose colours can be worked out by eye. The last two run in an app
 * that holds just the asset stores, where the spawned entities are found by query and followed
 * through their material handles.
 */
#include <gtest/gtest.h>

#include <engine/app/app.hpp>

#include "scene/scene_environment.hpp"

namespace {

using namespace yeln_client::scene_environment;
using yeln_sce::scene_environment::SceneEnvironmentAssets;
using yeln_sce::scene_environment::SceneEnvironmentLayerAsset;
using yeln_sce::scene_environment::SceneEnvironmentLayerCategory;

SceneEnvironmentLayerAsset layer(std::uint32_t kind, std::vector<std::uint8_t> rgba, std::uint32_t w, std::uint32_t h,
                                 SceneEnvironmentLayerCategory category = SceneEnvironmentLayerCategory::Clouds) {
    SceneEnvironmentLayerAsset l;
    l.kind = kind;
    // Kinds 1024 to 1026 become slots 0 to 2; for other kinds the slot keeps its default.
    if (kind >= 1024 && kind <= 1026) l.slot_index = kind - 1024;
    l.image.rgba = std::move(rgba);
    l.image.width = w;
    l.image.height = h;
    l.category = category;
    return l;
}

// The counts follow from the grids. The panorama has 17 columns of 17 points, 289 in all, and 16 ×
// 16 squares of two triangles, 512. The cloud dome has 272 points, one column fewer, for the same
// number of triangles. A layer without a projection gets the same dome as projection 0.
TEST(SceneDomes, VertexAndTriangleCounts) {
    const struct {
        std::optional<std::uint32_t> projection;
        std::size_t vertices, triangles;
        float lowest;
    } cases[] = {
        {0u, 306, 544, -250.0f},
        {std::nullopt, 306, 544, -250.0f},
        {1u, 289, 512, 0.0f},
        {2u, 272, 512, 0.0f},
    };
    for (const auto& c : cases) {
        const DomeGeometry g = layer_geometry(c.projection);
        EXPECT_EQ(g.positions.size(), c.vertices);
        EXPECT_EQ(g.indices.size(), c.triangles * 3);
        float lowest = 1e9f;
        for (const auto& p : g.positions) lowest = std::min(lowest, p.y);
        EXPECT_NEAR(lowest, c.lowest, 1e-3f);
        // An index past the last vertex would make the renderer read outside the mesh.
        for (auto i : g.indices) EXPECT_LT(i, g.positions.size());
        // Vertex colours exist for projection 2 alone, where they carry the fade.
        EXPECT_EQ(g.colors.empty(), c.projection != 2u);
    }
    // The panorama's seam column repeats column 0 exactly.
    const DomeGeometry pano = layer_geometry(1u);
    // Points are stored column by column, 17 to a column, so column 16 starts at index 272. The
    // match is exact because even a small difference would open a visible gap at the seam.
    for (std::size_t l = 0; l < 17; ++l) EXPECT_EQ(pano.positions[16 * 17 + l], pano.positions[l]);
    // The cloud dome fades out towards the horizon and starts opaque at the zenith.
    const DomeGeometry clouds = layer_geometry(2u);
    EXPECT_EQ(clouds.colors[0].a, 1.0f);
    EXPECT_EQ(clouds.colors[16].a, 0.0f);
}

TEST(SceneEnvironmentClearColor, PackedColourThenAverageOfTheFirstOpaqueLayer) {
    SceneEnvironmentAssets env;
    EXPECT_FALSE(environment_clear_color(env));  // no colour, no layer

    // First layer has a translucent pixel; the second is opaque and is averaged.
    env.layers.push_back(layer(1024, {255, 0, 0, 200}, 1, 1));
    env.layers.push_back(layer(1025, {0, 0, 255, 255, 0, 255, 0, 255}, 2, 1));
    auto c = environment_clear_color(env);
    ASSERT_TRUE(c);
    // The average of one blue and one green pixel is 0, 0.5, 0.5. Any red would mean that the
    // first, translucent layer had been used.
    EXPECT_NEAR(c->x, 0.0f, 1e-6);
    EXPECT_NEAR(c->y, 0.5f, 1e-6);
    EXPECT_NEAR(c->z, 0.5f, 1e-6);

    // A fully transparent chosen layer gives the fixed dark blue.
    env.layers = {layer(1024, {255, 255, 255, 0}, 1, 1)};
    c = environment_clear_color(env);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->z, 25.0f / 255.0f, 1e-6);

    env.block.fallback_fog_color = 0xFF102030u;  // the top byte is ignored
    env.block.fog_color = 0x00405060u;
    c = environment_clear_color(env);
    // The fog colour wins over both the fallback and the layers. It is packed as red, green, blue
    // from the high end, so 0x405060 has red 0x40.
    EXPECT_NEAR(c->x, 0x40 / 255.0f, 1e-6);
    env.block.fog_color.reset();
    c = environment_clear_color(env);
    // With the fog colour gone the fallback is next, still ahead of the layer that remains in the
    // list.
    EXPECT_NEAR(c->x, 0x10 / 255.0f, 1e-6);
    EXPECT_NEAR(c->z, 0x30 / 255.0f, 1e-6);
}

struct EnvironmentApp : ::testing::Test {
    engine::App app;
    // Spawning adds images, meshes and materials, so their stores have to exist before a test
    // calls it.
    void SetUp() override {
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<SceneEnvironmentMaterial>>();
    }
    engine::World& w() { return app.world(); }
};

TEST_F(EnvironmentApp, SpawnsLayersWithBlendScrollAndClearColour) {
    SceneEnvironmentAssets env;
    env.layers.push_back(layer(1024, {10, 20, 30, 255}, 1, 1));   // opaque panorama, scrolls
    env.layers.push_back(layer(1026, {10, 20, 30, 255}, 1, 1));   // cloud dome: always blended
    env.layers.push_back(layer(1025, {10, 20, 30, 249}, 1, 1));   // one pixel below 250
    env.layers.push_back(layer(1025, {1, 2, 3}, 1, 1));           // short buffer: skipped
    const auto root = spawn_scene_environment(w(), env, 0.0f, 256.0f);
    ASSERT_TRUE(root);
    // The root sits in the middle of the range given, (0 + 256) / 2 = 128 on both axes, and 20
    // below zero.
    EXPECT_EQ(w().get<engine::Transform>(*root)->translation, glm::vec3(128.0f, -20.0f, 128.0f));
    std::vector<engine::AlphaMode> modes;
    std::size_t scrolls = 0;
    for (auto [e, m, parent] : engine::query<engine::Entity, const engine::MeshMaterial3d<SceneEnvironmentMaterial>&,
                                             const engine::ChildOf&>(w())) {
        EXPECT_EQ(parent.parent, *root);
        modes.push_back(w().get_resource<engine::Assets<SceneEnvironmentMaterial>>()->get(m.handle.id())->base.alpha_mode);
        if (w().get<SceneEnvironmentTextureScroll>(e)) ++scrolls;
    }
    // Three entities for four layers: the last has 3 bytes where one pixel needs 4. The order is
    // that of the layer list. Alpha 249 is enough to make the third blended, while the second is
    // blended in spite of its opaque pixel.
    EXPECT_EQ(modes, (std::vector<engine::AlphaMode>{engine::AlphaMode::Opaque, engine::AlphaMode::Blend,
                                                     engine::AlphaMode::Blend}));
    EXPECT_EQ(scrolls, 3u);
    ASSERT_TRUE(w().get_resource<engine::ClearColor>());
    // Without a packed colour the clear colour comes from the first opaque layer, whose red is 10.
    EXPECT_NEAR(w().get_resource<engine::ClearColor>()->color.r, 10.0 / 255.0, 1e-6);
}

TEST_F(EnvironmentApp, ScrollingWrapsAtOneTextureWidth) {
    SceneEnvironmentAssets env;
    env.layers.push_back(layer(1024, {10, 20, 30, 255}, 1, 1));
    ASSERT_TRUE(spawn_scene_environment(w(), env, 0.0f, 256.0f));
    app.add_systems(engine::Update, tick_scene_environment_textures);
    // Each update moves the texture by a ten-thousandth of its width, so this runs one step past a
    // full turn. The limit below leaves room for rounding errors in the sum.
    for (int i = 0; i < 10001; ++i) app.update();
    for (const auto& s : engine::query<const SceneEnvironmentTextureScroll&>(w())) {
        // After 10,000 steps the texture has moved one width: the offset is back near 0.
        EXPECT_LT(s.offset, 0.002f);
        const auto* m = w().get_resource<engine::Assets<SceneEnvironmentMaterial>>()->get(s.material.id());
        // The third column of the matrix holds the shift. It has the opposite sign to the offset
        // and must be written to the material on each step, or the picture would stand still.
        EXPECT_FLOAT_EQ(m->base.uv_transform[2].x, -s.offset);
    }
}

}  // namespace
