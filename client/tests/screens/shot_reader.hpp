#pragma once
// The scripted input's screenshots: width and height as little-endian u32,
// then RGBA8 rows from the top.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/core/atomic_file.hpp"

namespace screens_fixture {

using Rgb = std::array<int, 3>;

struct Shot {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    Rgb at(int x, int y) const {
        const std::size_t i = (std::size_t(y) * width + std::size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

inline std::optional<Shot> read_shot(const std::filesystem::path& path) {
    const auto bytes = engine::read_file(path);
    if (!bytes || bytes->size() < 8) return std::nullopt;
    Shot shot;
    for (int i = 0; i < 4; ++i) {
        shot.width |= std::uint32_t(std::uint8_t((*bytes)[i])) << (8 * i);
        shot.height |= std::uint32_t(std::uint8_t((*bytes)[4 + i])) << (8 * i);
    }
    if (bytes->size() != 8 + std::size_t{shot.width} * shot.height * 4) return std::nullopt;
    shot.rgba.assign(bytes->begin() + 8, bytes->end());
    return shot;
}

}  // namespace screens_fixture
