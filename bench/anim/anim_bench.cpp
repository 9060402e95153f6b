// One frame of GPU pose solving: 300 animated instances of a 40-node
// skeleton, 8 mesh segments each (two with their own node lists), on the
// legacy, shared-sequential and shared-parallel paths.

#include <benchmark/benchmark.h>

#include <cmath>

#include <engine/ecs/world.hpp>
#include <engine/tasks/task_pool.hpp>
#include <engine/transform/transform.hpp>

#include "world_objects/gpu_pose_palette.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"

using namespace yeln_client::thing_gpu_animation_system;
using namespace yeln_client::gpu_pose_palette;

namespace {

// Builds a world of animated instances and times tick_thing_gpu_animations over it, one tick per
// iteration. BenchWorld fills the asset store, the materials and the palette registry, parents
// each segment to its instance and then assigns the palette slots, so none of that setup is timed.
// Three thin wrappers pick the switches for run. The world and the GpuAnimationState carry over
// from one iteration to the next, so later ticks start from what earlier ones left.
constexpr int INSTANCES = 300;
constexpr int SEGMENTS = 8;
constexpr int NODES = 40;

RuntimeAnimatedThingAsset skeleton() {
    RuntimeAnimatedThingAsset a;
    for (int i = 0; i < NODES; ++i) {
        a.nodes.push_back({.name = "node" + std::to_string(i), .translation = {0.1f * i, 0.5f, 0.0f}});
        // The parents form a binary tree: nodes 1 and 2 hang from node 0, and node 39 from node
        // 19. A parent's index is below its child's.
        a.parents.push_back(i == 0 ? std::nullopt : std::optional<std::size_t>((i - 1) / 2));
        yeln_act::DecodedActNodeAnimation anim;
        anim.name = a.nodes.back().name;
        // Three values per key: y goes from 0 up to 1 at 0.5 and back to 0 at 1.0, where the clip
        // ends.
        anim.position = yeln_act::DecodedActTrack{{0.0f, 0.5f, 1.0f}, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 3};
        std::vector<float> q;
        for (float t : {0.0f, 0.5f, 1.0f}) q.insert(q.end(), {0.0f, std::sin(t + i * 0.01f), 0.0f, -std::cos(t)});
        anim.rotation = yeln_act::DecodedActTrack{{0.0f, 0.5f, 1.0f}, q, 4};
        a.animation.nodes.push_back(anim);
        a.inverse_bind_matrices.push_back(glm::mat4(1.0f));
    }
    // Built from the finished node and animation lists, so it has to follow the loop.
    a.binding_indices = yeln_client::runtime_thing_asset::build_animation_binding_indices(a.nodes, a.animation);
    a.clip_end = 1.0f;
    a.mirror_x = true;
    return a;
}

struct BenchWorld {
    engine::World world;
    explicit BenchWorld(bool shared) {
        auto& assets = world.init_resource<yeln_client::runtime_thing_asset::RuntimeAssetStore>();
        auto& materials = world.init_resource<MaterialStore>();
        auto& registry = world.init_resource<GpuPosePaletteRegistry>();
        auto& buffers = world.init_resource<engine::Assets<engine::ShaderStorageBuffer>>();
        const GpuPosePaletteBuffer buffer{buffers.add(engine::ShaderStorageBuffer{})};
        const auto asset = assets.add(skeleton());
        const auto* a = assets.get(asset.id());
        for (int r = 0; r < INSTANCES; ++r) {
            // The third value runs from 0 to 0.897, below the clip end of 1.0, so the instances
            // differ from one another.
            const auto root = world.spawn(AnimatedThingInstance{asset, "BENCH", 0.003f * r, 1.0f}, AnimatedThingPose{},
                                          engine::InheritedVisibility{true});
            for (int s = 0; s < SEGMENTS; ++s) {
                const auto e = world.spawn(
                    engine::MeshMaterial3d<GpuAnimatedThingMaterial>{materials.add(GpuAnimatedThingMaterial{})});
                MeshGroupMarker marker;
                marker.skinned = true;
                // Two of the eight segments carry their own list of the first 20 nodes; the other
                // six leave it unset.
                if (s < 2) marker.nodes = std::vector<RuntimePoseNode>(a->nodes.begin(), a->nodes.begin() + 20);
                world.insert(e, std::move(marker));
                world.set_parent(e, root);
            }
        }
        // Runs once all 2,400 materials exist, so slots are assigned over the full set.
        assign_palette_slots(GpuPosePaletteConfig{shared}, buffer, registry, materials);
    }
};

void run(benchmark::State& state, bool shared, bool parallel, std::size_t threads) {
    BenchWorld w(shared);
    engine::ComputeTaskPool pool(threads);
    GpuAnimationState kept;
    const GpuPoseSwitches switches{.shared = shared, .parallel = parallel, .optimized = true};
    for (auto _ : state) {
        WorkCounters counters;
        tick_thing_gpu_animations(w.world, 0.016f, switches, kept, &pool, counters);
        // No app frame runs here to consume the store's events, so they are drained by hand or
        // they would pile up.
        w.world.get_resource_mut_untracked<MaterialStore>()->drain_events();
        benchmark::DoNotOptimize(counters.materials);
    }
    // Counts 2,400 items an iteration, so the rate reads as segments per second.
    state.SetItemsProcessed(state.iterations() * INSTANCES * SEGMENTS);
}

void BM_Legacy(benchmark::State& s) { run(s, false, false, 0); }
void BM_SharedSequential(benchmark::State& s) { run(s, true, false, 0); }
void BM_SharedParallel(benchmark::State& s) { run(s, true, true, static_cast<std::size_t>(s.range(0))); }

}  // namespace

BENCHMARK(BM_Legacy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedSequential)->Unit(benchmark::kMillisecond);
// The argument is the pool's thread count.
BENCHMARK(BM_SharedParallel)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond);
