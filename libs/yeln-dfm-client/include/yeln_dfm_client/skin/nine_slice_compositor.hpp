#pragma once
// Frames of any size from a small skin texture: a 3 × 3 grid whose corners keep
// their size (shrunk in proportion when the frame is too small for them) and
// whose edges and centre stretch, nearest-neighbour, over a transparent canvas.

#include "engine/render/image.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace yeln_dfm_client::skin::nine_slice_compositor {

struct NineSliceSpec {
    float source_x = 0;
    float source_y = 0;
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
    float center_width = 0;
    float center_height = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct SourceRect {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Top-left, top, top-right, left, centre, right, bottom-left, bottom, bottom-right.
using NineSourceRects = std::array<SourceRect, 9>;

// Integer over-blending of one pixel onto a canvas pixel (4 bytes): alpha 0
// leaves it, 255 replaces it, anything else mixes with divisions rounding down.
inline void put_over(std::uint8_t* dst, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 0) return;
    if (a == 255) {
        dst[0] = r, dst[1] = g, dst[2] = b, dst[3] = 255;
        return;
    }
    const std::uint32_t n = 255u - a;
    dst[0] = static_cast<std::uint8_t>((r * std::uint32_t{a} + dst[0] * n) / 255u);
    dst[1] = static_cast<std::uint8_t>((g * std::uint32_t{a} + dst[1] * n) / 255u);
    dst[2] = static_cast<std::uint8_t>((b * std::uint32_t{a} + dst[2] * n) / 255u);
    dst[3] = static_cast<std::uint8_t>(a + (dst[3] * n) / 255u);
}

// The composed canvas, max(width, 1) × max(height, 1) RGBA pixels.
std::vector<std::uint8_t> compose_nine_slice(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                             std::uint32_t source_height, const NineSliceSpec& slices,
                                             const std::optional<NineSourceRects>& source_rects = std::nullopt);

// The same canvas as a skin image.
engine::Image build_nine_slice_image(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                     std::uint32_t source_height, const NineSliceSpec& slices,
                                     const std::optional<NineSourceRects>& source_rects = std::nullopt);

}  // namespace yeln_dfm_client::skin::nine_slice_compositor
