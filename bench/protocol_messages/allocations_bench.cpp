// Heap allocations per decoded frame, counted by a replaced operator new:
// the typed decode of each kind of hot-path frame and of a chat line, and a
// plain document parse of the same text. A binary of its own, so counting
// costs the throughput benchmarks nothing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/json/document.hpp"
#include "hot_path_frames.hpp"
#include "yeln_protocol/server_message.hpp"

namespace {
thread_local std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// Kept out of line: once inlined, the compiler pairs the free with the
// built-in meaning of operator new and warns of a mismatch.
[[gnu::noinline]] static void release(void* p) noexcept { std::free(p); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

using namespace message_fixtures;

// A chat line as players write them: its id, time and text are too long
// for a string's inline buffer, so the message itself needs three.
std::string chat_frame() {
    const Obj message = {{"channelKey", q("world")}, {"characterId", q("0123abcd-45ef-6789-abcd-ef0123456789")},
                         {"createdAt", q("2026-12-18T19:00:00Z")}, {"from", q("Ayla")}, {"sceneId", "100"},
                         {"text", q("hello there, anyone selling potions?")}};
    return frame("chat", {{"message", message.text()}});
}

// hot_path_frames() holds each kind once among its first six frames.
std::string frame_of_kind(std::int64_t kind) {
    return kind < 6 ? hot_path::hot_path_frames()[static_cast<std::size_t>(kind)] : chat_frame();
}

void frame_args(benchmark::internal::Benchmark* b) {
    // snapshot, mob movement, player movement, skill hit, mob hit, vitals, chat
    for (std::int64_t kind = 0; kind <= 6; ++kind) b->Arg(kind);
    b->ArgName("frame");
}

template <class Decode>
void count_allocations(benchmark::State& state, Decode decode) {
    const std::string text = frame_of_kind(state.range(0));
    if (!decode(text)) state.SkipWithError("frame does not decode");
    std::size_t counted = 0;
    for (auto _ : state) {
        const std::size_t before = allocations;
        auto decoded = decode(text);
        counted += allocations - before;
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["allocs"] = static_cast<double>(counted) / static_cast<double>(state.iterations());
    state.counters["frame_bytes"] = static_cast<double>(text.size());
}

void BM_AllocationsPerTypedDecode(benchmark::State& state) {
    count_allocations(state, [](const std::string& text) {
        return yeln_protocol::server_to_client::decode_server_message(text);
    });
}
BENCHMARK(BM_AllocationsPerTypedDecode)->Apply(frame_args);

void BM_AllocationsPerDocumentParse(benchmark::State& state) {
    count_allocations(state, [](const std::string& text) { return engine::json::Document::parse(text); });
}
BENCHMARK(BM_AllocationsPerDocumentParse)->Apply(frame_args);

}  // namespace
