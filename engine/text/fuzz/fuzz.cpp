// Laid-out text comes from players and servers (chat, names): any bytes must
// lay out without fault, with any options.
#include "engine/text/text.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

// The faces open once, on the first call, and later inputs reuse them.
const std::shared_ptr<engine::text::FontFace>* faces() {
    static const std::shared_ptr<engine::text::FontFace> f[2] = {
        *engine::text::FontFace::open(*engine::text::Font::embedded(engine::text::TAHOMA_FILE)),
        *engine::text::FontFace::open(
            *engine::text::Font::embedded(engine::text::NOTO_SANS_CJK_FILE, engine::text::NOTO_SANS_CJK_SC_INDEX)),
    };
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    engine::text::LayoutOptions o;
    o.pixel_size = static_cast<std::int8_t>(data[0]);  // negative and zero sizes too
    // The flags byte holds two base-3 digits: 0x94 is 148, so 148 % 3 = 1 picks Character and 49 %
    // 3 = 1 picks Center.
    o.line_break = static_cast<engine::text::LineBreak>(data[1] % 3);
    o.align = static_cast<engine::text::TextAlign>((data[1] / 3) % 3);
    // Limits run from -4 to 59 pixels, so zero and negative widths occur too.
    if (data[1] & 0x80) o.max_width = static_cast<float>(data[1] & 0x3f) - 4.0f;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto layout = engine::text::layout_text(std::span(faces(), 2), text, o);
    // A line range outside the glyph array need not crash by itself, so the trap turns it into a
    // failure.
    for (const auto& line : layout.lines)
        if (line.first_glyph + line.glyph_count > layout.glyphs.size()) __builtin_trap();
    return 0;
}
