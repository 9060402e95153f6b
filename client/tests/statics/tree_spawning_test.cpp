// Tree spawning from a synthetic tree in the archives: children and pushed
// parts with and without batching, reflection copies, the placement on the
// terrain, the switches, the wind rules and the tree material's wind clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>
#include <engine/render/camera.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/sce.hpp>

#include "scene/durizirir_material.hpp"
#include "scene/scene_markers.hpp"
#include "scene/terrain_water.hpp"
#include "../scene/scene_fixture.hpp"
#include "statics/tree_spawner.hpp"
#include "tree_fixtures.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::tree_spawner;
using durizirir_material::DurizIrirMaterial;

using scene_fixture::ScopedEnv;

yeln_sce::terrain_scene::TerrainSceneAssets flat_terrain(std::uint8_t stored = 50) {  // 50 is 10 units high
    yeln_sce::terrain_scene::TerrainSceneAssets t;
    t.heightmap.width = t.heightmap.height = 2;
    t.heightmap.heights = {stored, stored, stored, stored};
    t.world_config = {5.0f, 0.0f, 256.0f, 256.0f};
    return t;
}

// Loads two trees from a temporary archive and spawns them into a bare world with its own asset
// stores. No app runs, so the tests see entities and materials as the spawner leaves them, before
// a system can change them.
struct TreeScene : ::testing::Test {
    yeln_fixture::TempGameDir dir = yeln_fixture::GameDirBuilder()
                                        .file("durizirir.bhl", "DURIZIRIR\\DATA\\TREEMODELS\\ELM.SPT",
                                              tree_fixtures::tree_file(3.0f))
                                        .file("durizirir.bhl", "DURIZIRIR\\DATA\\TREEMODELS\\XGROUNDIVY01.SPT",
                                              tree_fixtures::tree_file(3.0f))
                                        .build();
    yeln_durizirir::mesh_cache::DurizIrirAssetCache cache;
    std::vector<DurizIrirSceneInstance> instances;
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<DurizIrirMaterial> materials;
    engine::Assets<engine::Image> images;
    yeln_sce::terrain_scene::TerrainSceneAssets terrain = flat_terrain();

    void SetUp() override {
        auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
        ASSERT_TRUE(catalog);
        yeln_fixture::SceWriter w;
        w.zeros(9);
        // The scene and the archive spell the names in different case, and the load must match
        // them all the same. The instances come in block order, the two elms at 0 and 1 and the
        // ivy at 2, and the tests slice the list by these positions.
        tree_fixtures::tree_block(w, "elm", {{1, 500, 50, 500, 0, 1}, {2, 600, 50, 600, 90, 1}});
        tree_fixtures::tree_block(w, "XGroundIvy01", {{3, 700, 50, 700, 0, 1}});
        instances = yeln_durizirir::scene::load_durizirir_scene(cache, *catalog, w.take(), {5.0f, 0.0f, 256.0f}, 0);
        ASSERT_EQ(instances.size(), 3u);
    }

    TreeSpawnSummary spawn(std::span<const DurizIrirSceneInstance> placed) {
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        auto summary = spawn_durizirir_instances(commands, TreeAssets{meshes, materials, images}, cache, placed,
                                                 terrain, nullptr, std::nullopt);
        // The spawner records commands; until they are applied, the root named in the summary has
        // no children to inspect.
        queue.apply(world);
        return summary;
    }
    // Counts the root's children that carry Marker and whose reflection tag agrees with the flag.
    // The root must be set, so the summary of an empty spawn cannot be passed here.
    template <class Marker>
    std::size_t count(const TreeSpawnSummary& s, bool reflection) {
        std::size_t n = 0;
        for (const engine::Entity e : world.children(*s.root))
            n += world.has<Marker>(e) && world.has<terrain_water::WaterReflectionOnly>(e) == reflection;
        return n;
    }
    // The parts the fixture tree has: (branches, fronds, plain mesh leaves, card leaves).
    std::array<bool, 4> parts(std::string_view name) {
        const auto* a = cache.get(name);
        // The condition mesh_part_to_data applies as well: a part without vertices or without
        // indices gives no mesh, and so no child.
        const auto has = [](const auto& p) { return !p.indices.empty() && !p.positions.empty(); };
        return {has(a->branches), has(a->fronds), has(a->leaves), has(a->card_leaves)};
    }
};

