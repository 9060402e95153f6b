#pragma once
// The scripted input's screenshots: width and height as little-endian u32,
// then RGBA8 rows from the top.

#include <algorithm>
#include <array>
#include <cstdlib>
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

// Pixels of the rectangle (clipped to both shots) whose colours differ by
// more than `threshold` (the sum over red, green and blue).
inline std::size_t changed_pixels(const Shot& a, const Shot& b, int left, int top, int width, int height,
                                  int threshold = 60) {
    std::size_t n = 0;
    const int right = std::min({left + width, int(a.width), int(b.width)});
    const int bottom = std::min({top + height, int(a.height), int(b.height)});
    for (int y = std::max(top, 0); y < bottom; ++y)
        for (int x = std::max(left, 0); x < right; ++x) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > threshold;
        }
    return n;
}

// The mean of red, green and blue over the rectangle (clipped to the shot).
inline double mean_brightness(const Shot& s, int left, int top, int width, int height) {
    double sum = 0.0;
    std::size_t n = 0;
    for (int y = std::max(top, 0); y < std::min(top + height, int(s.height)); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, int(s.width)); ++x, ++n) {
            const Rgb p = s.at(x, y);
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    return n ? sum / double(n) : 0.0;
}

// Pixels of the rectangle (clipped to the shot) whose colour differs from
// `background` by more than `threshold` (the sum over red, green and blue).
inline std::size_t pixels_unlike(const Shot& s, int left, int top, int width, int height, Rgb background,
                                 int threshold = 60) {
    std::size_t n = 0;
    for (int y = std::max(top, 0); y < std::min(top + height, int(s.height)); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, int(s.width)); ++x) {
            const Rgb p = s.at(x, y);
            n += std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) >
                 threshold;
        }
    return n;
}

}  // namespace screens_fixture
