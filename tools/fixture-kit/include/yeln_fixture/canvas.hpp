#pragma once
// An RGBA picture drawn in code (filled rectangles, frames, vertical
// gradients), written out as an uncompressed DDS: the stand-in skin sheets,
// body textures and pictures of the synthetic game data.
//
//   RgbaCanvas c(32, 72);
//   c.fill(0, 0, 32, 24, {120, 90, 40, 255}).frame(0, 0, 32, 24, 1, {230, 200, 120, 255});
//   auto dds = c.dds();

#include <array>
#include <cstdint>
#include <vector>

namespace yeln_fixture {

using Rgba = std::array<std::uint8_t, 4>;

class RgbaCanvas {
  public:
    RgbaCanvas(std::uint32_t width, std::uint32_t height, Rgba background = {0, 0, 0, 0});

    // Rectangles are clipped to the canvas.
    RgbaCanvas& fill(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, Rgba colour);
    // A border `thickness` pixels wide just inside the rectangle.
    RgbaCanvas& frame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      std::int32_t thickness, Rgba colour);
    // Top row `top`, bottom row `bottom`, linear in between.
    RgbaCanvas& gradient(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, Rgba top,
                         Rgba bottom);
    RgbaCanvas& pixel(std::int32_t x, std::int32_t y, Rgba colour);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return pixels_; }
    std::vector<std::uint8_t> dds() const;

  private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t> pixels_;
};

// `colour` scaled by `factor` (alpha kept), each channel clamped to 255.
Rgba shade(Rgba colour, float factor);

}  // namespace yeln_fixture
