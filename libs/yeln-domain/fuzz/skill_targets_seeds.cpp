/*
 * Supplies starting target lists for fuzzing, with empty items, names repeated in different case,
 * padding and an invalid UTF-8 byte.
 */
#include <cstdint>
#include <string_view>
#include <vector>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const std::string_view texts[] = {"Enemy;  ally  ;wizard;;", "SELF;self;NeuterCorpse", "   ", ";;;\xC2\xA0;\xFF"};
    std::vector<std::vector<std::uint8_t>> seeds;
    for (auto t : texts) seeds.emplace_back(t.begin(), t.end());
    return seeds;
}
