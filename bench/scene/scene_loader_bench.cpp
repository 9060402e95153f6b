// CPU time of one whole scene load through the loader's stages: reading the
// scene, building its terrain data and running every stage, with spawners
// that only count the placements. Nothing reaches a GPU.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/tasks/task_pool.hpp>
#include <yeln_sce/object_placement.hpp>

#include "scene/scene_loader.hpp"
#include "scene_fixture.hpp"

namespace {

using namespace yeln_client;

// Prepares two scenes and an app with the loader plugin once, then in each iteration requests one
// of them and updates the app until the loader is no longer active. The static spawner is replaced
// by one that adds up placements, and their average per load is reported as a counter.
void BM_LoadSceneWith5000Placements(benchmark::State& state) {
    scene_fixture::Files files;
    for (const char* n : {"200", "300"}) scene_fixture::add_scene(files, n, std::vector<std::string_view>{"..", ".#"}, 5000);
    auto data = scene_fixture::make_game_data(files);
    engine::App app;
    app.insert_resource(engine::AsyncComputeTaskPool::deterministic());
    app.insert_resource(scene_state::DurizIrirCatalog{data.dir.path(), data.catalog});
    app.init_resource<scene_state::PendingSceneLoad>();
    scene_loader::plugin(app);
    std::size_t placed = 0;
    // Set after the plugin is added, since the seams are looked up in the world here. The search
    // for the placement block runs inside the load and so counts in its time.
    app.world().get_resource_mut<scene_loader::SceneLoaderSeams>()->spawn_static_thing_instances =
        [&placed](engine::Commands&, const auto&, const scene_loader::PreparedSceneLoad& prepared) {
            const auto block = yeln_sce::object_placement::find_sce_object_placement_block(prepared.scene_bytes);
            if (block) placed += block->placements.size();
        };
    bool flip = false;
    for (auto _ : state) {
        // Alternating the paths, starting with 300, makes every request differ from the scene
        // loaded before it.
        app.world().get_resource_mut<scene_state::PendingSceneLoad>()->path = flip ? "MAP\\200.SCE" : "MAP\\300.SCE";
        flip = !flip;
        // The update has to come first: active is still false from the previous load, so testing
        // it beforehand would end the iteration with nothing loaded.
        do {
            app.update();
        } while (app.world().get_resource<scene_loader::SceneLoadProgress>()->active);
    }
    state.counters["placements"] = static_cast<double>(placed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadSceneWith5000Placements)->Unit(benchmark::kMillisecond);

}  // namespace
