#pragma once

// A typed decode and a peer reading the same text (a bare boost::json::parse,
// or simdjson's On-Demand walk) in turns within one run, so whatever else
// loads the machine slows both alike.
//   "typed/bare", "typed/ondemand": the decode's time over the peer's. Each
//     side's results are kept until both have run and dropped afterwards, so
//     this is the reading alone.
//   the same name with "+drop": each side's time with dropping its results
//     added. For the typed side that is freeing every owned string of the
//     records, which the walk, holding none, never pays.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bench_support {

namespace detail {
// One result, made in place from the call so keeping it costs no move.
template <class R>
struct Held {
    R value;
    template <class F>
    explicit Held(F& f) : value(f()) {}
};
}  // namespace detail

template <class Typed, class Bare>
void typed_over(benchmark::State& state, const char* counter, int batch, Typed typed, Bare bare) {
    using Clock = std::chrono::steady_clock;
    using TypedHeld = detail::Held<decltype(typed())>;
    using BareHeld = detail::Held<decltype(bare())>;
    std::vector<std::optional<TypedHeld>> typed_out(static_cast<std::size_t>(batch));
    std::vector<std::optional<BareHeld>> bare_out(static_cast<std::size_t>(batch));
    Clock::duration typed_time{};
    Clock::duration bare_time{};
    Clock::duration typed_drop{};
    Clock::duration bare_drop{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (auto& out : typed_out) benchmark::DoNotOptimize(out.emplace(typed));
        const auto t1 = Clock::now();
        for (auto& out : bare_out) benchmark::DoNotOptimize(out.emplace(bare));
        const auto t2 = Clock::now();
        for (auto& out : typed_out) out.reset();
        const auto t3 = Clock::now();
        for (auto& out : bare_out) out.reset();
        const auto t4 = Clock::now();
        typed_time += t1 - t0;
        bare_time += t2 - t1;
        typed_drop += t3 - t2;
        bare_drop += t4 - t3;
    }
    state.counters[counter] = static_cast<double>(typed_time.count()) / static_cast<double>(bare_time.count());
    state.counters[std::string(counter) + "+drop"] = static_cast<double>((typed_time + typed_drop).count()) /
                                                      static_cast<double>((bare_time + bare_drop).count());
}

template <class Typed, class Bare>
void typed_over_bare(benchmark::State& state, int batch, Typed typed, Bare bare) {
    typed_over(state, "typed/bare", batch, typed, bare);
}

}  // namespace bench_support
