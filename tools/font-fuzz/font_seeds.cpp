#include "engine/text/text.hpp"

#include "crafted_fonts.hpp"

#include <cstdint>
#include <vector>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    if (auto font = engine::text::Font::embedded(engine::text::TAHOMA_FILE)) {
        seeds.emplace_back(font->bytes().begin(), font->bytes().end());
    }
    // A font header with nothing behind it.
    seeds.push_back({0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00});
    // A small font built in code, and the broken copies of it that once made
    // the outline rasteriser read past its tables.
    seeds.push_back(engine::text::crafted::valid_font());
    for (auto& c : engine::text::crafted::malformed_fonts()) seeds.push_back(std::move(c.bytes));
    return seeds;
}