TEST_F(TreeScene, ChildrenAndPushedPartsWithAndWithoutBatching) {
    const auto p = parts("ELM");
    ASSERT_TRUE(p[0]);
    ASSERT_TRUE(p[3]) << "the fixture tree has card leaves";
    // The expected counts are built from the parts the fixture file really yields, bools adding as
    // 0 or 1, so they hold with or without fronds and plain leaves.
    const std::size_t plain_parts = p[0] + p[1] + p[2];
    const std::size_t per_tree = plain_parts + (p[3] ? 2 : 0);  // cards draw twice: main view and reflection
    const std::span<const DurizIrirSceneInstance> elms(instances.data(), 2);

    {
        ScopedEnv batch("YELN_DURIZIRIR_BATCH", nullptr);
        const auto s = spawn(elms);
        ASSERT_TRUE(s.root);
        EXPECT_TRUE(s.batching);
        // Both elms share the batches, so the child count is that of one tree. The pushed count
        // still grows with the trees, and a card part counts once though two entities draw it:
        // with just branches and cards, 3 children and 4 pushed parts.
        EXPECT_EQ(s.children, per_tree);
        EXPECT_EQ(s.pushed, 2 * (plain_parts + (p[3] ? 1 : 0)));
        EXPECT_EQ(count<DurizIrirCardLeafInstance>(s, false), 1u);
        EXPECT_EQ(count<DurizIrirCardLeafInstance>(s, true), 1u);
        // Batches sit at the root: their transform is the identity (without one they would not be drawn).
        for (const engine::Entity e : world.children(*s.root)) {
            const auto* t = world.get<engine::Transform>(e);
            ASSERT_TRUE(t);
            EXPECT_EQ(t->translation, glm::vec3(0.0f));
            EXPECT_EQ(t->scale, glm::vec3(1.0f));
            EXPECT_EQ(t->rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    ScopedEnv batch("YELN_DURIZIRIR_BATCH", " off ");
    const auto s = spawn(elms);
    EXPECT_FALSE(s.batching);
    // Unbatched, the trees have entities of their own: with just branches and cards, 6 children
    // for two elms. The batched spawn above is still in the world but hangs under another root, so
    // it is not counted.
    EXPECT_EQ(s.children, 2 * per_tree);
    EXPECT_EQ(s.pushed, 0u);
    EXPECT_EQ(count<DurizIrirCardLeafInstance>(s, true), 2u);
    for (const engine::Entity e : world.children(*s.root)) {
        ASSERT_TRUE(world.has<engine::Transform>(e));
        const bool reflection = world.has<terrain_water::WaterReflectionOnly>(e);
        const bool card = world.has<DurizIrirCardLeafInstance>(e);
        const auto layers = *world.get<engine::RenderLayers>(e);
        // Layer 0 is the main view and 13 the reflection. Plain parts serve both with one entity,
        // while card leaves need two because the copies differ in their wind.
        EXPECT_EQ(layers, reflection ? engine::RenderLayers::layer(13)
                          : card     ? engine::RenderLayers::layer(0)
                                     : engine::RenderLayers::of({0, 13}));
        // The reflection copy draws without wind; the main card leaves sway.
        const auto* m = materials.get(world.get<engine::MeshMaterial3d<DurizIrirMaterial>>(e)->handle);
        if (card) {
            EXPECT_FLOAT_EQ(m->uniform.wind_strength, reflection ? 0.0f : 0.35f);
        }
        if (card) {
            EXPECT_EQ(m->uniform.foliage_mesh, 2u);
        }
    }
}

TEST_F(TreeScene, GroundPlantsHaveNoWindAndMissingTreesAreOnlyCounted) {
    ScopedEnv batch("YELN_DURIZIRIR_BATCH", "0");
    // The appended placement names a tree the cache does not hold. Taking the list from index 2
    // leaves the ivy and this one.
    auto placed = instances;
    placed.push_back(placed[0]);
    placed.back().asset_name = "gone";
    const auto s = spawn(std::span<const DurizIrirSceneInstance>(placed).subspan(2));
    const auto p = parts("XGROUNDIVY01");
    // The ivy alone accounts for the children: the unknown tree adds none and does not stop the
    // spawn.
    EXPECT_EQ(s.children, p[0] + p[1] + p[2] + (p[3] ? 2u : 0u));
    for (const engine::Entity e : world.children(*s.root)) {
        const auto* m = materials.get(world.get<engine::MeshMaterial3d<DurizIrirMaterial>>(e)->handle);
        EXPECT_EQ(m->uniform.wind_strength, 0.0f);
        EXPECT_EQ(m->configured_wind_strength, 0.0f);
    }
    // An empty list spawns nothing at all.
    EXPECT_FALSE(spawn({}).root);
}

TEST(TreeSpawner, PlacementIsScaledTurnedAndSunkIntoTheGround) {
    const auto terrain = flat_terrain();  // ground at 10
    struct Case {
        float y, scale, want_y, want_scale;
    };
    // With the ground at 10, a tree at 11 comes down to 9.82, just below the surface. One at 9 is
    // already under it and drops by 0.18, one at 20 by 2.25. Ten times the scale still lands at
    // 9.82, so the larger tree is not sunk deeper.
    for (const Case c : {Case{11, 1, 9.82f, 0.24f}, Case{20, 1, 17.75f, 0.24f}, Case{9, 1, 8.82f, 0.24f},
                         Case{11, 10, 9.82f, 2.4f}}) {
        yeln_durizirir::placement::DurizIrirWorldPlacement p;
        p.position = {140.0f, c.y, 100.0f};
        p.scale = c.scale;
        p.yaw = 0.25f;
        p.base_rotation = 3.0f;
        const auto t = instance_transform(p, 128.0f, terrain);
        EXPECT_NEAR(t.translation.y, c.want_y, 1e-4f) << c.y;
        // The centre 128 is subtracted on both axes: 140 - 128 = 12 and 100 - 128 = -28.
        EXPECT_NEAR(t.translation.x, 12.0f, 1e-5f);
        EXPECT_NEAR(t.translation.z, -28.0f, 1e-5f);
        EXPECT_NEAR(t.scale.x, c.want_scale, 1e-5f);
        const glm::quat want = glm::angleAxis(3.25f, glm::vec3(0, 1, 0));
        // A quaternion and its negation are the same rotation, so the dot product may be 1 or -1.
        EXPECT_NEAR(std::abs(glm::dot(t.rotation, want)), 1.0f, 1e-6f);
    }
}

TEST(TreeSpawner, SwitchesAndWindStrength) {
    struct Case {
        const char* batch;
        const char* draw_distance;
        const char* light;
        bool batching, no_light;
    };
    // The batch switch ignores blanks around the word but not its case, so "Off" leaves batching
    // on; "True" likewise leaves the scene light on. In the last case a draw distance is set,
    // which turns batching off even though it is not a number and batching was asked for with 1.
    for (const Case c : {Case{nullptr, nullptr, nullptr, true, false}, Case{" off ", nullptr, "TRUE", false, true},
                         Case{"Off", nullptr, "True", true, false}, Case{"1", "not a number", nullptr, false, false}}) {
        ScopedEnv batch("YELN_DURIZIRIR_BATCH", c.batch);
        ScopedEnv draw("YELN_DURIZIRIR_DRAW_DISTANCE", c.draw_distance);
        ScopedEnv light("YELN_DURIZIRIR_DISABLE_SCENE_LIGHT", c.light);
        const auto s = read_tree_switches();
        EXPECT_EQ(s.batching, c.batching) << (c.batch ? c.batch : "unset");
        EXPECT_EQ(s.disable_scene_light, c.no_light);
    }
    EXPECT_EQ(tree_wind_strength("XGROUNDIVY01"), 0.0f);
    EXPECT_EQ(tree_wind_strength("BIG_WATERLILY"), 0.0f);
    EXPECT_EQ(tree_wind_strength("ELEPHANTEARCLUSTER_LD2"), 0.0f);
    EXPECT_EQ(tree_wind_strength("ELM"), 0.35f);
}

TEST(TreeMaterial, ConstructorsAndTheWindClock) {
    engine::App app;
    app.world().init_resource<engine::Time<>>();
    app.world().init_resource<engine::Assets<engine::Image>>();
    app.world().init_resource<durizirir_material::MaterialStore>();
    app.add_systems(engine::Update, durizirir_material::update_durizirir_materials);
    auto& images = *app.world().get_resource_mut<engine::Assets<engine::Image>>();
    auto& store = *app.world().get_resource_mut<durizirir_material::MaterialStore>();
    durizirir_material::DurizIrirRenderContext context;
    context.lighting = durizirir_material::DurizIrirSceneLighting::from_scene_global_light(nullptr);
    // Given with length 2, so the check for (0, -1, 0) below shows that the direction is
    // normalised.
    context.lighting.light_dir = {0.0f, -2.0f, 0.0f};
    context.fog = scene_lighting::FogSettings{{0.5f, 0.6f, 0.7f}, 10.0f, 90.0f};
    // Three RGBA levels, 4 x 4, 2 x 2 and 1 x 1: 64 + 16 + 4 = 84 bytes.
    yeln_dds::DecodedDdsMipChain chain{std::vector<std::uint8_t>(4 * 4 * 4 + 2 * 2 * 4 + 4, 0x80), 4, 4, 3, {}};

    const auto card = durizirir_material::card_leaf_material(images, store, &chain, context);
    const auto still = durizirir_material::card_leaf_material_no_wind(images, store, nullptr, context);
    const auto frond = durizirir_material::frond_material(images, store, nullptr, context);
    const auto* c = store.get(card);
    EXPECT_EQ(c->uniform.foliage_mesh, 2u);
    EXPECT_EQ(c->uniform.light_dir, glm::vec3(0, -1, 0));
    EXPECT_EQ(c->uniform.fog_params, glm::vec4(1, 10, 90, 0));
    EXPECT_NEAR(c->uniform.alpha_cutoff, 0.32941177f, 1e-7f);
    EXPECT_EQ(images.get(c->color_texture)->mip_level_count, 3u);
    EXPECT_EQ(images.get(c->color_texture)->sampler->address_mode_u, engine::gpu::AddressMode::ClampToEdge);
    EXPECT_EQ(images.get(store.get(still)->color_texture)->width, 1u);

    // The options resource does not exist yet, and the system has to run without it.
    app.update();
    // Wind switched off in the options: every swaying material drops to 0 at once.
    yeln_dfm_client::controller::option_plus::DfmOptionPlusState options;
    options.settings.display_toggles[5] = false;
    app.world().insert_resource(options);
    app.update();
    const auto& after = *app.world().get_resource<durizirir_material::MaterialStore>();
    EXPECT_EQ(after.get(card)->uniform.wind_strength, 0.0f);
    EXPECT_EQ(after.get(frond)->uniform.wind_strength, 0.0f);
    EXPECT_EQ(after.get(still)->uniform.wind_strength, 0.0f);
    app.world().get_resource_mut<yeln_dfm_client::controller::option_plus::DfmOptionPlusState>()
        ->settings.display_toggles[5] = true;
    app.update();
    // The strength comes back in full, so switching the wind off must not lose the configured
    // value. The no-wind material had none to begin with, and the switch must not give it any.
    EXPECT_FLOAT_EQ(after.get(card)->uniform.wind_strength, 0.35f);
    EXPECT_FLOAT_EQ(after.get(frond)->uniform.wind_strength, 0.35f);
    EXPECT_EQ(after.get(still)->uniform.wind_strength, 0.0f);
}

}  // namespace
