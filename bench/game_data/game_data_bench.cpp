// Start-up costs of the game data (hashing the scene listing, opening the
// catalog) and the throughput of the payload and texture decoders.
#include <benchmark/benchmark.h>

#include <lzo/lzo1x.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <yeln_archive/archive_order.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_archive/lzo.hpp>
#include <yeln_archive/name_hash.hpp>
#include <yeln_dds/dds.hpp>
#include <yeln_fixture/archive.hpp>
#include <yeln_fixture/dds.hpp>
#include <yeln_fixture/game_dir.hpp>

namespace {

// Times the start-up work and the decoders of the game data on generated input: hashing 100,000
// paths, opening a catalog over 30 archives, and LZO and DXT decoding. Helpers build the input
// before the timed loops start. Directories and LZO samples live in function-local statics, so the
// first benchmark that needs one pays for it and later ones reuse it. The entry benchmarks share
// one catalog, in which the stored entries and the in-memory streams come from the same bytes, so
// a catalog read can be set against a bare decode.
void BM_HashStartupListing(benchmark::State& state) {
    std::vector<std::string> paths;
    paths.reserve(100'000);
    // The range 100 to 100,099 gives exactly 100,000 distinct paths, with numbers of three to six
    // digits.
    for (int n = 100; n < 100'100; ++n) paths.push_back("MAP\\" + std::to_string(n) + ".SCE");
    for (auto _ : state) {
        std::uint32_t mix = 0;
        // Folding the hashes into one value makes the result depend on each call, so a single
        // DoNotOptimize after the loop keeps the compiler from dropping the hashing.
        for (const auto& p : paths) mix ^= yeln_archive::name_hash::compute_name_hash_pair(p).hash_a;
        benchmark::DoNotOptimize(mix);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_HashStartupListing)->Unit(benchmark::kMillisecond);

// 30 archives holding 100,000 entries in all, small bodies.
const yeln_fixture::TempGameDir& catalog_dir() {
    // Built on the first call and kept until the process exits. BM_CatalogOpen calls this before
    // its loop, so writing the archives isn't part of the measured time.
    static const auto dir = [] {
        yeln_fixture::GameDirBuilder builder;
        const std::vector<std::uint8_t> body(32, 0x5A);
        int file = 0;
        for (std::size_t a = 0; a < 30; ++a) {
            yeln_fixture::ArchiveBuilder archive;
            // 10 archives of 3,334 and 20 of 3,333 make 33,340 + 66,660 = 100,000 entries, the
            // count BM_CatalogOpen insists on. Change one and the other must follow.
            const int count = a < 10 ? 3334 : 3333;
            // The file number runs on across archives instead of restarting, so no path occurs
            // twice in the directory.
            for (int i = 0; i < count; ++i, ++file) archive.add_file("DATA\\" + std::to_string(file) + ".BIN", body);
            builder.archive(yeln_archive::archive_order::ARCHIVE_ORDER[a], std::move(archive));
        }
        return std::make_unique<yeln_fixture::TempGameDir>(builder.build());
    }();
    return *dir;
}

void BM_CatalogOpen(benchmark::State& state) {
    const auto& dir = catalog_dir();
    for (auto _ : state) {
        auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "bench");
        // The count check catches a catalog that opens but lacks some entries, which would
        // otherwise look like a fast run.
        if (!catalog || catalog->records().size() != 100'000) state.SkipWithError("catalog did not open");
        benchmark::DoNotOptimize(catalog);
    }
}
BENCHMARK(BM_CatalogOpen)->Unit(benchmark::kMillisecond);

struct LzoSample {
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> packed;
};

// Runs and repeats with some noise, like mesh and scene data.
const LzoSample& lzo_sample(std::size_t size) {
    // Map nodes don't move when others are inserted, so a reference handed out for one size stays
    // valid after another size is added.
    static std::map<std::size_t, LzoSample> samples;
    auto [it, fresh] = samples.try_emplace(size);
    if (fresh) {
        LzoSample& s = it->second;
        s.original.resize(size);
        std::uint32_t seed = 12345;
        for (std::size_t i = 0; i < size; ++i) {
            // Unsigned arithmetic wraps by definition and the seed is fixed, so a given size has
            // the same content on every run.
            seed = seed * 1103515245u + 12345u;
            // Of every seven 64-byte blocks the first is noise and the other six follow a ramp
            // that repeats after 251 bytes. Byte 300 lies in block 4, so it is 300 % 251 = 49,
            // while bytes 448 to 511 form block 7 and are noise again. The noise uses the top byte
            // because the low bits of such a generator repeat after short periods.
            s.original[i] = static_cast<std::uint8_t>((i / 64) % 7 == 0 ? seed >> 24 : (i % 251));
        }
        s.packed = yeln_fixture::lzo_compress(s.original);
    }
    return it->second;
}

void BM_LzoPayload(benchmark::State& state) {
    const auto& s = lzo_sample(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto out = yeln_archive::lzo::decompress_lzo(s.packed, static_cast<std::uint32_t>(s.original.size()));
        benchmark::DoNotOptimize(out);
    }
    // Throughput is counted in unpacked bytes, as in the other LZO benchmarks, so their figures
    // compare directly whatever the packed size.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.original.size()));
}
BENCHMARK(BM_LzoPayload)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20);

// The same stream through liblzo2 directly, into a fresh buffer each time.
void BM_LzoDirect(benchmark::State& state) {
    const auto& s = lzo_sample(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Plain new[] leaves the bytes uninitialised. std::make_unique would zero them and add the
        // very cost that sets BM_LzoDirectVector apart.
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[s.original.size()]);
        // In and out parameter: the decoder reads it as the room in the buffer and overwrites it
        // with the length produced, so it has to be set again before every call.
        lzo_uint written = s.original.size();
        const int code = lzo1x_decompress_safe(s.packed.data(), s.packed.size(), out.get(), &written, nullptr);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.original.size()));
}
BENCHMARK(BM_LzoDirect)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20);

