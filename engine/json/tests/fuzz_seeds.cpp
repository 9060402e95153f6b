/*
 * Supplies the fuzzer's starting texts: escapes with a surrogate pair, nested and empty
 * containers, a repeated key, numbers at and beyond the 64-bit and double limits, and 130 nested
 * arrays, past the depth limit.
 */
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const std::vector<std::string> texts = {
        R"({"x":1,"y":-2.5e3,"z":[true,false,null],"s":"a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"})",
        R"([[[[{"k":{"k":[1,2,3]}}]]]])",
        R"({"a":1,"a":2,"b":{}})",
        "  [18446744073709551615, -9223372036854775808, 1e400, 0.1]  ",
        std::string(130, '[') + std::string(130, ']'),
    };
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& t : texts) out.emplace_back(t.begin(), t.end());
    return out;
}
