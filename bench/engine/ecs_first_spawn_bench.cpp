// The first spawn of a process against warm ones: 100,000 entities with two
// components into a fresh world, first while the process has never grown a
// storage, then again with the ECS and the allocator warmed up. Only a
// process's first spawn is cold, so the benchmark starts fresh copies of its
// own binary and takes one first spawn from each (and one from itself). The
// entities come in one spawn_batch call, which sizes the new storages for
// the whole batch at once and hands the entities back in a block of its own,
// fresh on every spawn like the storages' blocks.
//
// Bound on an optimised build: over the processes, the median first spawn
// takes at most as long as the median warm spawn on memory as new to the
// process ("first_over_warm", each process against its own warm spawns). The
// warm runs keep their worlds, so each of them is given pages the process has
// not used either. A spawn into pages that an earlier world just gave back
// ("first_over_reused") is reported beside it and bound by nothing: those
// pages are still in the processor's cache, so it measures the machine's
// cache, not what the first spawn costs the ECS.

#include "bench_components.hpp"
#include "engine/ecs/ecs.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

extern char** environ;

namespace ecs_first_spawn_bench {

using ecs_bench::Pos;
using ecs_bench::Vel;
using Clock = std::chrono::steady_clock;

constexpr int ENTITIES = 100000;
constexpr int WARM_RUNS = 9;
// Fresh processes besides this one, each giving one first spawn.
constexpr int CHILDREN = 8;
// Set in a child: where it writes what it measured.
constexpr const char* CHILD_OUT = "YELN_FIRST_SPAWN_OUT";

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

// One process's spawns: its first, and the medians of its warm ones.
struct Process {
    double first = 0.0;
    double warm = 0.0;
    double reused = 0.0;
    long first_faults = 0;
    long warm_faults = 0;
};

Process measure_this_process() {
    Process p;
    const auto cold = spawn_once();
    p.first = cold.seconds;
    p.first_faults = cold.faults;
    std::vector<double> warm;
    std::vector<std::unique_ptr<engine::World>> kept;
    for (int i = 0; i < WARM_RUNS; ++i) {
        const auto run = spawn_once(&kept);
        warm.push_back(run.seconds);
        p.warm_faults = std::max(p.warm_faults, run.faults);
    }
    kept.clear();
    std::vector<double> reused;
    for (int i = 0; i < WARM_RUNS; ++i) reused.push_back(spawn_once().seconds);
    p.warm = median(warm);
    p.reused = median(reused);
    return p;
}

// Runs this binary again as a child that measures its own first spawn.
std::optional<Process> measure_child(const std::string& out) {
    std::string filter = "--benchmark_filter=BM_FirstSpawnOverWarm";
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filter.data(), nullptr};
    const std::string setting = std::string(CHILD_OUT) + "=";
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with(setting)) env_text.emplace_back(*e);
    env_text.push_back(setting + out);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::ifstream in(out);
    Process p;
    if (!(in >> p.first >> p.warm >> p.reused >> p.first_faults >> p.warm_faults)) return std::nullopt;
    return p;
}

void BM_FirstSpawnOverWarm(benchmark::State& state) {
    // Only the first run of the process is cold; the binary runs this first.
    static bool cold = true;
    if (!std::exchange(cold, false)) {
        state.SkipWithError("not the first spawn of the process");
        return;
    }
    std::vector<Process> runs;
    for (auto _ : state) runs.push_back(measure_this_process());
    if (const char* out = std::getenv(CHILD_OUT)) {
        std::ofstream(out) << runs[0].first << ' ' << runs[0].warm << ' ' << runs[0].reused << ' '
                           << runs[0].first_faults << ' ' << runs[0].warm_faults << '\n';
        return;
    }
    // A file of our own for the children's figures.
    std::string out = (std::filesystem::temp_directory_path() / "yeln-first-spawn-XXXXXX").string();
    const int fd = mkstemp(out.data());
    if (fd < 0) {
        state.SkipWithError("no temporary file for the child processes");
        return;
    }
    close(fd);
    for (int i = 0; i < CHILDREN; ++i) {
        auto child = measure_child(out);
        if (!child) {
            std::filesystem::remove(out);
            state.SkipWithError("a child process did not measure its first spawn");
            return;
        }
        runs.push_back(*child);
    }
    std::filesystem::remove(out);
    std::vector<double> first, warm, over_warm, over_reused;
    long first_faults = 0;
    long warm_faults = 0;
    for (const auto& r : runs) {
        first.push_back(r.first);
        warm.push_back(r.warm);
        over_warm.push_back(r.first / r.warm);
        over_reused.push_back(r.first / r.reused);
        first_faults = std::max(first_faults, r.first_faults);
        warm_faults = std::max(warm_faults, r.warm_faults);
    }
    const double ratio = median(over_warm);
    state.counters["processes"] = static_cast<double>(runs.size());
    state.counters["first_ms"] = median(first) * 1000.0;
    state.counters["warm_ms"] = median(warm) * 1000.0;
    state.counters["first_over_warm"] = ratio;
    state.counters["first_over_reused"] = median(over_reused);
    // The most page faults of any first spawn and of any warm one.
    state.counters["first_faults"] = static_cast<double>(first_faults);
    state.counters["warm_faults"] = static_cast<double>(warm_faults);
#ifdef NDEBUG
    if (ratio > 1.0) {
        const std::string error = "over " + std::to_string(runs.size()) + " processes the first spawn took " +
                                  std::to_string(ratio) + " x a warm one (" + std::to_string(median(first) * 1000.0) +
                                  " ms against " + std::to_string(median(warm) * 1000.0) + " ms; at most " +
                                  std::to_string(first_faults) + " page faults against at most " +
                                  std::to_string(warm_faults) + ")";
        state.SkipWithError(error.c_str());
    }
#endif
}
BENCHMARK(BM_FirstSpawnOverWarm)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace ecs_first_spawn_bench
