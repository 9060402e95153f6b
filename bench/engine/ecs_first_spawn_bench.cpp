// The first spawn of a process against a warm one: 100,000 entities with two
// components into a fresh world, first while the process has never grown a
// storage, then again with the allocator and the kernel warmed up. A binary
// of its own, so the first spawn really is the process's first. Bound on an
// optimised build: the first spawn takes at most as long as the median warm
// spawn. The entities come in one spawn_batch call, which sizes the new
// storages for the whole batch at once and hands the entities back in a
// block of its own, fresh on every spawn like the storages' blocks.

#include "bench_components.hpp"
#include "engine/ecs/ecs.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ecs_first_spawn_bench {

using ecs_bench::Pos;
using ecs_bench::Vel;
using Clock = std::chrono::steady_clock;

constexpr int ENTITIES = 100000;
constexpr int WARM_RUNS = 9;

// Page faults the process has taken so far.
long faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

struct Spawned {
    double seconds;
    long faults;
};

Spawned spawn_once() {
    auto w = std::make_unique<engine::World>();
    const long faults_before = faults();
    const auto start = Clock::now();
    w->spawn_batch(ENTITIES, [](std::size_t) { return std::tuple{Pos{}, Vel{}}; });
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    const long taken = faults() - faults_before;
    w.reset();
    return {s, taken};
}

void BM_FirstSpawnOverWarm(benchmark::State& state) {
    // Only the first run of the process is cold; the binary runs this first.
    static bool cold = true;
    double first = 0.0;
    long first_faults = 0;
    long warm_faults = 0;
    std::vector<double> warm;
    for (auto _ : state) {
        const auto cold_run = spawn_once();
        first = cold_run.seconds;
        first_faults = cold_run.faults;
        const bool was_cold = std::exchange(cold, false);
        if (!was_cold) state.counters["not_cold"] = 1;
        for (int i = 0; i < WARM_RUNS; ++i) {
            const auto run = spawn_once();
            warm.push_back(run.seconds);
            warm_faults = std::max(warm_faults, run.faults);
        }
    }
    std::sort(warm.begin(), warm.end());
    const double median = warm[warm.size() / 2];
    state.counters["first_ms"] = first * 1000.0;
    state.counters["warm_ms"] = median * 1000.0;
    state.counters["first_over_warm"] = first / median;
    // The page faults of the first spawn and the most of any warm one.
    state.counters["first_faults"] = static_cast<double>(first_faults);
    state.counters["warm_faults"] = static_cast<double>(warm_faults);
#ifdef NDEBUG
    if (first > median) {
        const std::string error = "the first spawn of the process took " + std::to_string(first / median) +
                                  " x a warm one (" + std::to_string(first * 1000.0) + " ms against " +
                                  std::to_string(median * 1000.0) + " ms; " + std::to_string(first_faults) +
                                  " page faults against at most " + std::to_string(warm_faults) + ")";
        state.SkipWithError(error.c_str());
    }
#endif
}
BENCHMARK(BM_FirstSpawnOverWarm)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace ecs_first_spawn_bench