// liblzo2 directly into a zero-filled std::vector, as a plain caller would write it.
void BM_LzoDirectVector(benchmark::State& state) {
    const auto& s = lzo_sample(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Allocation and zero fill are both inside the timed loop. The fill is what this measures
        // on top of BM_LzoDirect.
        std::vector<std::uint8_t> out(s.original.size());
        lzo_uint written = out.size();
        const int code = lzo1x_decompress_safe(s.packed.data(), s.packed.size(), out.data(), &written, nullptr);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.original.size()));
}
BENCHMARK(BM_LzoDirectVector)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20);

// Whole entry reads through the catalog against liblzo2 alone decoding the
// same stream into one buffer kept across reads (the least any read can
// cost), on entries from 64 KiB to 4 MiB of each kind of data.
enum Compressibility : std::int64_t { LONG_RUNS, MESH_LIKE, FEW_SYMBOLS, NOISE, KIND_COUNT };

std::vector<std::uint8_t> entry_bytes(Compressibility kind, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    std::uint32_t seed = 2463534242u;
    for (std::size_t i = 0; i < size; ++i) {
        // A xorshift step needs a seed other than zero, since zero would stay zero for ever. It
        // runs for the kinds that ignore it too, so generation costs fall outside the timed loops
        // but the sequence is the same for each kind.
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        switch (kind) {
            // Runs of 4,096 equal bytes. The cast wraps after 256 runs, so 64 KiB holds the values
            // 0 to 15 and 4 MiB goes through all 256 values four times.
            case LONG_RUNS: out[i] = static_cast<std::uint8_t>(i / 4096); break;
            case MESH_LIKE: out[i] = static_cast<std::uint8_t>((i / 64) % 7 == 0 ? seed >> 24 : (i % 251)); break;
            // The top four bits give 0 to 15, hence the sixteen letters 'a' to 'p'.
            case FEW_SYMBOLS: out[i] = static_cast<std::uint8_t>('a' + (seed >> 28)); break;
            default: out[i] = static_cast<std::uint8_t>(seed >> 24); break;
        }
    }
    return out;
}

// Both entry_catalog and entry_args walk this list, so a size added here is stored and also
// registered as a benchmark.
constexpr std::size_t ENTRY_SIZES[] = {64 << 10, 1 << 20, 4 << 20};

// Builds the key for storing and for looking up, so both sides have to go through it. Kind 1 at
// 65,536 bytes is DATA\ENTRY_1_65536.BIN.
std::string entry_path(std::int64_t kind, std::int64_t size) {
    return "DATA\\ENTRY_" + std::to_string(kind) + "_" + std::to_string(size) + ".BIN";
}

// Members are destroyed in reverse order, so the directory outlives the catalog that was loaded
// from it. Keep dir declared first.
struct EntryCatalog {
    yeln_fixture::TempGameDir dir;
    yeln_archive::catalog::LpqCatalog catalog;
    std::map<std::string, std::vector<std::uint8_t>> packed;  // by game path
};

const EntryCatalog& entry_catalog() {
    static const auto built = [] {
        yeln_fixture::ArchiveBuilder archive;
        std::map<std::string, std::vector<std::uint8_t>> packed;
        for (std::int64_t kind = 0; kind < KIND_COUNT; ++kind) {
            for (const std::size_t size : ENTRY_SIZES) {
                const auto bytes = entry_bytes(static_cast<Compressibility>(kind), size);
                const std::string path = entry_path(kind, static_cast<std::int64_t>(size));
                archive.add_file(path, bytes, yeln_fixture::Storage::Lzo);
                // Packed separately from the same bytes and held in memory, so the bare decode
                // touches neither the catalog nor the disk.
                packed.emplace(path, yeln_fixture::lzo_compress(bytes));
            }
        }
        auto dir = yeln_fixture::GameDirBuilder().archive("config.bhl", std::move(archive)).build();
        auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "bench");
        // The function returns a reference and has no benchmark state at hand, so it has no way to
        // report a failure to its caller.
        if (!catalog) std::abort();
        return std::make_unique<EntryCatalog>(EntryCatalog{std::move(dir), std::move(*catalog), std::move(packed)});
    }();
    return *built;
}

