#pragma once
// Shore definition files (SHORE\{stem}.SH): strips of (a, b) points in SCE units
// and the name of their texture.
//
//   auto sh = shore_file({{{0, 0}, {5, 0}, {5, 5}}}, "coast01");

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {

using ShorePoints = std::vector<std::array<float, 2>>;

// The declared count defaults to every point written; the name length to the name's size.
inline std::vector<std::uint8_t> shore_file(const std::vector<ShorePoints>& strips, std::string_view texture,
                                            std::optional<std::uint32_t> declared = std::nullopt,
                                            std::optional<std::uint32_t> name_length = std::nullopt) {
    std::uint32_t total = 0;
    for (const auto& s : strips) total += static_cast<std::uint32_t>(s.size());
    ByteWriter w;
    w.u32(declared.value_or(total)).u32(static_cast<std::uint32_t>(strips.size()));
    for (const auto& s : strips) {
        w.u32(static_cast<std::uint32_t>(s.size()));
        for (const auto& p : s) w.f32(p[0]).f32(p[1]);
    }
    w.u32(name_length.value_or(static_cast<std::uint32_t>(texture.size()))).text(texture);
    return w.take();
}

}  // namespace yeln_fixture
