#pragma once
// A seed of a fuzz target whose first byte picks the reader.

#include <cstdint>
#include <string_view>
#include <vector>

inline std::vector<std::uint8_t> seed(std::uint8_t reader, std::string_view text) {
    std::vector<std::uint8_t> out{reader};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}
