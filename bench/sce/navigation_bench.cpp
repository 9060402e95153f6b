// A* on a full-size 4096 × 4096 walkability grid with the scene navigation's
// budget of 50,000 expansions, snap radius 16 and smoothing on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <yeln_sce/navigation_block_grid.hpp>

namespace {

using yeln_sce::navigation_block_grid::NavigationBlockGrid;
using yeln_sce::navigation_block_grid::PathSearchOptions;

constexpr std::uint32_t kSide = 4096;

// Scattered 3 × 3 rocks on a pseudo-random lattice: paths exist and bend.
// Equal-f ties pop the lower cost first, so long off-axis searches spend
// the whole budget on the plateau of equally good cells.
const NavigationBlockGrid& rocky_grid() {
    static const NavigationBlockGrid grid = [] {
        NavigationBlockGrid g;
        g.size = kSide;
        g.cells.assign(std::size_t{kSide} * kSide, 0);
        std::uint32_t state = 12345;
        for (std::uint32_t y = 8; y + 8 < kSide; y += 9) {
            for (std::uint32_t x = 8; x + 8 < kSide; x += 9) {
                state = state * 1664525u + 1013904223u;
                if ((state >> 28) > 9) continue;
                for (std::uint32_t dy = 0; dy < 3; ++dy)
                    for (std::uint32_t dx = 0; dx < 3; ++dx) g.cells[(y + dy) * kSide + x + dx] = 1;
            }
        }
        return g;
    }();
    return grid;
}

// Walls every 32 columns with a gap at alternating ends: the search spends
// its whole budget and gives up.
const NavigationBlockGrid& maze_grid() {
    static const NavigationBlockGrid grid = [] {
        NavigationBlockGrid g;
        g.size = kSide;
        g.cells.assign(std::size_t{kSide} * kSide, 0);
        for (std::uint32_t x = 32, k = 0; x < kSide; x += 32, ++k)
            for (std::uint32_t y = 0; y < kSide; ++y)
                if (k % 2 == 0 ? y + 4 < kSide : y >= 4) g.cells[y * kSide + x] = 1;
        return g;
    }();
    return grid;
}

void BM_FindPathRocky(benchmark::State& state) {
    const auto& grid = rocky_grid();
    const auto span = static_cast<std::int32_t>(state.range(0));
    std::size_t cells = 0;
    for (auto _ : state) {
        auto path = grid.find_path_cells(100, 100, 100 + span, 100 + span / 8, PathSearchOptions{50000, 16, true});
        cells += path ? path->size() : 0;
        benchmark::DoNotOptimize(path);
    }
    state.counters["found_cells"] = static_cast<double>(cells) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindPathRocky)->Arg(100)->Arg(400)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_FindPathBudgetExhausted(benchmark::State& state) {
    const auto& grid = maze_grid();
    for (auto _ : state) {
        auto path = grid.find_path_cells(10, 2000, 4090, 2000, PathSearchOptions{50000, 16, true});
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_FindPathBudgetExhausted)->Unit(benchmark::kMillisecond);

}  // namespace
