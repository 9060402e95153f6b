#pragma once
// The skin set table (CONFIG\UISKINFORMIMAGESET.NUT): named lists of nine
// SQRECT source rectangles and the ImageRectTable that maps image keys to them.
//
//   auto text = skin_set_table({{"GCFORMIMG01", nine_slice_rects(0, 0, 16, 32, 16, 16, 32, 16)}});

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace yeln_fixture {

struct SkinRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct SkinSetEntry {
    std::string key;  // the image's file name without ".dds"
    std::array<SkinRect, 9> rects;
};

// The nine pieces of a frame at (x, y): column widths left, centre, right and
// row heights top, centre, bottom, in row order.
std::array<SkinRect, 9> nine_slice_rects(std::int32_t x, std::int32_t y, std::int32_t left,
                                         std::int32_t centre_width, std::int32_t right, std::int32_t top,
                                         std::int32_t centre_height, std::int32_t bottom);

std::string skin_set_table(const std::vector<SkinSetEntry>& entries);

}  // namespace yeln_fixture
