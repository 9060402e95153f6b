/*
 * Computes the nine source rectangles of a stretchable skin image and prints sets of them as
 * script source. Each entry becomes a local list named after its key, and a closing table maps the
 * keys to those lists. Keys are used as identifiers, so they must be valid and distinct.
 */
#include "yeln_fixture/skin_set.hpp"

#include <fmt/format.h>

namespace yeln_fixture {

std::array<SkinRect, 9> nine_slice_rects(std::int32_t x, std::int32_t y, std::int32_t left,
                                         std::int32_t centre_width, std::int32_t right, std::int32_t top,
                                         std::int32_t centre_height, std::int32_t bottom) {
    // With x = 0, left = 4, centre_width = 10 and right = 6, the columns start at 0, 4 and 14. The
    // result runs row by row from the top left, so the centre is element 4.
    const std::array<std::int32_t, 3> xs{x, x + left, x + left + centre_width};
    const std::array<std::int32_t, 3> ws{left, centre_width, right};
    const std::array<std::int32_t, 3> ys{y, y + top, y + top + centre_height};
    const std::array<std::int32_t, 3> hs{top, centre_height, bottom};
    std::array<SkinRect, 9> out{};
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t col = 0; col < 3; ++col) out[row * 3 + col] = {xs[col], ys[row], ws[col], hs[row]};
    return out;
}

std::string skin_set_table(const std::vector<SkinSetEntry>& entries) {
    std::string out = "// Stand-in: the nine source rectangles of the synthetic skin sheets.\n";
    for (const auto& entry : entries) {
        out += fmt::format("local {}_RECTS = [\n", entry.key);
        for (const auto& r : entry.rects)
            out += fmt::format("    SQRECT({}, {}, {}, {}),\n", r.x, r.y, r.width, r.height);
        out += "];\n";
    }
    out += "local ImageRectTable = {\n";
    // This needs a second pass because the table refers to the lists by name, and they must be
    // defined before it.
    for (const auto& entry : entries) out += fmt::format("    {} = {}_RECTS,\n", entry.key, entry.key);
    out += "};\n";
    return out;
}

}  // namespace yeln_fixture
