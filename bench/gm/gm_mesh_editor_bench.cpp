// The scene-mesh overrides and the mesh pick at scene size: a spawn of 5,000
// editable meshes with 500 cached overrides (the frame in which they appear
// takes every override), and a pick under the cursor over the same 5,000.
// Bounds on an optimised build: 2 ms for the spawn frame, 1 ms for a pick.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/app.hpp"
#include "engine/transform/transform.hpp"
#include "gm/gm_mesh_editor.hpp"

namespace {

using namespace yeln_client;
namespace gme = yeln_client::gm_mesh_editor;
namespace smo = yeln_protocol::scene_mesh_override;
// Times two operations on one generated scene: the update that applies cached overrides to meshes
// that have just appeared, and a pick under the cursor. The Scene constructor fills the override
// cache while no mesh exists, so the overrides wait there until spawn_scene brings the meshes in.
// The ids from mesh_id tie the two together. Spawning and clearing run with the clock paused.
constexpr int MESHES = 5000;
constexpr int OVERRIDES = 500;
constexpr std::uint32_t SCENE = 10300;

std::string mesh_id(int i) { return "static:" + std::to_string(i) + ":7:M_HUT01"; }

struct Scene {
    engine::App app;
    Scene() {
        app.add_message<yeln_net_client::ServerWorldEvent>();
        app.init_resource<gme::SceneMeshOverrideCache>();
        app.add_systems(engine::Update, gme::apply_scene_mesh_overrides);
        smo::SceneMeshOverridesEvent list{SCENE, {}};
        for (int i = 0; i < OVERRIDES; ++i) {
            smo::SceneMeshOverrideDto d;
            d.scene_id = SCENE;
            // The step is 5000 / 500 = 10, so the overrides fall on meshes 0, 10, 20 up to 4990.
            // OVERRIDES must not exceed MESHES, or the step becomes 0 and they all name mesh 0.
            d.mesh_id = mesh_id(i * (MESHES / OVERRIDES));
            d.offset_x = 1.0f;
            d.rotation_y_degrees = 15.0f;
            // 50 of the 500 overrides are deletions and the other 450 move and turn their mesh, so
            // both cases are in the measured frame.
            d.is_deleted = i % 10 == 0;
            list.overrides.push_back(std::move(d));
        }
        app.world().get_resource_mut_untracked<gme::SceneMeshOverrideCache>()->apply(list);
        app.update();
    }
    void spawn_scene() {
        auto& w = app.world();
        for (int i = 0; i < MESHES; ++i) {
            // A grid of 100 columns and 50 rows, 8 units apart. Mesh 250 stands at x = 400, z =
            // 16.
            const auto at = engine::Transform::from_xyz(float(i % 100) * 8.0f, 0.0f, float(i / 100) * 8.0f);
            // The world transform is set here as well as the local one, because the pick benchmark
            // runs no update between spawning and picking.
            w.spawn(gme::SceneMeshEditable{mesh_id(i), "m_hut01", "static", SCENE}, gme::SceneMeshBaseTransform{at}, at,
                    engine::GlobalTransform::from(at), engine::Visibility::Inherited,
                    gme::SceneMeshPickBounds{{0, 1, 0}, {3, 2, 3}});
        }
    }
    void despawn_scene() {
        auto& w = app.world();
        // Entities are gathered first, so that nothing is despawned while the query is still
        // walking them.
        std::vector<engine::Entity> all;
        for (auto e : engine::query<engine::Entity, engine::With<gme::SceneMeshEditable>>(w)) all.push_back(e);
        for (auto e : all) w.despawn(e);
    }
};

void BM_SceneSpawnWithOverrides(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.spawn_scene();
        state.ResumeTiming();
        scene.app.update();  // the frame the meshes appear in
        state.PauseTiming();
        scene.despawn_scene();
        // Lets the app take in the removals while the clock is paused, so they don't land in the
        // next timed frame.
        scene.app.update();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneSpawnWithOverrides)->Unit(benchmark::kMillisecond);

void BM_PickOver5000Meshes(benchmark::State& state) {
    Scene scene;
    scene.spawn_scene();
    auto& w = scene.app.world();
    engine::Window window;
    window.set_physical_cursor_position(glm::vec2{640, 360});
    w.spawn(std::move(window));
    // The grid covers x 0 to 792 and z 0 to 392. The eye stands just before its near edge, at mid
    // width, and looks down along it.
    const auto eye = engine::Transform::from_xyz(400, 60, -40).looking_at({400, 0, 400});
    w.spawn(engine::Projection{}, engine::GlobalTransform::from(eye), MainCamera{});
    // The queries are built once, after the window and camera exist, so the loop measures picking
    // alone.
    auto windows = engine::query<const engine::Window&>(w);
    auto cameras = engine::query<const engine::Projection&, const engine::GlobalTransform&, engine::With<MainCamera>>(w);
    auto meshes = engine::query<engine::Entity, const gme::SceneMeshEditable&, const engine::Transform&,
                                const engine::GlobalTransform&, engine::Opt<const gme::SceneMeshPickBounds&>>(w);
    for (auto _ : state) benchmark::DoNotOptimize(gme::pick_mesh_at_cursor(windows, cameras, meshes));
}
BENCHMARK(BM_PickOver5000Meshes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
