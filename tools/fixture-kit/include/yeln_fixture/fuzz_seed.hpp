#pragma once
// Seeds for fuzz targets whose first byte picks the reader.

#include <cstdint>
#include <string_view>
#include <vector>

namespace yeln_fixture {

inline std::vector<std::uint8_t> selector_seed(std::uint8_t selector, std::string_view body) {
    std::vector<std::uint8_t> out{selector};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace yeln_fixture
