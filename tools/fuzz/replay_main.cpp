// Replays a fuzz target's seed corpus deterministically: every seed as it is,
// every prefix of it (truncation), and a fixed set of bit flips. Linked into a
// CTest entry so the plain build exercises each reader of outside bytes.
//
//   <name>_replay                  replay (the test)
//   <name>_replay --write-corpus D write the seeds into D for libFuzzer
//   <name>_replay FILE...          run the target on the given files

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds();

namespace {
void run(const std::vector<std::uint8_t>& bytes) {
    // A copy of exactly the right size, so ASan catches any read past the end.
    std::vector<std::uint8_t> copy(bytes);
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}
}  // namespace

int main(int argc, char** argv) {
    const auto seeds = yeln_fuzz_seeds();
    if (argc == 3 && std::string(argv[1]) == "--write-corpus") {
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            std::ofstream out(std::string(argv[2]) + "/seed-" + std::to_string(i), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
        }
        return 0;
    }
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            run(bytes);
        }
        return 0;
    }
    std::size_t runs = 0;
    run({});
    for (const auto& seed : seeds) {
        run(seed);
        // Every prefix for small seeds, a spread of prefixes for large ones.
        const std::size_t step = seed.size() <= 512 ? 1 : seed.size() / 256;
        for (std::size_t n = 0; n < seed.size(); n += step) {
            run(std::vector<std::uint8_t>(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(n)));
            ++runs;
        }
        // Deterministic bit flips and byte stamps (0x00, 0xFF, 0x7F) across the seed.
        std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(seed.size());
        for (int k = 0; k < 256 && !seed.empty(); ++k) {
            state = state * 1664525u + 1013904223u;
            auto mutated = seed;
            const std::size_t at = state % mutated.size();
            switch (k % 4) {
                case 0: mutated[at] ^= static_cast<std::uint8_t>(1u << ((state >> 8) % 8)); break;
                case 1: mutated[at] = 0xFF; break;
                case 2: mutated[at] = 0x00; break;
                default: mutated[at] = 0x7F; break;
            }
            run(mutated);
            ++runs;
        }
    }
    std::printf("replayed %zu seeds and %zu variants\n", seeds.size(), runs);
    return 0;
}
