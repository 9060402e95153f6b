// World-session frames per second: the hot-path mix of snapshots, movement
// and combat, decoded through the server envelope, beside a bare parse of the
// same frames into a generic JSON tree and simdjson's On-Demand walk of them.

#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../protocol/ondemand_walk.hpp"
#include "../protocol/typed_over_bare.hpp"
#include "hot_path_frames.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/server_message.hpp"

namespace {

using hot_path::hot_path_frames;

void set_counters(benchmark::State& state, const std::vector<std::string>& frames) {
    std::size_t bytes = 0;
    for (const auto& f : frames) bytes += f.size();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_DecodeServerFrames(benchmark::State& state) {
    const auto frames = hot_path_frames();
    for (auto _ : state) {
        for (const auto& f : frames) {
            auto message = yeln_protocol::server_to_client::decode_server_message(f);
            if (!message) state.SkipWithError(message.error().message().c_str());
            benchmark::DoNotOptimize(message);
        }
    }
    set_counters(state, frames);
}
BENCHMARK(BM_DecodeServerFrames);

void BM_BareJsonParse(benchmark::State& state) {
    const auto frames = hot_path_frames();
    for (auto _ : state) {
        for (const auto& f : frames) {
            auto value = boost::json::parse(f);
            benchmark::DoNotOptimize(value);
        }
    }
    set_counters(state, frames);
}
BENCHMARK(BM_BareJsonParse);

// Each frame, decoded or parsed, made in place in one array and handed back,
// so the harness times reading the frames apart from dropping what they gave.
template <std::size_t... I>
auto decode_each(const std::vector<std::string>& frames, std::index_sequence<I...>) {
    return std::array{yeln_protocol::server_to_client::decode_server_message(frames[I])...};
}
template <std::size_t... I>
auto parse_each(const std::vector<std::string>& frames, std::index_sequence<I...>) {
    return std::array{boost::json::parse(frames[I])...};
}

// How many frames the hot-path mix holds.
constexpr std::size_t MIX_FRAMES = 20;

// The frame of one kind (0 to 5), or the whole mix (6).
std::vector<std::string> chosen_frames(std::int64_t kind) {
    auto frames = hot_path_frames();
    if (kind < 6) return {frames[static_cast<std::size_t>(kind)]};
    return frames;
}

// Runs `run` with the frame count as a constant: one kind alone, or the mix.
template <class Run>
void by_frame_count(benchmark::State& state, const std::vector<std::string>& chosen, Run run) {
    if (chosen.size() == 1)
        run(std::make_index_sequence<1>{});
    else if (chosen.size() == MIX_FRAMES)
        run(std::make_index_sequence<MIX_FRAMES>{});
    else
        state.SkipWithError("the hot-path mix changed size");
}

// Each frame kind alone, and the whole mix, decoded and bare-parsed in turns.
void BM_DecodeServerFramesOverBare(benchmark::State& state) {
    const auto chosen = chosen_frames(state.range(0));
    by_frame_count(state, chosen, [&](auto each) {
        bench_support::typed_over_bare(
            state, 8, [&] { return decode_each(chosen, each); }, [&] { return parse_each(chosen, each); });
    });
}
// snapshot, mob movement, player movement, skill hit, mob hit, vitals, the mix
BENCHMARK(BM_DecodeServerFramesOverBare)->DenseRange(0, 6)->ArgName("frame");

void BM_DecodeServerFramesOverOnDemand(benchmark::State& state) {
    const auto chosen = chosen_frames(state.range(0));
    std::vector<std::unique_ptr<bench_support::OnDemandWalk>> walks;
    for (const auto& f : chosen) walks.push_back(std::make_unique<bench_support::OnDemandWalk>(f));
    by_frame_count(state, chosen, [&](auto each) {
        bench_support::typed_over(
            state, "typed/ondemand", 8, [&] { return decode_each(chosen, each); },
            [&] {
                std::size_t sum = 0;
                for (auto& w : walks) sum += (*w)();
                return sum;
            });
    });
}
// as above
BENCHMARK(BM_DecodeServerFramesOverOnDemand)->DenseRange(0, 6)->ArgName("frame");

void BM_EncodePosition(benchmark::State& state) {
    using namespace yeln_protocol::client_to_server;
    const ClientToServer message{Position{{12.75f, 0.5f, -40.125f}, 100, "MAP\\100.SCE", 90.0f}};
    std::string out;
    for (auto _ : state) {
        encode_client_message(message, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_EncodePosition);

}  // namespace
