// Any bytes given as a font must be refused or opened without fault, in
// both font readers; an opened face must lay out text, and an opened outline
// font must map, measure, kern and draw glyphs.
#include "engine/text/text.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

void use_outlines(const engine::text::TtFont& tt) {
    const float scale = tt.scale_for_pixel_height(16.0f);
    std::uint32_t previous = 0;
    for (const char32_t c : {U'A', U'B', U'C', U'g', U'\u00E9', U'\u4E2D', U'\U0001F600'}) {
        const auto glyph = tt.glyph_index(c);
        (void)tt.advance(glyph);
        (void)tt.kerning(previous, glyph);
        (void)tt.rasterize(glyph, scale, 0.25f, 0.5f);
        previous = glyph;
    }
    for (std::uint32_t glyph = 0; glyph < 4; ++glyph) (void)tt.rasterize(glyph, scale);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const std::uint32_t index : {0u, 1u}) {
        auto font = engine::text::Font::from_bytes(bytes, index);
        if (!font) continue;
        if (auto tt = engine::text::TtFont::open(*font)) use_outlines(**tt);
        if (auto face = engine::text::FontFace::open(*font)) {
            const std::shared_ptr<engine::text::FontFace> faces[] = {*face};
            engine::text::LayoutOptions options;
            (void)engine::text::layout_text(std::span(faces), "Ag \xC3\xA9\xE4\xB8\xAD", options);
        }
    }
    return 0;
}
