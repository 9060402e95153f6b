// ECS structural changes: spawning, adding and removing components, and the
// first query after an older entity gained a component. A binary of its own,
// without the allocation counting of the frame benchmarks, so the figures are
// comparable with an older build of the same file.
//
//   BM_SpawnTwoComponents:     100,000 entities with two components, fresh world.
//   BM_AddRemove:              add then remove one component on 10,000 entities.
//   BM_AddRemoveWithHolders:   the same, then one query, while N younger entities
//                              hold the component (N = 0 or 50,000): the 50,000
//                              case should cost little more than the empty one.
//   BM_AddQueryRemoveWithHolders: as above with a query after the adds too, so
//                              the out-of-order slots have to be put in order.

#include "bench_components.hpp"
#include "engine/ecs/ecs.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace ecs_structure_bench {

using ecs_bench::Health;
using ecs_bench::Pos;
using ecs_bench::Vel;

void BM_SpawnTwoComponents(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<engine::World>();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) w->spawn(Pos{}, Vel{});
        benchmark::ClobberMemory();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpawnTwoComponents)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AddRemove(benchmark::State& state) {
    engine::World w;
    std::vector<engine::Entity> ids;
    for (int i = 0; i < state.range(0); ++i) ids.push_back(w.spawn(Pos{}));
    for (auto _ : state) {
        for (auto e : ids) w.insert(e, Vel{});
        for (auto e : ids) w.remove<Vel>(e);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddRemove)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 movers spawned first, then `holders` younger entities with Health:
// every Health a mover gains lands behind younger holders.
struct Movers {
    engine::World w;
    std::vector<engine::Entity> movers;
    explicit Movers(std::int64_t holders) {
        for (int i = 0; i < 10000; ++i) movers.push_back(w.spawn(Pos{}));
        for (std::int64_t i = 0; i < holders; ++i) w.spawn(Health{});
    }
    int query_sum() {
        int sum = 0;
        for (const Health& h : engine::query<const Health&>(w)) sum += h.hp;
        return sum;
    }
};

void BM_AddRemoveWithHolders(benchmark::State& state) {
    Movers m(state.range(0));
    for (auto _ : state) {
        for (auto e : m.movers) m.w.insert(e, Health{});
        for (auto e : m.movers) m.w.remove<Health>(e);
        benchmark::DoNotOptimize(m.query_sum());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AddRemoveWithHolders)->Arg(0)->Arg(50000)->ArgName("holders")->Unit(benchmark::kMicrosecond);

void BM_AddQueryRemoveWithHolders(benchmark::State& state) {
    Movers m(state.range(0));
    for (auto _ : state) {
        for (auto e : m.movers) m.w.insert(e, Health{});
        benchmark::DoNotOptimize(m.query_sum());
        for (auto e : m.movers) m.w.remove<Health>(e);
        benchmark::DoNotOptimize(m.query_sum());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AddQueryRemoveWithHolders)->Arg(0)->Arg(50000)->ArgName("holders")->Unit(benchmark::kMicrosecond);

}  // namespace ecs_structure_bench
