// Frame time of the synthetic 8 x 8-cell terrain with its water at each of
// the three water looks, rendered headless into a 256 x 256 image.
#include <benchmark/benchmark.h>

#include <engine/render/camera.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_dfm_client/controller/option_plus.hpp>

#include "scene/scene_markers.hpp"
#include "scene/terrain.hpp"
#include "scene/terrain_water.hpp"
#include "core/render_layers.hpp"
#include "terrain_fixture.hpp"

namespace {

using namespace yeln_client;

// Renders a small terrain with water into an off-screen image and times each frame together with
// reading that image back. The app, camera, terrain and water are set up once, and the benchmark's
// argument becomes the reflectivity setting. A few frames run first, and an empty read-back then
// ends the benchmark with an error before anything is timed.
void BM_TerrainWithWaterFrame(benchmark::State& state) {
    engine::App app;
    app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{}, engine::RenderPlugin{});
    app.add_plugins(terrain::plugin, terrain_water::plugin);
    auto& w = app.world();
    // Needs the image store to exist, so it comes after the plugins are added.
    auto target = w.get_resource_mut<engine::Assets<engine::Image>>()->add(engine::Image::new_target(256, 256));
    engine::Camera cam;
    cam.target = engine::RenderTarget::to_image(target);
    // The camera lists both layers, as one without the water layer would leave the water out of
    // the picture.
    w.spawn(cam, engine::Camera3d{}, engine::Projection{}, MainCamera{},
            engine::Transform::from_xyz(4, 6, 12).looking_at({4, 1, 4}),
            engine::RenderLayers::of({render_layers::WORLD, render_layers::WATER_SURFACE}));
    terrain::spawn_terrain(w, terrain_fixture::flat_mesh(), terrain_fixture::synthetic_terrain());
    terrain_water::spawn_terrain_water(w, terrain_fixture::water_assets({200, 100, 50}), 0.0f,
                                       static_cast<float>(terrain_fixture::CELLS));
    yeln_dfm_client::controller::option_plus::DfmOptionPlusState options;
    // The registered arguments 10, 50 and 90 fit in eight bits, so the cast loses nothing.
    options.settings.reflectivity = static_cast<std::uint8_t>(state.range(0));
    w.insert_resource(options);
    for (int i = 0; i < 3; ++i) app.update();
    if (engine::read_back_image(w, target.id()).empty()) {
        state.SkipWithError("no GPU");
        return;
    }
    for (auto _ : state) {
        app.update();
        // Waits for the frame to finish so the time is the GPU's too.
        benchmark::DoNotOptimize(engine::read_back_image(w, target.id()));
    }
}
BENCHMARK(BM_TerrainWithWaterFrame)->Arg(10)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond);

}  // namespace
