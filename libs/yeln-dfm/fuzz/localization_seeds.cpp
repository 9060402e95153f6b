/*
 * Supplies starting JSON texts for fuzzing the localization table, from well-formed ones to ones
 * with odd keys and value types.
 */
#include <cstdint>
#include <string_view>
#include <vector>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // 4294967295 is the largest index that fits the bundle's 32-bit keys.
    const std::string_view texts[] = {
        R"({"uigeneral": {"1": "other", "2": "new"}, "skill": {"4294967295": "x"}})",
        R"({"uigeneral": {"-1": "x", "1e3": "y"}})",
        R"({"a": {"1": 5}, "b": []})",
        "{\"\xC3\xA9\": {\"7\": \"\\u00e9\"}}",
    };
    std::vector<std::vector<std::uint8_t>> seeds;
    for (auto t : texts) seeds.emplace_back(t.begin(), t.end());
    return seeds;
}
