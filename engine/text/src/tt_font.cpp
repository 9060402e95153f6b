/*
 * Opens a font face through stb_truetype and turns its glyphs into coverage values from 0 to 1.
 * open copies the bytes, checks their size and the face index, finds the face's offset, runs
 * sfnt_problem on it and then initialises stb; the order matters, since stb follows offsets from
 * the file unchecked. The const methods read the state that open leaves in Impl. Metrics, advances
 * and kerning come back in unscaled font units, and scale_for_pixel_height gives the factor
 * rasterize needs to turn outlines into pixels.
 */
#include "engine/text/text.hpp"

#include "engine/core/byte_cursor.hpp"
#include "sfnt_check.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#define STBTT_STATIC
// stb's own checks are debug asserts with a safe fallback after each (the
// release behaviour); a bad font must be refused, never abort a debug build.
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine::text {

struct TtFont::Impl {
    // info keeps a raw pointer into this buffer, so it must not be resized or reassigned once
    // stbtt_InitFont has run.
    std::vector<std::uint8_t> bytes;
    stbtt_fontinfo info{};
};

namespace {

// Limit in pixels on each side of a glyph. At 4096 by 4096 the byte bitmap takes 16 MiB and the
// float coverage 64 MiB.
constexpr std::uint32_t MAX_GLYPH_EXTENT = 4096;

}  // namespace

// Defined here because destroying the owned Impl needs its complete type.
TtFont::~TtFont() = default;

std::expected<std::shared_ptr<TtFont>, TextError> TtFont::open(const Font& font) {
    std::shared_ptr<TtFont> out(new TtFont());
    out->impl_ = std::make_unique<Impl>();
    auto& impl = *out->impl_;
    impl.bytes.assign(font.bytes().begin(), font.bytes().end());
    const auto& data = impl.bytes;
    // Twelve bytes cover the sfnt header, and also the tag and face count of a collection read
    // below. The upper bound keeps file offsets within the int that stb uses.
    if (data.size() < 12 || data.size() > static_cast<std::size_t>(INT32_MAX))
        return std::unexpected(TextError(TextErrorKind::InvalidFont, "font data too short or too long"));
    if (font.face_index() > static_cast<std::uint32_t>(INT32_MAX))
        return std::unexpected(TextError(TextErrorKind::NoSuchFace, "no such face"));
    // A collection's header must hold the face's offset before stb reads it.
    if (data[0] == 't' && data[1] == 't' && data[2] == 'c' && data[3] == 'f') {
        // The face count sits at byte 8 and the 32-bit offsets start at byte 12, so face 2 has its
        // entry at byte 20. The 64-bit 4ull keeps a large index from wrapping, and the final read
        // proves that the entry's four bytes are there.
        ByteCursor cur{std::span<const std::uint8_t>(data)};
        cur.seek(8);
        const auto faces = cur.read_be<std::uint32_t>();
        if (!faces || font.face_index() >= *faces || !cur.seek(12 + 4ull * font.face_index()) || !cur.read_be<std::uint32_t>())
            return std::unexpected(TextError(TextErrorKind::NoSuchFace, "no such face in the collection"));
    } else if (font.face_index() != 0) {
        return std::unexpected(TextError(TextErrorKind::NoSuchFace, "a single font has only face 0"));
    }
    const int offset = stbtt_GetFontOffsetForIndex(data.data(), static_cast<int>(font.face_index()));
    if (offset < 0)
        return std::unexpected(TextError(TextErrorKind::InvalidFont, "the outline rasteriser cannot read the font"));
    if (auto problem = detail::sfnt_problem(data, static_cast<std::uint32_t>(offset)))
        return std::unexpected(TextError(TextErrorKind::InvalidFont, "the outline rasteriser cannot read the font: " + *problem));
    if (stbtt_InitFont(&impl.info, data.data(), offset) == 0)
        return std::unexpected(TextError(TextErrorKind::InvalidFont, "the outline rasteriser cannot read the font"));
    return out;
}

std::uint32_t TtFont::glyph_index(char32_t c) const {
    // stb takes the code point as an int. Values beyond Unicode get glyph 0, the missing glyph.
    if (c > 0x10FFFF) return 0;
    return static_cast<std::uint32_t>(stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(c)));
}

TtVerticalMetrics TtFont::vertical_metrics() const {
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    return {a, d, g};
}

// Descent is normally negative, so the subtraction gives the full height: ascent 1900 and descent
// -500 make 2400 units, and 24 pixels give 0.01. A zero or negative pixel height yields a scale
// that rasterize refuses.
float TtFont::scale_for_pixel_height(float pixels) const {
    const auto m = vertical_metrics();
    const int span = m.ascent - m.descent;
    if (span <= 0 || !std::isfinite(pixels)) return 0.0f;
    return pixels / static_cast<float>(span);
}

std::int32_t TtFont::advance(std::uint32_t glyph) const {
    if (glyph >= static_cast<std::uint32_t>(impl_->info.numGlyphs)) return 0;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, static_cast<int>(glyph), &adv, &lsb);
    return adv;
}

std::int32_t TtFont::kerning(std::uint32_t left, std::uint32_t right) const {
    const auto n = static_cast<std::uint32_t>(impl_->info.numGlyphs);
    if (left >= n || right >= n) return 0;
    return stbtt_GetGlyphKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right));
}

TtCoverage TtFont::rasterize(std::uint32_t glyph, float scale, float shift_x, float shift_y) const {
    TtCoverage out;
    // Written as !(scale > 0) so that NaN is refused too; scale <= 0 would let it through.
    if (glyph >= static_cast<std::uint32_t>(impl_->info.numGlyphs) || !(scale > 0.0f) || !std::isfinite(scale) ||
        !std::isfinite(shift_x) || !std::isfinite(shift_y))
        return out;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const int g = static_cast<int>(glyph);
    stbtt_GetGlyphBitmapBoxSubpixel(&impl_->info, g, scale, scale, shift_x, shift_y, &x0, &y0, &x1, &y1);
    // Widened before subtracting, so extreme box corners cannot overflow an int. A blank glyph
    // such as a space has an empty box and returns the empty result below.
    const std::int64_t w = static_cast<std::int64_t>(x1) - x0;
    const std::int64_t h = static_cast<std::int64_t>(y1) - y0;
    if (w <= 0 || h <= 0 || w > MAX_GLYPH_EXTENT || h > MAX_GLYPH_EXTENT) return out;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h), 0);
    stbtt_MakeGlyphBitmapSubpixel(&impl_->info, pixels.data(), static_cast<int>(w), static_cast<int>(h),
                                  static_cast<int>(w), scale, scale, shift_x, shift_y, g);
    out.x0 = x0;
    out.y0 = y0;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.coverage.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) out.coverage[i] = static_cast<float>(pixels[i]) / 255.0f;
    return out;
}

}  // namespace engine::text
