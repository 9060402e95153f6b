// The first spawn of a process against warm ones: 100,000 entities with two
// components into a fresh world, first while the process has never grown a
// storage, then again with the ECS and the allocator warmed up. A binary of
// its own, so the first spawn really is the process's first. The entities
// come in one spawn_batch call, which sizes the new storages for the whole
// batch at once and hands the entities back in a block of its own, fresh on
// every spawn like the storages' blocks.
//
// Bound on an optimised build: the first spawn takes at most as long as the
// median warm spawn on memory as new to the process ("first_over_warm"): the
// warm runs keep their worlds, so each of them is given pages the process has
// not used either. A spawn into pages that an earlier world just gave back
// ("first_over_reused") is reported beside it and bound by nothing: those
// pages are still in the processor's cache, so it measures the machine's
// cache, not what the first spawn costs the ECS.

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

// Spawns into a fresh world; the world goes into `keep` when given one, and
// is dropped at once otherwise.
Spawned spawn_once(std::vector<std::unique_ptr<engine::World>>* keep = nullptr) {
    auto w = std::make_unique<engine::World>();
    const long faults_before = faults();
    const auto start = Clock::now();
    w->spawn_batch(ENTITIES, [](std::size_t) { return std::tuple{Pos{}, Vel{}}; });
    benchmark::ClobberMemory();
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    const long taken = faults() - faults_before;
    if (keep)
        keep->push_back(std::move(w));
    else
        w.reset();
    return {s, taken};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_FirstSpawnOverWarm(benchmark::State& state) {
    // Only the first run of the process is cold; the binary runs this first.
    static bool cold = true;
    double first = 0.0;
    long first_faults = 0;
    long warm_faults = 0;
    std::vector<double> warm;
    std::vector<double> reused;
    for (auto _ : state) {
        const auto cold_run = spawn_once();
        first = cold_run.seconds;
        first_faults = cold_run.faults;
        const bool was_cold = std::exchange(cold, false);
        if (!was_cold) state.counters["not_cold"] = 1;
        std::vector<std::unique_ptr<engine::World>> kept;
        for (int i = 0; i < WARM_RUNS; ++i) {
            const auto run = spawn_once(&kept);
            warm.push_back(run.seconds);
            warm_faults = std::max(warm_faults, run.faults);
        }
        kept.clear();
        for (int i = 0; i < WARM_RUNS; ++i) reused.push_back(spawn_once().seconds);
    }
    const double warm_median = median(warm);
    const double reused_median = median(reused);
    state.counters["first_ms"] = first * 1000.0;
    state.counters["warm_ms"] = warm_median * 1000.0;
    state.counters["reused_ms"] = reused_median * 1000.0;
    state.counters["first_over_warm"] = first / warm_median;
    state.counters["first_over_reused"] = first / reused_median;
    // The page faults of the first spawn and the most of any warm one.
    state.counters["first_faults"] = static_cast<double>(first_faults);
    state.counters["warm_faults"] = static_cast<double>(warm_faults);
#ifdef NDEBUG
    if (first > warm_median) {
        const std::string error = "the first spawn of the process took " + std::to_string(first / warm_median) +
                                  " x a warm one (" + std::to_string(first * 1000.0) + " ms against " +
                                  std::to_string(warm_median * 1000.0) + " ms; " + std::to_string(first_faults) +
                                  " page faults against at most " + std::to_string(warm_faults) + ")";
        state.SkipWithError(error.c_str());
    }
#endif
}
BENCHMARK(BM_FirstSpawnOverWarm)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace ecs_first_spawn_bench
