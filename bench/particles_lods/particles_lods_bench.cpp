// Particle emitters and levels of detail, per frame: 1,000 emitters of 32
// live particles each written into the shared emitter buffer (bound: 1.5 ms
// a frame), and the proxy and effect distance systems over 5,000 placements
// (bound: 0.2 ms a frame, averaged over their one-in-four working runs).
#include <benchmark/benchmark.h>

#include <bit>
#include <iostream>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>
#include <engine/transform/transform.hpp>

#include "scene/scene_markers.hpp"
#include "world_objects/animated_thing_lods.hpp"
#include "world_objects/thing_particle.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::thing_particle;
using namespace yeln_client::animated_thing_spawner;

constexpr int EMITTERS = 1000;
constexpr int PLACEMENTS = 5000;
constexpr float FRAME = 1.0f / 30.0f;  // 160 ticks: one burst a frame

engine::GlobalTransform at(glm::vec3 p) { return engine::GlobalTransform{glm::translate(glm::mat4(1.0f), p)}; }

// 4 a burst living 8 legacy frames: 32 particles once warm.
std::vector<std::uint32_t> emitter_words() {
    std::vector<std::uint32_t> w(22, 0);
    w[1] = std::bit_cast<std::uint32_t>(0.5f);
    w[3] = std::bit_cast<std::uint32_t>(3.0f);
    w[4] = std::bit_cast<std::uint32_t>(1.0f);
    w[7] = 4;
    w[10] = 4800;
    w[11] = 1270;
    w[13] = std::bit_cast<std::uint32_t>(1.0f);
    w[18] = 4800;
    return w;
}

void BM_ParticleEmittersFrame(benchmark::State& state) {
    engine::World world;
    world.init_resource<engine::Assets<engine::Mesh>>();
    world.insert_resource(GpuThingParticleConfig{true});
    auto& registry = world.init_resource<GpuThingParticleFrameRegistry>();
    world.spawn(MainCamera{}, at({0, 20, 0}));
    const auto words = emitter_words();
    DecodedThingParticleEmitterLayer layer;
    for (int i = 0; i < EMITTERS; ++i) {
        const auto e = world.spawn(
            ThingParticleEmitterBinding::new_with_looping(words, layer, "fire:" + std::to_string(i), true),
            engine::InheritedVisibility{true}, at({static_cast<float>(i % 40) * 3.0f, 0, static_cast<float>(i / 40) * 3.0f}),
            engine::Aabb{});
        world.insert(e, GpuThingParticleSlot{*registry.assign(e, std::cerr)});
    }
    world.init_resource<GpuThingParticleFrameUpload>();
    for (int i = 0; i < 20; ++i) tick_particle_emitters(world, FRAME, 1e12f);
    std::size_t live = 0;
    for (const auto& b : engine::query<const ThingParticleEmitterBinding&>(world)) live += b.particles.size();
    const bool publish = state.range(0) != 0;
    const bool upload = state.range(0) > 1;
    if (upload) initialize_gpu_particle_buffer(world);
    for (auto _ : state) {
        tick_particle_emitters(world, FRAME, 1e12f);
        if (publish) publish_gpu_particle_frame(world);
        if (upload) upload_gpu_particle_frame(world);
    }
    state.counters["particles"] = static_cast<double>(live);
}
// 0: the simulation and block writes; 1: with the frame's copy of the 1,000 blocks for upload;
// 2: and the copy into the storage buffer.
BENCHMARK(BM_ParticleEmittersFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LevelOfDetailFrame(benchmark::State& state) {
    engine::App app;
    app.add_systems(engine::Update, update_animated_thing_lods, update_animated_effect_lods);
    auto& w = app.world();
    const auto camera = w.spawn(MainCamera{}, at({0, 0, 0}));
    for (int i = 0; i < PLACEMENTS; ++i) {
        const glm::vec3 p(static_cast<float>(i % 70) * 4.0f, 0, static_cast<float>(i / 70) * 4.0f);
        const auto placement = w.spawn(AnimatedThingLodController{false, 120.0f * 120.0f}, at(p));
        w.spawn(AnimatedThingFullLod{}, engine::Visibility::Inherited, engine::ChildOf{placement});
        w.spawn(AnimatedThingProxyLod{}, engine::Visibility::Hidden, engine::ChildOf{placement});
        const auto t = effect_thresholds("STAGE.OBJ", "m_glow", static_cast<std::uint64_t>(i), 12);
        w.spawn(AnimatedThingEffectLod{100.0f, 32.0f, t.hide, t.show, false}, at(p), engine::Visibility::Inherited);
    }
    for (int i = 0; i < 8; ++i) app.update();
    float z = 0.0f;
    for (auto _ : state) {
        // The camera walks, so states keep changing.
        z += 0.5f;
        w.insert(camera, at({0, 0, std::fmod(z, 300.0f)}));
        app.update();
    }
}
BENCHMARK(BM_LevelOfDetailFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
