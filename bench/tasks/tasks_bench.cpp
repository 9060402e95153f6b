/*
 * Measures what a task pool scope costs when its jobs are trivial, once with jobs that return
 * nothing and once with jobs whose results are collected. Each pool is built outside the timed
 * loop, so thread start-up is not counted.
 */
#include <benchmark/benchmark.h>

#include <cstddef>

#include "engine/tasks/task_pool.hpp"

namespace {

// Scope overhead: 1,000 jobs that each do next to nothing.
void BM_ScopeThousandTinyJobs(benchmark::State& state) {
    const auto threads = static_cast<std::size_t>(state.range(0));
    engine::ComputeTaskPool pool(threads);
    for (auto _ : state) {
        pool.scope([&](engine::Scope<>& scope) {
            for (std::size_t i = 0; i < 1000; ++i) {
                // i is captured by value because the job may run after the loop has moved on.
                scope.spawn([i] {
                    std::size_t v = i * i;
                    benchmark::DoNotOptimize(v);
                });
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScopeThousandTinyJobs)->Arg(0)->Arg(1)->Arg(4)->Arg(static_cast<long>(engine::default_task_pool_sizes().compute));

void BM_ScopeThousandTinyResults(benchmark::State& state) {
    engine::ComputeTaskPool pool(engine::default_task_pool_sizes().compute);
    for (auto _ : state) {
        auto out = pool.scope<std::size_t>([](engine::Scope<std::size_t>& scope) {
            // Each job returns a value, so this also times gathering 1,000 results into out.
            for (std::size_t i = 0; i < 1000; ++i) scope.spawn([i] { return i * 3; });
        });
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScopeThousandTinyResults);

}  // namespace
