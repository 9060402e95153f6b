#pragma once

// A typed decode and a peer reading the same text (a bare boost::json::parse,
// or simdjson's On-Demand walk) in turns within one run, so whatever else
// loads the machine slows both alike: the counter is the typed decode's time
// over the peer's ("typed/bare", "typed/ondemand").

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_support {

template <class Typed, class Bare>
void typed_over(benchmark::State& state, const char* counter, int batch, Typed typed, Bare bare) {
    using Clock = std::chrono::steady_clock;
    Clock::duration typed_time{};
    Clock::duration bare_time{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(typed());
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(bare());
        const auto t2 = Clock::now();
        typed_time += t1 - t0;
        bare_time += t2 - t1;
    }
    state.counters[counter] = static_cast<double>(typed_time.count()) / static_cast<double>(bare_time.count());
}

template <class Typed, class Bare>
void typed_over_bare(benchmark::State& state, int batch, Typed typed, Bare bare) {
    typed_over(state, "typed/bare", batch, typed, bare);
}

}  // namespace bench_support
