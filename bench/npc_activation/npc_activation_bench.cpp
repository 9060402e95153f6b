// One frame of NPC activation over 2,000 placements spread across a
// 1,000 × 1,000 scene while the player walks through it: the index upkeep,
// the candidate search and the bodies that come and go (placeholders: no
// archives, so what is measured is this module's own work). Bound on an
// optimised build: 1 ms per frame, shared with the monster half.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "characters/npc_activation.hpp"
#include "engine/app/app.hpp"
#include "engine/transform/transform.hpp"

namespace {

using namespace yeln_client;
constexpr int NPCS = 2000;
constexpr float SIDE = 1000.0f;

struct Scene {
    engine::App app;
    engine::Entity player;
    int frame = 0;
    Scene() {
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<engine::StandardMaterial>>();
        app.init_resource<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>>();
        app.init_resource<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>>();
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<engine::Assets<scene_mesh_material::SceneMeshMaterial>>();
        app.add_plugins(npc_activation::plugin);
        auto& w = app.world();
        // A jittered grid, so cells hold a few NPCs each.
        const int per_row = static_cast<int>(std::sqrt(float(NPCS)));
        for (int i = 0; i < NPCS; ++i) {
            net::server_event_apply::RemoteNpc npc;
            npc.id = "npc-" + std::to_string(i);
            npc.display_name = npc.id;
            const float x = (float(i % per_row) + 0.5f * std::sin(float(i))) * SIDE / float(per_row);
            const float z = (float(i / per_row) + 0.5f * std::cos(float(i))) * SIDE / float(per_row);
            const auto at = engine::Transform::from_xyz(x, 0.0f, z);
            w.spawn(std::move(npc), at, engine::GlobalTransform::from(at));
        }
        player = w.spawn(PlayerCharacter{}, engine::GlobalTransform{});
    }
    // The player walks 0.5 units a frame (a run at 60 frames a second) round a wide loop.
    void move_player() {
        const float a = float(frame++) * 0.5f / 350.0f;
        const auto at = engine::Transform::from_xyz(500.0f + 350.0f * std::cos(a), 0.0f, 500.0f + 350.0f * std::sin(a));
        app.world().get_mut<engine::GlobalTransform>(player).write() = engine::GlobalTransform::from(at);
    }
};

void BM_NpcActivationFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.app.update()) state.SkipWithError("frame failed");
    for (auto _ : state) {
        state.PauseTiming();
        scene.move_player();
        state.ResumeTiming();
        if (!scene.app.update()) state.SkipWithError("frame failed");
    }
    const auto* metrics = scene.app.world().get_resource<npc_activation::NpcActivationMetrics>();
    if (metrics->indexed_npcs != NPCS) state.SkipWithError("not every NPC was indexed");
    if (metrics->active_visuals == 0) state.SkipWithError("no NPC was near the player");
    state.counters["active"] = static_cast<double>(metrics->active_visuals);
    state.SetItemsProcessed(state.iterations() * NPCS);
}
BENCHMARK(BM_NpcActivationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
