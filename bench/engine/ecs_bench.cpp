// ECS throughput: a headless frame of many systems, query iteration per
// entity, and spawn/despawn through commands. Each benchmark also reports the
// heap allocations per iteration, which must not grow with the entity count.

#include "bench_components.hpp"
#include "engine/engine.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialised, so it is ready before any dynamic initialiser allocates through the
// operator new below.
std::atomic<std::size_t> g_allocations{0};
}

// Counting replacement of the global allocator; GCC cannot see that new and
// delete here pair malloc with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    // Relaxed order is enough because only the total matters. The default array and nothrow forms
    // forward here and are counted too, but over-aligned allocations take another operator and are
    // not.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The compiler may call this form when it knows the size; free needs no size, so it is ignored.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace ecs_bench {

struct Frozen {};

void spawn_world(engine::World& w, int n) {
    for (int i = 0; i < n; ++i) {
        auto e = w.spawn(Pos{}, Vel{}, Health{});
        // Every tenth entity, starting with the first, gets the tag: of 100,000, 10,000 are frozen
        // and move_system visits the other 90,000.
        if (i % 10 == 0) w.insert(e, Frozen{});
    }
}

void move_system(engine::Query<engine::Mut<Pos>, const Vel&, engine::Without<Frozen>> q) {
    for (auto [p, v] : q) {
        auto& pos = p.write();
        pos.x += v.x;
        pos.y += v.y;
    }
}
// Health starts at 100 and nothing else here writes it, so the reset branch is not taken: the cost
// is the change filter and the read.
void health_system(engine::Query<engine::Mut<Health>, engine::Changed<Pos>> q) {
    for (auto h : q) {
        if (h.get().hp > 1000) h.write().hp = 0;
    }
}
// The Local sum carries over from one run of the system to the next, and DoNotOptimize keeps the
// reads from being dropped.
void read_system(engine::Query<engine::Entity, const Pos&, const Health&> q, engine::Local<float> sum) {
    for (auto [e, p, h] : q) *sum += p.x + static_cast<float>(h.hp);
    benchmark::DoNotOptimize(*sum);
}

// Take `before` after all setup and directly ahead of the timed loop, or setup allocations are
// charged to the iterations. The division is in double, so 5 allocations over 10 iterations show
// as 0.5.
void report_allocations(benchmark::State& state, std::size_t before) {
    state.counters["allocs_per_iter"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_Frame100Systems(benchmark::State& state) {
    engine::App app;
    spawn_world(app.world(), static_cast<int>(state.range(0)));
    // 34 rounds of three systems make 102 per frame.
    for (int i = 0; i < 34; ++i) app.add_systems(engine::Update, move_system, health_system, read_system);
    // An untimed frame first, so that work done only on the first update stays out of both the
    // time and the allocation count.
    app.update();
    std::size_t before = g_allocations.load();
    for (auto _ : state) app.update();
    report_allocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Frame100Systems)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QueryOneComponent(benchmark::State& state) {
    engine::World w;
    spawn_world(w, static_cast<int>(state.range(0)));
    std::size_t before = g_allocations.load();
    for (auto _ : state) {
        float sum = 0;
        for (const Pos& p : engine::query<const Pos&>(w)) sum += p.x;
        benchmark::DoNotOptimize(sum);
    }
    report_allocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QueryOneComponent)->Arg(100000);

// The aim: 100,000 entities with two components in under 0.3 ms.
void BM_QueryTwoComponents(benchmark::State& state) {
    engine::World w;
    spawn_world(w, static_cast<int>(state.range(0)));
    std::size_t before = g_allocations.load();
    for (auto _ : state) {
        // There is no Frozen filter here, so the tagged entities are visited as well and all
        // 100,000 positions are written.
        for (auto [p, v] : engine::query<engine::Mut<Pos>, const Vel&>(w)) p.write().x += v.x;
    }
    report_allocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QueryTwoComponents)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The hp test passes for every entity, since all spawn with 100; it makes the loop read the third
// component without reducing the writes.
void BM_QueryThreeComponents(benchmark::State& state) {
    engine::World w;
    spawn_world(w, static_cast<int>(state.range(0)));
    std::size_t before = g_allocations.load();
    for (auto _ : state) {
        for (auto [p, v, h] : engine::query<engine::Mut<Pos>, const Vel&, const Health&>(w))
            if (h.hp > 0) p.write().x += v.x;
    }
    report_allocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QueryThreeComponents)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_SpawnDespawnCommands(benchmark::State& state) {
    engine::World w;
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<engine::Entity> ids(n);
    for (auto _ : state) {
        engine::CommandQueue q;
        engine::Commands cmd(w, q);
        // The ids are kept so that the second batch of commands can name the same entities. The
        // first apply must come before the despawns are queued, and the second leaves the world
        // without these entities, so each iteration starts from the same population.
        for (std::size_t i = 0; i < n; ++i) ids[i] = cmd.spawn(Pos{}, Vel{}).id();
        q.apply(w);
        for (auto e : ids) cmd.entity(e).despawn();
        q.apply(w);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpawnDespawnCommands)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace ecs_bench