// Registers the 4 kinds times 3 sizes as 12 runs. The order matters: the benchmarks read the kind
// from range(0) and the byte count from range(1).
void entry_args(benchmark::internal::Benchmark* b) {
    for (std::int64_t kind = 0; kind < KIND_COUNT; ++kind) {
        for (const std::size_t size : ENTRY_SIZES) b->Args({kind, static_cast<std::int64_t>(size)});
    }
    b->ArgNames({"kind", "bytes"});
}

void BM_ReadFileByPath(benchmark::State& state) {
    const auto& entries = entry_catalog();
    const std::string path = entry_path(state.range(0), state.range(1));
    for (auto _ : state) {
        // The result is local to the iteration, so releasing it counts towards the time as well.
        auto bytes = entries.catalog.read_file_by_path(path);
        if (!bytes) state.SkipWithError("entry did not read");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_ReadFileByPath)->Apply(entry_args);

void BM_LzoIntoReusedBuffer(benchmark::State& state) {
    // at() throws for an unknown key, so a path that entry_catalog didn't store can't pass as an
    // empty stream.
    const auto& packed = entry_catalog().packed.at(entry_path(state.range(0), state.range(1)));
    // Allocated and zeroed once before the loop, which leaves the decode itself as the measured
    // work.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        lzo_uint written = out.size();
        const int code = lzo1x_decompress_safe(packed.data(), packed.size(), out.data(), &written, nullptr);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_LzoIntoReusedBuffer)->Apply(entry_args);

// Both of the above in turns within one run, so a busy machine slows both
// alike: "read/raw" is the catalog read's time over the raw decode's.
void BM_ReadFileByPathOverRawLzo(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto& entries = entry_catalog();
    const std::string path = entry_path(state.range(0), state.range(1));
    const auto& packed = entries.packed.at(path);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(state.range(1)));
    Clock::duration read{};
    Clock::duration raw{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        lzo_uint written = out.size();
        const int code = lzo1x_decompress_safe(packed.data(), packed.size(), out.data(), &written, nullptr);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(out.data());
        // One reading ends the raw decode and starts the catalog read, so no time between the two
        // goes uncounted.
        const auto t1 = Clock::now();
        auto bytes = entries.catalog.read_file_by_path(path);
        benchmark::DoNotOptimize(bytes);
        // Taken while the result is still alive, so unlike in BM_ReadFileByPath its release isn't
        // counted in the read.
        const auto t2 = Clock::now();
        raw += t1 - t0;
        read += t2 - t1;
    }
    // A ratio of the two sums, in which the clock's unit cancels out. 1.2 means that reads took
    // 20% longer than bare decodes over the whole run.
    state.counters["read/raw"] = static_cast<double>(read.count()) / static_cast<double>(raw.count());
}
BENCHMARK(BM_ReadFileByPathOverRawLzo)->Apply(entry_args);

// The side must be a multiple of 4, because the division drops a partial block. A side of 1024
// gives 256 * 256 = 65,536 blocks. A code other than "DXT1" gets DXT5 blocks under a header with
// that code, so only those two codes suit it.
std::vector<std::uint8_t> dxt_texture(std::string_view code, std::uint32_t side) {
    std::vector<std::uint8_t> data;
    const std::size_t blocks = std::size_t{side / 4} * (side / 4);
    for (std::size_t b = 0; b < blocks; ++b) {
        // The multipliers spread the block number over the endpoints and indices, so neighbouring
        // blocks differ. Block 1 gives 0x9E37 for both endpoints, while block 3 gives c0 = 0xDAA6
        // just above c1 = 0xDAA5. In DXT1 the order of the endpoints selects the four-colour or
        // three-colour mode.
        const auto c0 = static_cast<std::uint16_t>(b * 2654435761u >> 16);
        const auto c1 = static_cast<std::uint16_t>(b * 40503u);
        const auto idx = static_cast<std::uint32_t>(b * 2246822519u);
        const auto block = code == "DXT1"
                               ? yeln_fixture::dxt1_block(c0, c1, idx)
                               : yeln_fixture::dxt5_block(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b >> 3),
                                                          {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0}, c0, c1, idx);
        data.insert(data.end(), block.begin(), block.end());
    }
    return yeln_fixture::dds_file(yeln_fixture::dxt_header(code, side, side), data);
}

void decode_throughput(benchmark::State& state, std::string_view code) {
    constexpr std::uint32_t side = 1024;
    const auto file = dxt_texture(code, side);
    for (auto _ : state) {
        auto image = yeln_dds::decode_dds_to_rgba(file);
        benchmark::DoNotOptimize(image);
    }
    // An image is 1024 * 1024 = 1.048576 million pixels, and kIsRate divides the total by the
    // measured time. A decode of 10 ms shows as about 105 MP/s.
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * side * side / 1e6,
                                                benchmark::Counter::kIsRate);
}
void BM_Dxt1Decode(benchmark::State& state) { decode_throughput(state, "DXT1"); }
void BM_Dxt5Decode(benchmark::State& state) { decode_throughput(state, "DXT5"); }
BENCHMARK(BM_Dxt1Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt5Decode)->Unit(benchmark::kMillisecond);

}  // namespace
