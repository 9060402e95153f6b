// The scene's animated things: one spawn of 300 placements of 20 models
// (nodes, segments, a stream, a glow, a colour-animated card each), and one
// frame of the material animations over 2,000 animated segments (scrolling,
// pulsing, colour-keyed standard materials and UV-keyed animated scene
// materials).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>
#include <yeln_fixture/act.hpp>
#include <yeln_fixture/dds.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

#include "scene/scrolling_uv.hpp"
#include "world_objects/animated_thing_instances.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::animated_thing_spawner;

// Times two separate jobs that share no state. The first writes a temporary game directory of
// models, clips and one texture, loads a catalog from it, and spawns a synthetic scene's
// placements into a new world on each iteration. The second spawns segments of four kinds into an
// app with the scrolling_uv plugin, then steps the clock and runs one update per iteration. File
// building and the catalog load stay outside the timed loops.
constexpr int MODELS = 20;
constexpr int PLACEMENTS = 300;
constexpr int SEGMENTS = 2000;

// Makes one box-shaped submesh. Its region is the footer prefix followed directly by the material
// bytes, and the 4 given for the prefix matches the 4 that game_dir passes to thing_file.
yeln_fixture::ThingSubmesh submesh(std::string name, std::array<float, 3> lo, std::array<float, 3> hi,
                                   yeln_fixture::MaterialRecordSpec record) {
    yeln_fixture::ThingSubmesh s;
    s.name = std::move(name);
    s.geometry = yeln_fixture::lit_box_geometry(lo, hi);
    const auto prefix = yeln_fixture::thing_footer_prefix(4, yeln_fixture::ThingFooterSpec{});
    const auto region = yeln_fixture::material_region({}, {std::move(record)});
    s.region.assign(prefix.begin(), prefix.end());
    s.region.insert(s.region.end(), region.begin(), region.end());
    return s;
}

// Writes the models, their clips and the shared texture into one archive. Node names in the clip
// match those in the model tree, m_root and m_arm, so the keys have nodes to move.
yeln_fixture::TempGameDir game_dir() {
    yeln_fixture::GameDirBuilder dir;
    auto glow = yeln_fixture::material_record("m_wood");
    glow.material_value = 1;
    // Two keys with four values each: 1, 1, 1, 0.9 at time 0 and 1, 0.5, 0.5, 1 at 4800.
    const auto pulse = yeln_fixture::material_record(
        "m_wood", {yeln_fixture::MaterialTrackSpec(4, {0.0f, 4800.0f}, {1, 1, 1, 0.9f, 1, 0.5f, 0.5f, 1})});
    yeln_fixture::ActFile act;
    auto arm = yeln_fixture::act_node("m_arm");
    // From no rotation to a quarter turn about y, since 0.7071 is the sine and cosine of 45
    // degrees.
    arm.rotation_key(0, 0, 0, 0, 1).rotation_key(4800, 0, 0.7071f, 0, 0.7071f);
    act.nodes = {yeln_fixture::act_node("m_root").position_key(0, 0, 0, 0), arm};
    // The clip is encoded once and the same bytes are stored beside each model under that model's
    // stem.
    const auto clip = yeln_fixture::act_file(act);
    for (int m = 0; m < MODELS; ++m) {
        const std::string stem = "M_BENCH" + std::to_string(m);
        const auto model = yeln_fixture::thing_file(
            4,
            {yeln_fixture::tree_node("m_root",
                                     {yeln_fixture::tree_node("m_arm").with_words(0, 2, 0).with_flags(1)})
                 .with_flags(1)},
            {submesh("m_body", {-1, 0, -1}, {1, 2, 1}, yeln_fixture::material_record("m_wood")),
             submesh("m_arm", {-0.2f, 0, -0.2f}, {0.2f, 3, 0.2f}, yeln_fixture::material_record("m_wood")),
             submesh("m_w01", {-3, 0, 2}, {3, 0.1f, 4}, yeln_fixture::material_record("m_wood")),
             submesh("m_glow", {-0.5f, 2, -0.5f}, {0.5f, 3, 0.5f}, glow),
             submesh("m_card", {-1, 1, 0}, {1, 2, 0.01f}, pulse)});
        dir.file("data.bhl", "MESH\\ARTICLE\\" + stem + ".OBJ", model);
        dir.file("data.bhl", "MESH\\ARTICLE\\" + stem + ".ACT", clip);
    }
    // One picture is enough because all the material records name m_wood.
    dir.file("data.bhl", "MESH\\ARTICLE\\M_WOOD.DDS",
             yeln_fixture::solid_rgba_dds(4, 4, {180, 140, 90, 255}));
    return dir.build();
}

std::vector<std::uint8_t> scene_file() {
    std::vector<yeln_fixture::SceObjectDefinitionSpec> defs;
    // Definition ids start at 1, so model 0 has id 1; the placements below add the same 1.
    for (int m = 0; m < MODELS; ++m)
        defs.push_back({static_cast<std::uint32_t>(m + 1), 1, 0, "m_bench" + std::to_string(m)});
    std::vector<yeln_fixture::SceObjectPlacementSpec> placed(PLACEMENTS);
    for (int i = 0; i < PLACEMENTS; ++i) {
        placed[i].instance_id = static_cast<std::uint32_t>(i);
        // Models take turns: placement 0 uses id 1, placement 19 id 20 and placement 20 id 1
        // again, which gives each model 15 placements.
        placed[i].definition_id = static_cast<std::uint32_t>(i % MODELS + 1);
        // Lays out 20 columns by 15 rows, 10 cells apart. The 5 and 256 are the same numbers as in
        // the world config below. Placement 0 lands at x = 5 * (256 - 28) = 1140, z = 140, and
        // placement 299 at x = 190, z = 840.
        placed[i].x = 5 * (256 - (28 + (i % 20) * 10));
        placed[i].z = 5 * (28 + (i / 20) * 10);
    }
    return yeln_fixture::SceWriter().zeros(3).placements(defs, placed).take();
}

