// The local player's walk: one movement frame over a scene of 10,000
// collision-plate triangles (the plates are sampled every frame), and one
// path request across a 256 × 256 navigation grid, over open ground and round
// walls of two lengths. Bounds on an optimised build: 0.1 ms a movement
// frame, 5 ms a path request.

#include <benchmark/benchmark.h>

#include <chrono>

#include "control/click_to_move.hpp"
#include "engine/app/app.hpp"
// The test fixture builds the same scene and app the tests drive.
#include "../../client/tests/control/movement_fixture.hpp"

namespace {

namespace pm = yeln_client::player_movement;
using glm::vec3;

// 10,000 small plates tiled over the ground, each pair a 1 × 1 square.
yeln_client::static_thing_spawner::SceneCollisionPlatforms tiled_plates() {
    yeln_client::static_thing_spawner::SceneCollisionPlatforms plates;
    for (int i = 0; i < 5000; ++i) {
        const float x = 50.0f + static_cast<float>(i % 100), z = 50.0f + static_cast<float>(i / 100);
        plates.triangles.push_back({vec3{x, 0.4f, z}, vec3{x + 1, 0.4f, z}, vec3{x, 0.4f, z + 1}});
        plates.triangles.push_back({vec3{x + 1, 0.4f, z}, vec3{x + 1, 0.4f, z + 1}, vec3{x, 0.4f, z + 1}});
    }
    return plates;
}

void BM_MovementFrameOverPlates(benchmark::State& state) {
    movement_fixture::MovementApp t;
    t.world().insert_resource(tiled_plates());
    t.world().insert_resource(movement_fixture::wall_navigation(110, 90, 110));
    t.hold(engine::KeyCode::KeyW);
    t.hold(engine::KeyCode::KeyD);
    for (auto _ : state) {
        // Walks a square: back to the start when it reaches the far side.
        if (t.position().z < 60.0f) t.world().get_mut<engine::Transform>(t.player).write().translation = {100, 0, 100};
        t.world().get_resource_mut<engine::Time<>>()->advance_by(std::chrono::milliseconds(16));
        if (!t.app.update()) state.SkipWithError("frame failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovementFrameOverPlates)->Unit(benchmark::kMicrosecond);

// From one side of the map to the other, round a wall across the middle
// that is state.range(0) cells long (0: open ground).
void BM_PathRequestAcrossTheGrid(benchmark::State& state) {
    const auto terrain = movement_fixture::terrain();
    const int half = static_cast<int>(state.range(0)) / 2;
    auto navigation = movement_fixture::wall_navigation(128, 128 - half, 127 + half);
    if (half == 0) navigation.grid.cells.assign(navigation.grid.cells.size(), 0);
    pm::ClickToMoveState path;
    for (auto _ : state) {
        yeln_client::click_to_move::request_path_to({250, 0, 128}, {5, 0, 128}, terrain, &navigation, path);
        if (path.waypoints.empty()) state.SkipWithError("no path");
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_PathRequestAcrossTheGrid)->Arg(0)->Arg(64)->Arg(160)->Unit(benchmark::kMillisecond);

}  // namespace
