// Headless renders of the sample's tree spawned by the tree spawner, batched
// and part by part: both draw it, at the height its file and placement give.
#include <gtest/gtest.h>

#include <algorithm>

#include <durizirir/testing/spt_writer.hpp>
#include <engine/render/camera.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/sce.hpp>

#include "../scene/scene_fixture.hpp"
#include "../support/image_render_fixture.hpp"
#include "core/render_layers.hpp"
#include "scene/scene_roots.hpp"
#include "statics/tree_spawner.hpp"
#include "tree_fixtures.hpp"

namespace {

using namespace yeln_client;
using namespace image_render_fixture;
using scene_fixture::ScopedEnv;

constexpr std::uint32_t SIZE = 128;
constexpr float VIEW = 32.0f;  // world units the image spans, 4 pixels each

struct TreeRender : ::testing::Test {
    // The sample game directory's tree (upright, 45 file units of trunk), at
    // placement scale 1 on flat ground at 10.
    yeln_fixture::TempGameDir dir = yeln_fixture::GameDirBuilder()
                                        .file("durizirir.bhl", "DURIZIRIR\\DATA\\TREEMODELS\\OAK.SPT",
                                              durizirir::testing::spt_leafy_tree(45.0f, 0.25f, -90.0f))
                                        .build();
    yeln_durizirir::mesh_cache::DurizIrirAssetCache cache;
    std::vector<tree_spawner::DurizIrirSceneInstance> instances;
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    engine::App app;
    engine::Handle<engine::Image> target;
    glm::vec3 foot{0.0f};

    void SetUp() override {
        terrain.heightmap.width = terrain.heightmap.height = 2;
        terrain.heightmap.heights = {50, 50, 50, 50};
        terrain.world_config = {5.0f, 0.0f, 256.0f, 256.0f};
        auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
        ASSERT_TRUE(catalog);
        yeln_fixture::SceWriter w;
        w.zeros(9);
        tree_fixtures::tree_block(w, "oak", {{1, 640, 50, 640, 0, 1}});
        instances = yeln_durizirir::scene::load_durizirir_scene(cache, *catalog, w.take(), {5.0f, 0.0f, 256.0f}, 0);
        ASSERT_EQ(instances.size(), 1u);
        // Where the spawner stands the tree: the root's offset plus the placement's.
        const float centre = 128.0f;
        foot = glm::vec3(centre - 0.5f, 0.0f, centre + 0.5f) +
               tree_spawner::instance_transform(instances[0].placement, centre, terrain).translation;

        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{}, engine::RenderPlugin{});
        app.add_plugins(tree_spawner::plugin);
        auto& images = *app.world().get_resource_mut<engine::Assets<engine::Image>>();
        target = images.add(engine::Image::new_target(SIZE, SIZE));
        engine::OrthographicProjection ortho;
        ortho.fixed_height = VIEW;
        // From the side, the foot of the tree a quarter up from the image's bottom.
        const glm::vec3 look = foot + glm::vec3(0.0f, VIEW / 4.0f, 0.0f);
        app.world().spawn(image_camera(target), engine::Camera3d{}, engine::Projection::orthographic(ortho),
                          engine::Transform::from_translation(look + glm::vec3(0, 0, 100)).looking_at(look, {0, 1, 0}),
                          engine::RenderLayers::layer(render_layers::WORLD));
    }

    // The rows (from the image's top) holding tree pixels: none when nothing drew.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> spawn_and_render() {
        engine::World& world = app.world();
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        tree_spawner::spawn_durizirir_instances(
            commands,
            tree_spawner::TreeAssets{*world.get_resource_mut<engine::Assets<engine::Mesh>>(),
                                     *world.get_resource_mut<engine::Assets<tree_spawner::DurizIrirMaterial>>(),
                                     *world.get_resource_mut<engine::Assets<engine::Image>>()},
            cache, instances, terrain, nullptr, std::nullopt);
        queue.apply(world);
        const auto px = settled_frame(app, target);
        if (px.empty()) return std::nullopt;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> rows;
        for (std::uint32_t y = 0; y < SIZE; ++y)
            for (std::uint32_t x = 0; x < SIZE; ++x) {
                const auto* p = &px[(std::size_t{y} * SIZE + x) * 4];
                if (p[0] + p[1] + p[2] < 24) continue;
                rows = rows ? std::pair{std::min(rows->first, y), std::max(rows->second, y)} : std::pair{y, y};
            }
        return rows;
    }
};

TEST_F(TreeRender, BatchedAndPartByPartTreesStandAtTheirHeight) {
    // 45 units of tree at 0.24 world units each: about 11 units from the foot up.
    const auto foot_row = static_cast<std::uint32_t>(SIZE * 3 / 4);
    for (const char* batch : {"1", "0"}) {
        ScopedEnv env("YELN_DURIZIRIR_BATCH", batch);
        engine::World& world = app.world();
        std::vector<engine::Entity> roots;
        for (auto [e, root] : engine::query<engine::Entity, const DurizIrirRoot&>(world)) roots.push_back(e);
        for (const engine::Entity e : roots) world.despawn(e);
        const auto rows = spawn_and_render();
        if (engine::read_back_image(world, target.id()).empty()) GTEST_SKIP() << "no GPU";
        ASSERT_TRUE(rows) << "nothing drawn with YELN_DURIZIRIR_BATCH=" << batch;
        const float height = (static_cast<float>(foot_row) - static_cast<float>(rows->first)) / (SIZE / VIEW);
        EXPECT_GT(height, 7.0f) << "batch " << batch;
        EXPECT_LT(height, 16.0f) << "batch " << batch;
        EXPECT_GE(rows->second + 4, foot_row) << "the trunk reaches the ground, batch " << batch;
    }
}

}  // namespace