void BM_SpawnThreeHundredPlacementsOfTwentyModels(benchmark::State& state) {
    const auto dir = game_dir();
    // Loaded once before the loop, so reading the directory is not part of the measured spawn.
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "bench");
    if (!catalog) {
        state.SkipWithError("no catalog");
        return;
    }
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    // The four heights must match width times height, here 2 by 2. They are all zero, so the
    // ground is flat.
    terrain.heightmap.width = terrain.heightmap.height = 2;
    terrain.heightmap.heights = {0, 0, 0, 0};
    terrain.world_config = {5.0f, 0.0f, 256.0f, 256.0f};
    const auto sce = scene_file();
    // The scene keeps a pointer to terrain, which therefore has to outlive the loop.
    const AnimatedThingScene scene{sce,          "10300", {5.0f, 0.0f, 256.0f, 256.0f}, &terrain, true,
                                   std::nullopt, nullptr};
    // The report and the decoding lines go to standard error; keep them off the console.
    std::fflush(stderr);
    // Holds a second descriptor to the real standard error so it can be put back afterwards. The
    // flush before it sends text already buffered to the old target.
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    // If /dev/null could not be opened, the output simply stays where it was and the benchmark
    // still runs.
    if (null >= 0) ::dup2(null, 2);
    std::size_t placed = 0;
    for (auto _ : state) {
        // A new world and empty stores each time, so no iteration finds assets left by the one
        // before. Building and destroying them falls inside the timed body.
        engine::World world;
        engine::Assets<engine::Mesh> meshes;
        engine::Assets<engine::StandardMaterial> standard;
        engine::Assets<animated_scene_material::AnimatedSceneMaterial> animated;
        engine::Assets<engine::Image> images;
        runtime_thing_asset::RuntimeAssetStore runtime;
        engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial> gpu;
        mesh_debug_records::MeshDebugRecords records;
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        const auto result = spawn_animated_thing_instances(
            commands, AnimatedThingStores{meshes, standard, animated, images, runtime, gpu}, *catalog, scene,
            records);
        // The spawner works through commands; applying the queue carries them out on the world, so
        // that cost is measured too.
        queue.apply(world);
        placed = result.report.legacy_placements;
        benchmark::DoNotOptimize(world);
    }
    // Flushed while descriptor 2 still points at /dev/null, so leftover text is dropped there and
    // does not reach the console after the restore.
    std::fflush(stderr);
    if (saved >= 0) ::dup2(saved, 2);
    if (saved >= 0) ::close(saved);
    if (null >= 0) ::close(null);
    // Holds the count from the last iteration, as a check that the spawn really placed things.
    state.counters["legacy_placements"] = static_cast<double>(placed);
}
BENCHMARK(BM_SpawnThreeHundredPlacementsOfTwentyModels)->Unit(benchmark::kMillisecond);

void BM_AnimationFrameOfTwoThousandSegments(benchmark::State& state) {
    using namespace yeln_client::scrolling_uv;
    engine::App app;
    app.insert_resource(engine::Time<>{});
    scrolling_uv::plugin(app);
    auto& w = app.world();
    auto& standard = *w.get_resource_mut<StandardStore>();
    auto& animated = *w.get_resource_mut<AnimatedStore>();
    auto& registry = *w.get_resource_mut<animated_scene_material::AnimatedSceneFrameRegistry>();
    MaterialColorAnimation colour;
    // Two keys of four values: the first three fall from 1 to 0.5 while the fourth rises from 0.5
    // to 1.
    colour.track.keys = {0.0f, 4800.0f};
    colour.track.values = {1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 1};
    MaterialTextureAnimation uv;
    // Two values per key, so the offset moves from (0, 0) to (1, 0) between the two times.
    uv.animation.uv_offset = MaterialTrack2D{{0.0f, 4800.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    for (int i = 0; i < SEGMENTS; ++i) {
        // Segments share their materials in tens, as placements of one model do.
        const engine::InheritedVisibility visible{true};
        // The remainder splits the 2,000 segments into four kinds of 500 each.
        switch (i % 4) {
            case 0:
                w.spawn(visible, ScrollingUv{{0.0f, 0.18f}, {0.0f, 0.0f}},
                        engine::MeshMaterial3d<engine::StandardMaterial>{standard.add({})});
                break;
            case 1:
                w.spawn(visible, PulsingUv{0.8f, 0.65f, 0.0f},
                        engine::MeshMaterial3d<engine::StandardMaterial>{standard.add({})});
                break;
            case 2:
                w.spawn(visible, colour, engine::MeshMaterial3d<engine::StandardMaterial>{standard.add({})});
                break;
            default: {
                // The slot is taken under the material's id before the segment that uses the
                // handle is spawned.
                auto h = animated.add({});
                (void)registry.take_slot(h.id(), {});
                w.spawn(visible, uv, colour,
                        engine::MeshMaterial3d<animated_scene_material::AnimatedSceneMaterial>{h});
            }
        }
    }
    for (auto _ : state) {
        // Steps the clock by about a sixtieth of a second. Nothing else here moves it by a set
        // amount, and with the time standing still the animations would have no new value to work
        // out.
        w.get_resource_mut_untracked<engine::Time<>>()->advance_by(std::chrono::microseconds(16667));
        app.update();
    }
}
BENCHMARK(BM_AnimationFrameOfTwoThousandSegments)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
