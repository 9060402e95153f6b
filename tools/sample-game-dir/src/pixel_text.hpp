#pragma once
// Capital letters drawn as 5 x 7 pixel glyphs, for the sample's pictures that
// carry words (the prologue's story lines). Letters outside A-Z and . , ' are
// drawn as spaces.

#include <cstdint>
#include <string_view>

#include <yeln_fixture/canvas.hpp>

namespace yeln_sample::pixel_text {

inline constexpr int GLYPH_WIDTH = 5;
inline constexpr int GLYPH_HEIGHT = 7;

// Width in pixels of `text` drawn at `scale` (one blank column between letters).
int width(std::string_view text, int scale);

// Draws `text` with its top left corner at (x, y), each glyph pixel a
// `scale` x `scale` square; with an outline colour the letters get a one-pixel
// dark rim so they read on any background.
void draw(yeln_fixture::RgbaCanvas& canvas, int x, int y, int scale, std::string_view text,
          yeln_fixture::Rgba colour);
void draw_outlined(yeln_fixture::RgbaCanvas& canvas, int x, int y, int scale, std::string_view text,
                   yeln_fixture::Rgba colour, yeln_fixture::Rgba outline);

}  // namespace yeln_sample::pixel_text
