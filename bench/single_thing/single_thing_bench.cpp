// Single legacy things: one frame of 200 ribbon trails behind moving anchors,
// and one spawn of an effect of 40 segments (one texture, one node tree).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_fixture/act.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>

#include "world_objects/single_thing_spawner.hpp"
#include "world_objects/thing_ribbons.hpp"

namespace {

using namespace yeln_client;

// With a phase of one radian per index, the ribbons below trail anchors spread around one shared
// circle.
constexpr int RIBBONS = 200;
// Of the forty submeshes every fourth also gets its own tree node, so k = 0, 4, ... 36 give ten
// child nodes under the root.
constexpr int SEGMENTS = 40;

// Times one app update in which the ribbon tick is the only system added here. The anchors are
// moved and the clock advanced by hand between updates, so the ribbons see steady motion however
// fast the loop runs.
void BM_FrameOfTwoHundredRibbons(benchmark::State& state) {
    using namespace yeln_client::thing_ribbon;
    engine::App app;
    auto& w = app.world();
    w.init_resource<engine::Time<>>();
    auto& meshes = w.init_resource<engine::Assets<engine::Mesh>>();
    std::vector<engine::Entity> anchors;
    for (int i = 0; i < RIBBONS; ++i) {
        const engine::Entity anchor = w.spawn(engine::GlobalTransform{});
        anchors.push_back(anchor);
        // Spacing 0.25, length 12: a full trail of 48 and more samples once the anchors have run.
        w.spawn(ThingRibbonBinding::make(anchor, 0.25f, 0.25f, 12.0f), engine::GlobalTransform{},
                engine::Mesh3d{meshes.add(create_ribbon_mesh())});
    }
    app.add_systems(engine::Update, tick_thing_ribbons);
    float t = 0.0f;
    const auto step = [&] {
        t += 1.0f / 60.0f;
        // Each anchor circles at radius 6 and height 1, with angle 2t + i. A step of 1/60 s turns
        // it by about 0.033 radians, so it moves about 0.2 units a frame, a little under the
        // spacing of 0.25.
        for (std::size_t i = 0; i < anchors.size(); ++i) {
            const float a = t * 2.0f + static_cast<float>(i);
            // The world matrix is written directly because no transform plugin is added to this
            // app that would derive it from a local one.
            w.get_mut<engine::GlobalTransform>(anchors[i]).write().matrix =
                glm::translate(glm::mat4(1.0f), glm::vec3(6.0f * std::cos(a), 1.0f, 6.0f * std::sin(a)));
        }
        w.get_resource_mut_untracked<engine::Time<>>()->advance_by(std::chrono::microseconds(16667));
    };
    // The trails have to be full before timing starts: 240 steps of about 0.2 units carry an
    // anchor some 48 units, four times the trail length of 12.
    for (int warm = 0; warm < 240; ++warm) {
        step();
        app.update();
    }
    for (auto _ : state) {
        // Moving 200 anchors is the benchmark's own work, so it stays outside the timed part.
        state.PauseTiming();
        step();
        state.ResumeTiming();
        app.update();
    }
}
BENCHMARK(BM_FrameOfTwoHundredRibbons)->Unit(benchmark::kMicrosecond);

// Builds box k of the effect, reaching from x = k to k + 0.8, so neighbours leave a gap of 0.2:
// box 3 covers 3 to 3.8. Each box names the same material, which is how the whole effect comes to
// need a single texture.
yeln_fixture::ThingSubmesh segment(int k) {
    yeln_fixture::ThingSubmesh s;
    s.name = "m_seg" + std::to_string(k);
    const float x = static_cast<float>(k);
    s.geometry = yeln_fixture::lit_box_geometry({x, 0, -1}, {x + 0.8f, 1, 1});
    yeln_fixture::ThingFooterSpec footer;
    const auto prefix = yeln_fixture::thing_footer_prefix(5, footer);
    // Two keys, at 0 and 4800, share the eight floats as four components each: 1, 1, 1, 1 at the
    // first and 1, 0.5, 0.5, 0.2 at the second. A further key needs four more values.
    auto record = yeln_fixture::material_record(
        "m_glow", {yeln_fixture::MaterialTrackSpec(4, {0.0f, 4800.0f}, {1, 1, 1, 1, 1, 0.5f, 0.5f, 0.2f})});
    record.scalars = {1, 1, 1, 1};
    const auto region = yeln_fixture::material_region({}, {record});
    // The footer prefix has to come before the material region; both are joined into one byte run.
    s.region.assign(prefix.begin(), prefix.end());
    s.region.insert(s.region.end(), region.begin(), region.end());
    return s;
}

// Packs a generated object, its animation and its texture into a temporary game directory, opens
// that as a catalog once, then times repeated spawns from it.
void BM_SpawnFortySegmentEffect(benchmark::State& state) {
    std::vector<yeln_fixture::ThingSubmesh> submeshes;
    std::vector<yeln_fixture::TreeNode> children;
    for (int k = 0; k < SEGMENTS; ++k) {
        submeshes.push_back(segment(k));
        if (k % 4 == 0) children.push_back(yeln_fixture::tree_node("m_seg" + std::to_string(k)).with_flags(1));
    }
    yeln_fixture::ActFile act;
    // The root's movement ends at 4800, the same key time as the material track's last key.
    act.nodes = {yeln_fixture::act_node("m_root").position_key(0, 0, 0, 0).position_key(4800, 0, 1, 0)};
    yeln_fixture::GameDirBuilder dir;
    dir.file("data.bhl", "EFFECT\\EFM\\BENCH.OBJ",
             yeln_fixture::thing_file(5, {yeln_fixture::tree_node("m_root", children).with_flags(1)}, submeshes));
    dir.file("data.bhl", "EFFECT\\EFM\\BENCH.ACT", yeln_fixture::act_file(act));
    dir.file("data.bhl", "EFFECT\\EFM\\M_GLOW.DDS", yeln_fixture::solid_rgba_dds(64, 64, {255, 200, 120, 255}));
    const auto game = dir.build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(game.path(), "bench");
    if (!catalog) {
        state.SkipWithError("no catalog");
        return;
    }
    animated_thing_spawner::SingleThingRequest request;
    request.asset_path = "EFFECT\\EFM\\BENCH.OBJ";
    request.mesh_key = "bench";
    request.loop_effects = true;
    engine::World world;
    // The asset stores are made once and outlive the iterations, so a later spawn starts with
    // whatever earlier ones left in them.
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<engine::StandardMaterial> standard;
    engine::Assets<animated_scene_material::AnimatedSceneMaterial> animated;
    engine::Assets<legacy_effect_material::LegacyEffectMaterial> effects;
    engine::Assets<engine::Image> images;
    std::size_t entities = 0;
    for (auto _ : state) {
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        const auto root = animated_thing_spawner::spawn_single_legacy_animated_thing(
            commands, {meshes, standard, &animated, &effects, images}, *catalog, request);
        // Applying the queue belongs to the timed part: the spawner works through deferred
        // commands, and its cost is not complete until they have run on the world.
        queue.apply(world);
        benchmark::DoNotOptimize(root);
        // The count is taken before the despawn, while the effect still stands. Removing it,
        // untimed, keeps the world from growing with every iteration.
        state.PauseTiming();
        entities = world.entity_count();
        if (root) world.despawn(*root);
        state.ResumeTiming();
    }
    state.counters["entities"] = static_cast<double>(entities);
}
BENCHMARK(BM_SpawnFortySegmentEffect)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
