// Writing the synthetic sample game directory, which the run command and the
// end-to-end tests do before every start: it must stay within 2 s in an
// optimised build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "yeln_sample/sample_game_dir.hpp"

namespace {

constexpr double BUDGET_SECONDS = 2.0;

void BM_WriteSampleGameDir(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("yeln-sample-bench-" + std::to_string(::getpid()));
    double slowest = 0.0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto written = yeln_sample::write_sample_game_dir(dir);
        slowest = std::max(slowest,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!written) {
            state.SkipWithError(written.error().c_str());
            break;
        }
        bytes = written->bytes;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["slowest_s"] = slowest;
#ifdef NDEBUG
    if (slowest > BUDGET_SECONDS) state.SkipWithError("writing the sample game directory took more than 2 s");
#endif
}
BENCHMARK(BM_WriteSampleGameDir)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
