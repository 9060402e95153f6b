// Frame time of headless frames on the GL device, with the draw calls the
// renderer issued (counter "draw_calls") and the heap allocations of a frame
// (counter "allocs_per_frame", from the replaced operator new below).

#include "engine/render/render.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// GCC cannot see that these pair with the replaced operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace engine;

struct BenchScene {
    App app;
    BenchScene() { app.add_plugins(TransformPlugin{}, VisibilityPlugin{}, RenderPlugin{}); }
    World& w() { return app.world(); }
    void camera() {
        auto target = w().get_resource_mut<Assets<Image>>()->add(Image::new_target(256, 256));
        Camera cam;
        cam.target = RenderTarget::to_image(target);
        w().spawn(cam, Camera3d{}, Projection{}, Transform::from_xyz(0, 40, 120).looking_at({0, 0, 0}));
    }
    Handle<StandardMaterial> material(int i) {
        StandardMaterial m;
        m.base_color = glm::vec4(static_cast<float>(i % 7) / 7.0f, static_cast<float>(i % 5) / 5.0f, 0.5f, 1.0f);
        return w().get_resource_mut<Assets<StandardMaterial>>()->add(m);
    }
    static Transform grid(int i, int per_row) {
        return Transform::from_xyz(static_cast<float>(i % per_row) - per_row / 2.0f, 0.0f,
                                   static_cast<float>(i / per_row) - per_row / 2.0f);
    }
    bool run(benchmark::State& state) {
        if (!app.update()) return false;
        if (!w().get_resource<RenderStats>() || w().get_resource<RenderStats>()->frames == 0) {
            state.SkipWithError("no GPU device");
            return false;
        }
        // A second warm-up frame: caches and scratch buffers reach their size.
        (void)app.update();
        const auto before = allocations.load();
        for (auto _ : state) (void)app.update();
        const auto made = allocations.load() - before;
        state.counters["allocs_per_frame"] =
            static_cast<double>(made) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        const auto& stats = *w().get_resource<RenderStats>();
        state.counters["draw_calls"] = stats.draw_calls;
        state.counters["items"] = stats.opaque_items;
        state.counters["culled"] = stats.culled_items;
        // CPU milliseconds of the last frame's stages.
        state.counters["extract_ms"] = stats.extract_ms;
        state.counters["queue_ms"] = stats.queue_ms;
        state.counters["draw_ms"] = stats.draw_ms;
        return true;
    }
};

// 10,000 static cubes of one mesh sharing 50 materials: batching turns them
// into about 50 instanced draws, and a steady frame should allocate nothing.
void BM_StaticMeshesSharedMaterials(benchmark::State& state) {
    BenchScene s;
    s.camera();
    auto mesh = s.w().get_resource_mut<Assets<Mesh>>()->add(Mesh::cube(0.5f));
    std::vector<Handle<StandardMaterial>> mats;
    for (int i = 0; i < 50; ++i) mats.push_back(s.material(i));
    for (int i = 0; i < 10000; ++i)
        s.w().spawn(Mesh3d{mesh}, MeshMaterial3d<StandardMaterial>{mats[static_cast<std::size_t>(i) % mats.size()]},
                    BenchScene::grid(i, 100), Visibility::Inherited);
    s.run(state);
}
BENCHMARK(BM_StaticMeshesSharedMaterials)->Unit(benchmark::kMillisecond);

// 1,000 distinct meshes: one draw each.
void BM_DistinctMeshes(benchmark::State& state) {
    BenchScene s;
    s.camera();
    auto mat = s.material(1);
    auto& meshes = *s.w().get_resource_mut<Assets<Mesh>>();
    for (int i = 0; i < 1000; ++i)
        s.w().spawn(Mesh3d{meshes.add(Mesh::sphere(0.4f, 8 + i % 8, 6))}, MeshMaterial3d<StandardMaterial>{mat},
                    BenchScene::grid(i, 32), Visibility::Inherited);
    s.run(state);
}
BENCHMARK(BM_DistinctMeshes)->Unit(benchmark::kMillisecond);

}  // namespace
