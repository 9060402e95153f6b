// 10,000 placements of one static model, spawned by the static spawner and
// rendered headless into a 256 x 256 image: frame time and draw calls with
// the batching switch off (one entity per segment, instanced by shared mesh
// and material) and on (one merged mesh per material).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <engine/render/camera.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

#include "scene/scene_markers.hpp"
#include "scene/scene_mesh_material.hpp"
#include "core/render_layers.hpp"
#include "statics/static_thing_spawner.hpp"

namespace {

using namespace yeln_client;
// These fill a square grid of 100 columns and 100 rows, and the spawn check below compares against
// the same constant.
constexpr int PLACEMENTS = 10000;

// Builds the scene file in memory: one object definition and the placements that refer to it, so
// the spawner reads bytes as it would for a real scene.
std::vector<std::uint8_t> scene_file() {
    std::vector<yeln_fixture::SceObjectPlacementSpec> placed(PLACEMENTS);
    for (int i = 0; i < PLACEMENTS; ++i) {
        placed[i].instance_id = static_cast<std::uint32_t>(i);
        placed[i].definition_id = 1;
        // Column i % 100 moves x down from 1140 to 150, and row i / 100 moves z up from 140 to
        // 1130. Placement 205 is column 5, row 2: x = 5 * (256 - 38) = 1090 and z = 5 * 32 = 160.
        // No two placements share a position.
        placed[i].x = 5 * (256 - (28 + (i % 100) * 2));
        placed[i].z = 5 * (28 + (i / 100) * 2);
    }
    // The leading 1 is the definition_id given to each placement, and the name must match the
    // model file put in the game directory.
    const std::vector<yeln_fixture::SceObjectDefinitionSpec> defs{{1, 0, 0, "m_box"}};
    return yeln_fixture::SceWriter().zeros(3).placements(defs, placed).take();
}

void BM_TenThousandSharedMeshStatics(benchmark::State& state) {
    ::setenv("YELN_STATIC_MESH_BATCH", state.range(0) ? "1" : "0", 1);
    yeln_fixture::AtmSection box{"m_box", yeln_fixture::box_geometry({-1, 0, -1}, {1, 2, 1})};
    // The material name pairs with the M_WOOD.DDS texture stored beside the model.
    box.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("m_wood")});
    const auto dir = yeln_fixture::GameDirBuilder()
                         .file("data.bhl", "MESH\\BUILDING\\M_BOX.OBJ", yeln_fixture::atm_file(box, {}))
                         .file("data.bhl", "MESH\\BUILDING\\M_WOOD.DDS",
                               yeln_fixture::solid_rgba_dds(4, 4, {180, 140, 90, 255}))
                         .build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "bench");
    if (!catalog) {
        state.SkipWithError("no catalog");
        return;
    }
    engine::App app;
    app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{}, engine::RenderPlugin{});
    app.add_plugins(scene_mesh_material::plugin);
    auto& w = app.world();
    // Created by hand because the spawner below is given a reference to this resource.
    w.init_resource<engine::Assets<engine::StandardMaterial>>();
    auto target = w.get_resource_mut<engine::Assets<engine::Image>>()->add(engine::Image::new_target(256, 256));
    engine::Camera cam;
    cam.target = engine::RenderTarget::to_image(target);
    w.spawn(cam, engine::Camera3d{}, engine::Projection{}, MainCamera{},
            engine::Transform::from_xyz(128, 160, 260).looking_at({128, 0, 128}),
            engine::RenderLayers::layer(render_layers::WORLD));

    // A flat 2 x 2 ground at height zero, so terrain height adds nothing to the placements.
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    terrain.heightmap.width = terrain.heightmap.height = 2;
    terrain.heightmap.heights = {0, 0, 0, 0};
    terrain.world_config = {5.0f, 0.0f, 256.0f, 256.0f};
    const auto sce = scene_file();
    // Spawning only records commands. The entities exist in the world once the queue is applied,
    // which has to happen before the first update.
    engine::CommandQueue queue;
    engine::Commands commands(w, queue);
    const auto summary = static_thing_spawner::spawn_static_thing_instances(
        commands,
        static_thing_spawner::StaticThingAssets{
            *w.get_resource_mut<engine::Assets<engine::Mesh>>(),
            *w.get_resource_mut<engine::Assets<scene_mesh_material::SceneMeshMaterial>>(),
            *w.get_resource_mut<engine::Assets<engine::StandardMaterial>>(),
            *w.get_resource_mut<engine::Assets<engine::Image>>()},
        *catalog, static_thing_spawner::StaticThingScene{sce, "10300", terrain.world_config, &terrain, nullptr, {}});
    queue.apply(w);
    ::unsetenv("YELN_STATIC_MESH_BATCH");
    // Without this check a spawner that dropped placements would look fast.
    if (summary.spawned != PLACEMENTS) {
        state.SkipWithError("placements were not spawned");
        return;
    }
    // Untimed frames, so that first-use work stays out of the measurement.
    for (int i = 0; i < 3; ++i) app.update();
    // An empty image means nothing was rendered, and the timings would then cover the CPU side
    // alone.
    if (engine::read_back_image(w, target.id()).empty()) {
        state.SkipWithError("no GPU");
        return;
    }
    for (auto _ : state) {
        app.update();
        // Waits for the frame to finish so the time is the GPU's too.
        benchmark::DoNotOptimize(engine::read_back_image(w, target.id()));
    }
    const auto* stats = w.get_resource<engine::RenderStats>();
    // Zero is also reported when there are no render statistics, so it does not prove that nothing
    // was drawn.
    state.counters["draw_calls"] = stats ? stats->draw_calls : 0;
    state.counters["triangles"] = stats ? static_cast<double>(stats->triangles) : 0;
    // This comes from the spawn summary, not from the renderer.
    state.counters["batches"] = static_cast<double>(summary.material_batches);
}
BENCHMARK(BM_TenThousandSharedMeshStatics)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
