// One medium synthetic tree decoded through the serialised bridge and turned
// into its four render-ready parts: trees per second.

#include <benchmark/benchmark.h>

#include <engine/log/log.hpp>

#include "tree_fixtures.hpp"
#include "yeln_durizirir/ffi.hpp"
#include "yeln_durizirir/sdk_mesh.hpp"

namespace {

void BM_DecodeAndConvertMediumTree(benchmark::State& state) {
    // Drops messages below warning level, so that logging does not become part of the measured
    // time.
    engine::log::set_filter(engine::log::Filter(engine::log::Level::Warn));
    const auto bytes = tree_fixtures::medium_tree_file();
    std::size_t vertices = 0;
    for (auto _ : state) {
        // The result holds either the tree or an error text, so it is tested before being
        // dereferenced.
        auto tree = yeln_durizirir::ffi::decode_spt(bytes, "medium");
        if (!tree) {
            state.SkipWithError(tree.error().c_str());
            return;
        }
        // The four conversions read the same decoded tree, and their cost is timed together with
        // the decode.
        const auto branches = yeln_durizirir::sdk_mesh::runtime_branches(*tree);
        const auto fronds = yeln_durizirir::sdk_mesh::runtime_fronds(*tree);
        const auto leaves = yeln_durizirir::sdk_mesh::runtime_leaves(*tree);
        const auto cards = yeln_durizirir::sdk_mesh::runtime_card_leaves(*tree);
        // Using the size of each part keeps the conversions from being optimised away. The sum is
        // replaced on each pass, so the counter is for one tree.
        vertices = branches.positions.size() + fronds.positions.size() + leaves.positions.size() +
                   cards.positions.size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["trees_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_DecodeAndConvertMediumTree)->Unit(benchmark::kMillisecond);

}  // namespace
