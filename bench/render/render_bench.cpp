// Frame time of headless frames on the GL or Vulkan device (argument
// "vulkan" 0 or 1 where a benchmark runs on both), with the draw calls the
// renderer issued (counter "draw_calls") and the heap allocations of a frame
// (counter "allocs_per_frame", from the replaced operator new below).

#include "engine/render/render.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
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

gpu::Backend backend_arg(const benchmark::State& state) {
    return state.range(0) == 1 ? gpu::Backend::Vulkan : gpu::Backend::Gl;
}

struct BenchScene {
    App app;
    gpu::Backend backend;
    std::function<void()> before_timing;
    explicit BenchScene(gpu::Backend b = gpu::Backend::Gl) : backend(b) {
        app.add_plugins(TransformPlugin{}, VisibilityPlugin{}, RenderPlugin{.backends = gpu::Backends{b}});
    }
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
        if (const auto* adapter = w().get_resource<RenderAdapter>(); !adapter || adapter->info.backend != backend) {
            state.SkipWithError("the requested back end does not start here");
            return false;
        }
        // A second warm-up frame: caches and scratch buffers reach their size.
        (void)app.update();
        if (before_timing) before_timing();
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
    BenchScene s(backend_arg(state));
    s.camera();
    auto mesh = s.w().get_resource_mut<Assets<Mesh>>()->add(Mesh::cube(0.5f));
    std::vector<Handle<StandardMaterial>> mats;
    for (int i = 0; i < 50; ++i) mats.push_back(s.material(i));
    for (int i = 0; i < 10000; ++i)
        s.w().spawn(Mesh3d{mesh}, MeshMaterial3d<StandardMaterial>{mats[static_cast<std::size_t>(i) % mats.size()]},
                    BenchScene::grid(i, 100), Visibility::Inherited);
    s.run(state);
}
BENCHMARK(BM_StaticMeshesSharedMaterials)->ArgName("vulkan")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Wall-clock marks between the render stages, set by systems ordered
// around them, so a frame's CPU time splits into what comes before the
// draw (extract, prepare assets, views, queue, sort, batch), the instance
// upload, and the cleanup (visibility flags, then the GPU timer polls, which
// wait for llvmpipe to finish the frame: mostly not the renderer's own work).
struct StageMarks {
    using Clock = std::chrono::steady_clock;
    Clock::time_point begin, sorted, prepared, drawn, end;
    double before_draw_ms = 0, upload_ms = 0, cleanup_ms = 0;
    static double ms(Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    }
};
StageMarks marks;

void mark_begin(World&) { marks.begin = StageMarks::Clock::now(); }
void mark_sorted(World&) { marks.sorted = StageMarks::Clock::now(); }
void mark_prepared(World&) { marks.prepared = StageMarks::Clock::now(); }
void mark_drawn(World&) { marks.drawn = StageMarks::Clock::now(); }
void mark_end(World&) {
    marks.end = StageMarks::Clock::now();
    marks.before_draw_ms += StageMarks::ms(marks.begin, marks.sorted);
    marks.upload_ms += StageMarks::ms(marks.sorted, marks.prepared);
    marks.cleanup_ms += StageMarks::ms(marks.drawn, marks.end);
}

void add_stage_marks(App& app) {
    app.add_systems(Last, named("bench::begin", mark_begin).after(set<AssetSystems>()).before(set<render_stage::Extract>()),
                    named("bench::sorted", mark_sorted).after(set<render_stage::Sort>()).before(set<render_stage::Prepare>()),
                    named("bench::prepared", mark_prepared)
                        .after(set<render_stage::Prepare>())
                        .before(set<render_stage::Render>()),
                    named("bench::drawn", mark_drawn).after(set<render_stage::Render>()).before(set<render_stage::Cleanup>()),
                    named("bench::end", mark_end).after(set<render_stage::Cleanup>()));
}

// The CPU time of the stages before the draw in the 10,000-mesh scene with
// 50 materials, per frame ("cpu_ms": extract, collect, cull, sort, batch);
// the instance upload and the cleanup are apart. `moving` meshes take a new place each frame; the camera moves too
// when asked; with `churn` one mesh entity is despawned and another spawned
// each frame.
void static_scene_stages(benchmark::State& state, int moving, bool camera_moves, bool churn = false,
                         gpu::Backend backend = gpu::Backend::Gl) {
    BenchScene s(backend);
    add_stage_marks(s.app);
    s.camera();
    auto mesh = s.w().get_resource_mut<Assets<Mesh>>()->add(Mesh::cube(0.5f));
    std::vector<Handle<StandardMaterial>> mats;
    for (int i = 0; i < 50; ++i) mats.push_back(s.material(i));
    std::vector<Entity> entities;
    for (int i = 0; i < 10000; ++i)
        entities.push_back(s.w().spawn(Mesh3d{mesh},
                                       MeshMaterial3d<StandardMaterial>{mats[static_cast<std::size_t>(i) % mats.size()]},
                                       BenchScene::grid(i, 100), Visibility::Inherited));
    Entity cam = Entity::PLACEHOLDER;
    for (auto [e, c] : query<Entity, const Camera&>(s.w())) cam = e;
    std::uint64_t frame = 0;
    s.app.add_systems(Update, named("bench::move", [&](World& w) {
                          ++frame;
                          for (int i = 0; i < moving; ++i) {
                              auto& t = w.get_mut<Transform>(entities[static_cast<std::size_t>(i) * 97 % entities.size()])
                                            .write();
                              t.translation.y = static_cast<float>(frame % 2);
                          }
                          if (camera_moves) w.get_mut<Transform>(cam).write().translation.x = static_cast<float>(frame % 2);
                          if (churn) {
                              w.despawn(entities.back());
                              entities.back() = w.spawn(Mesh3d{mesh}, MeshMaterial3d<StandardMaterial>{mats[frame % mats.size()]},
                                                        BenchScene::grid(static_cast<int>(frame % 10000), 100),
                                                        Visibility::Inherited);
                          }
                      }));
    s.before_timing = [] { marks = StageMarks{}; };
    if (!s.run(state)) return;
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["cpu_ms"] = marks.before_draw_ms / n;
    state.counters["cleanup_ms"] = marks.cleanup_ms / n;
    state.counters["upload_ms"] = marks.upload_ms / n;
}

void BM_StaticSceneStages(benchmark::State& state) { static_scene_stages(state, 0, false, false, backend_arg(state)); }
BENCHMARK(BM_StaticSceneStages)->ArgName("vulkan")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ten of the meshes move each frame: the rest are kept.
void BM_StaticSceneTenMoving(benchmark::State& state) { static_scene_stages(state, 10, false); }
BENCHMARK(BM_StaticSceneTenMoving)->Unit(benchmark::kMillisecond);

// The camera moves: every mesh is culled and sorted again.
void BM_StaticSceneCameraMoving(benchmark::State& state) { static_scene_stages(state, 0, true); }
BENCHMARK(BM_StaticSceneCameraMoving)->Unit(benchmark::kMillisecond);

// One mesh entity replaced each frame: the items are collected again.
void BM_StaticSceneChurn(benchmark::State& state) { static_scene_stages(state, 0, false, true); }
BENCHMARK(BM_StaticSceneChurn)->Unit(benchmark::kMillisecond);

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
