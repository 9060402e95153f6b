/*
 * Stretches a bordered image to a requested size by cutting it into nine pieces and scaling each
 * one into its own cell of an RGBA canvas. compose_nine_slice takes the source pieces from a table
 * or cuts them from the border sizes, shrinks the borders until they fit, and hands each piece to
 * draw_piece. Pieces are numbered row by row, so k % 3 is the column and k / 3 the row, in source
 * and target alike. build_nine_slice_image wraps the finished pixels as an engine image.
 */
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"

#include "yeln_dfm_client/skin/atlas_cache.hpp"

#include "engine/core/num.hpp"

#include <algorithm>
#include <cmath>

namespace yeln_dfm_client::skin::nine_slice_compositor {

namespace {

// Sides are 64 bits wide so that adding 32-bit positions and sizes cannot wrap.
struct Rect64 {
    std::uint64_t x = 0, y = 0, width = 0, height = 0;
};

std::uint64_t whole(float v) { return engine::saturating_cast<std::uint32_t>(v); }

Rect64 widen(const SourceRect& r) { return {r.x, r.y, r.width, r.height}; }

// The centre a skin table gives is often the whole texture; rebuild it from the
// eight pieces around it.
Rect64 derived_centre(const NineSourceRects& r) {
    // The left edge is the furthest right end of the left column, pieces 0, 3 and 6. If those end
    // at 8 and the right column starts at 24, the centre begins at 8 and is 16 wide.
    const std::uint64_t l = std::max({std::uint64_t{r[0].x} + r[0].width, std::uint64_t{r[3].x} + r[3].width,
                                      std::uint64_t{r[6].x} + r[6].width});
    const std::uint64_t t = std::max({std::uint64_t{r[0].y} + r[0].height, std::uint64_t{r[1].y} + r[1].height,
                                      std::uint64_t{r[2].y} + r[2].height});
    // When the right or bottom pieces overlap the opposite ones, the end is moved to one past the
    // start, so the unsigned subtraction below cannot wrap and the centre keeps at least one
    // pixel.
    const std::uint64_t rr = std::max<std::uint64_t>(std::min({r[2].x, r[5].x, r[8].x}), l + 1);
    const std::uint64_t b = std::max<std::uint64_t>(std::min({r[6].y, r[7].y, r[8].y}), t + 1);
    return {l, t, std::max<std::uint64_t>(rr - l, 1), std::max<std::uint64_t>(b - t, 1)};
}

// Both borders shrink by the same factor, so their proportion is roughly kept: 30 and 10 in a room
// of 20 become 15 and 5. Borders that already fit are left alone.
void shrink_to_fit(float& a, float& b, std::uint32_t room) {
    const float sum = a + b;
    const float fits = static_cast<float>(room);
    if (sum > fits && sum > 0.0f) {
        a = std::floor(a * (fits / sum));
        b = std::floor(b * (fits / sum));
    }
}

void draw_piece(std::vector<std::uint8_t>& canvas, std::uint32_t canvas_width, std::span<const std::uint8_t> src,
                std::uint32_t sw_total, std::uint32_t sh_total, const Rect64& s, const Rect64& d) {
    if (s.width == 0 || s.height == 0 || d.width == 0 || d.height == 0) return;
    for (std::uint64_t i = 0; i < d.height; ++i) {
        // Nearest-pixel scaling with integer division. Four source rows drawn over eight target
        // rows give 5 * 4 / 8 = 2 for i = 5, and since i stays below d.height the row never leaves
        // the piece.
        const std::uint64_t row = s.y + i * s.height / d.height;
        if (row >= sh_total) continue;
        for (std::uint64_t j = 0; j < d.width; ++j) {
            const std::uint64_t col = s.x + j * s.width / d.width;
            if (col >= sw_total) continue;
            const std::uint64_t si = (row * sw_total + col) * 4;
            const std::uint64_t di = ((d.y + i) * canvas_width + d.x + j) * 4;
            // The span may hold fewer bytes than the stated texture size implies, so both buffers
            // are checked against their real length.
            if (si + 4 > src.size() || di + 4 > canvas.size()) continue;
            put_over(canvas.data() + di, src[si], src[si + 1], src[si + 2], src[si + 3]);
        }
    }
}

}  // namespace

std::vector<std::uint8_t> compose_nine_slice(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                             std::uint32_t source_height, const NineSliceSpec& slices,
                                             const std::optional<NineSourceRects>& source_rects) {
    // A zero size becomes one pixel, so the canvas is never empty.
    const std::uint32_t X = std::max<std::uint32_t>(slices.width, 1);
    const std::uint32_t Y = std::max<std::uint32_t>(slices.height, 1);
    std::vector<std::uint8_t> canvas(std::size_t{X} * Y * 4, 0);

    std::array<Rect64, 9> src{};
    float left = 0, right = 0, top = 0, bottom = 0;
    if (source_rects) {
        const auto& r = *source_rects;
        for (std::size_t k = 0; k < 9; ++k) src[k] = widen(r[k]);
        // One side as large as the texture is enough to discard the given centre.
        if (r[4].width >= source_width || r[4].height >= source_height) src[4] = derived_centre(r);
        // The corner pieces set the border thickness on the canvas: piece 0 for left and top,
        // piece 2 for right, piece 6 for bottom. Other pieces in the same row or column are
        // stretched to match.
        left = static_cast<float>(r[0].width);
        top = static_cast<float>(r[0].height);
        right = static_cast<float>(r[2].width);
        bottom = static_cast<float>(r[6].height);
    } else {
        const std::uint64_t x = whole(slices.source_x), y = whole(slices.source_y);
        const std::uint64_t l = whole(slices.left), r = whole(slices.right), t = whole(slices.top), b = whole(slices.bottom);
        const std::uint64_t cw = whole(slices.center_width), ch = whole(slices.center_height);
        // With x 0, borders of 8 and a centre of 16, the columns start at 0, 8 and 24 and are 8,
        // 16 and 8 wide.
        const std::array<std::uint64_t, 3> cols = {x, x + l, x + l + cw}, widths = {l, cw, r};
        const std::array<std::uint64_t, 3> rows = {y, y + t, y + t + ch}, heights = {t, ch, b};
        for (std::size_t k = 0; k < 9; ++k)
            src[k] = {cols[k % 3], rows[k / 3], widths[k % 3], heights[k / 3]};
        left = slices.left, right = slices.right, top = slices.top, bottom = slices.bottom;
    }

    shrink_to_fit(left, right, X);
    shrink_to_fit(top, bottom, Y);

    // Each border is limited to what its opposite leaves over, so X - dl - dr and Y - dt - db
    // cannot go below zero. A middle that ends up with no width or height is skipped by
    // draw_piece.
    const std::uint64_t dl = std::min<std::uint64_t>(whole(left), X);
    const std::uint64_t dr = std::min<std::uint64_t>(whole(right), X - dl);
    const std::uint64_t dt = std::min<std::uint64_t>(whole(top), Y);
    const std::uint64_t db = std::min<std::uint64_t>(whole(bottom), Y - dt);
    const std::array<std::uint64_t, 3> dcols = {0, dl, X - dr}, dwidths = {dl, X - dl - dr, dr};
    const std::array<std::uint64_t, 3> drows = {0, dt, Y - db}, dheights = {dt, Y - dt - db, db};

    for (std::size_t k = 0; k < 9; ++k) {
        const Rect64 dst{dcols[k % 3], drows[k / 3], dwidths[k % 3], dheights[k / 3]};
        draw_piece(canvas, X, pixels, source_width, source_height, src[k], dst);
    }
    return canvas;
}

engine::Image build_nine_slice_image(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                     std::uint32_t source_height, const NineSliceSpec& slices,
                                     const std::optional<NineSourceRects>& source_rects) {
    // The size is raised to one in the same way as in compose_nine_slice, so it agrees with the
    // length of the pixel buffer.
    return atlas_cache::build_rgba_image(std::max<std::uint32_t>(slices.width, 1), std::max<std::uint32_t>(slices.height, 1),
                                         compose_nine_slice(pixels, source_width, source_height, slices, source_rects));
}

}  // namespace yeln_dfm_client::skin::nine_slice_compositor
