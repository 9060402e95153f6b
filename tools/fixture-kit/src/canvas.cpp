/*
 * Paints flat shapes into a row-major buffer of four bytes per pixel and hands the result over as
 * a DDS image. The rectangle painters end in fill, which clips to the canvas and writes through
 * pixel. Colours replace what was there, alpha included, so the order of calls decides what stays
 * visible. The painters return the canvas itself so that calls can be chained.
 */
#include "yeln_fixture/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "yeln_fixture/sce.hpp"

namespace yeln_fixture {

RgbaCanvas::RgbaCanvas(std::uint32_t width, std::uint32_t height, Rgba background)
    : width_(width), height_(height), pixels_(std::size_t{width} * height * 4) {
    for (std::size_t i = 0; i < pixels_.size(); i += 4)
        std::copy(background.begin(), background.end(), pixels_.begin() + i);
}

RgbaCanvas& RgbaCanvas::pixel(std::int32_t x, std::int32_t y, Rgba colour) {
    // Widening the unsigned sizes to 64 bits keeps these comparisons signed and exact. A point
    // outside is dropped without an error.
    if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(width_) || y >= static_cast<std::int64_t>(height_))
        return *this;
    const std::size_t at = (std::size_t(y) * width_ + std::size_t(x)) * 4;
    std::copy(colour.begin(), colour.end(), pixels_.begin() + static_cast<std::ptrdiff_t>(at));
    return *this;
}

RgbaCanvas& RgbaCanvas::fill(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             Rgba colour) {
    // Edges are worked out in 64 bits so that x + width cannot overflow. With x = -2 and width 5,
    // columns 0 to 2 are painted, and a zero or negative size leaves the loops empty.
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + width, width_);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + height, height_);
    for (std::int64_t row = y0; row < y1; ++row)
        for (std::int64_t col = x0; col < x1; ++col)
            pixel(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row), colour);
    return *this;
}

RgbaCanvas& RgbaCanvas::frame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              std::int32_t thickness, Rgba colour) {
    fill(x, y, width, thickness, colour);
    fill(x, y + height - thickness, width, thickness, colour);
    fill(x, y, thickness, height, colour);
    return fill(x + width - thickness, y, thickness, height, colour);
}

RgbaCanvas& RgbaCanvas::gradient(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                 Rgba top, Rgba bottom) {
    for (std::int32_t row = 0; row < height; ++row) {
        // Dividing by height - 1 makes the last row exactly the bottom colour. A single row takes
        // the top colour, which also avoids dividing by zero.
        const float t = height > 1 ? static_cast<float>(row) / static_cast<float>(height - 1) : 0.0f;
        Rgba c{};
        for (std::size_t k = 0; k < 4; ++k)
            c[k] =
                static_cast<std::uint8_t>(std::lround(top[k] + (static_cast<float>(bottom[k]) - top[k]) * t));
        fill(x, y + row, width, 1, c);
    }
    return *this;
}

std::vector<std::uint8_t> RgbaCanvas::dds() const {
    return rgba_dds(width_, height_, pixels_);
}

Rgba shade(Rgba colour, float factor) {
    Rgba out = colour;
    // Alpha keeps its value. A channel of 200 with factor 1.5 gives 300 and is held at 255.
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = static_cast<std::uint8_t>(std::clamp(std::lround(colour[k] * factor), 0l, 255l));
    return out;
}

}  // namespace yeln_fixture
