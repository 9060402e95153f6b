/*
 * Draws caption text into an RGBA buffer. rasterise_caption decodes the text, shortens it for one
 * button variant, and tries draw_freetype; if that reports failure, draw_fallback draws on the
 * same buffer with the other kind of font. Both take sizes from caption_metrics, padding and
 * wrapping from the variant table and line breaks from caption_lines, so the layout rules live in
 * one place. Colour spans refer to character positions counted through the lines as they are laid
 * out. The caller's font object is shared state, because asking it for a face may resize a cached
 * one.
 */
#include "yeln_dfm_client/tahoma_font.hpp"

#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"

#include "engine/core/num.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace yeln_dfm_client::tahoma_font {

namespace text = engine::text;
using skin::nine_slice_compositor::put_over;

namespace {

struct VariantParams {
    std::int64_t top_padding;
    std::int64_t side_padding;
    // Wrapping is set for each drawing path because the small outlined caption wraps only in the
    // fallback path.
    bool wraps_freetype;
    bool wraps_fallback;
    bool tall_lines;  // 1.25 × the pixel size
    bool outlined;
};

constexpr std::array<VariantParams, 5> VARIANTS = {{
    {2, 4, false, false, false, false},  // button
    {2, 4, false, false, false, false},  // button shortened to fit
    {4, 6, true, true, true, false},     // padded text block
    {0, 2, true, true, true, false},     // label
    {1, 2, false, true, false, true},    // small outlined caption
}};

// Variants beyond the table draw as labels.
const VariantParams& variant_params(std::uint8_t variant) { return VARIANTS[variant < VARIANTS.size() ? variant : 3]; }

// These three tables are indexed by size class. The classes from caption_size_class run from 0 to
// 5, so a new class needs an entry in each table.
constexpr std::array<std::int32_t, 6> FT_PIXEL_SIZES = {14, 14, 14, 18, 24, 12};
constexpr std::array<float, 6> FALLBACK_PIXEL_SIZES = {14, 14, 14, 18, 24, 14};
constexpr std::array<float, 6> COVERAGE_THRESHOLDS = {0.4f, 0.4f, 0.4f, 0.3f, 0.3f, 0.4f};

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Red sits in the lowest byte and alpha in the highest: 0x800000FF is red 255 with alpha 128.
Rgba unpack(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16),
            static_cast<std::uint8_t>(c >> 24)};
}

// The end of a span is exclusive, and the last matching span wins. With spans 0 to 4 and 2 to 6,
// character 3 takes the second colour and character 4 does too.
std::uint32_t colour_of(std::uint64_t index, std::uint32_t caption_colour, std::span<const DfmCaptionColorSpan> spans) {
    std::uint32_t colour = caption_colour;
    for (const auto& span : spans)
        if (span.start <= index && index < span.end) colour = span.color;
    return colour;
}

// Control characters and whitespace are drawn as nothing, so a face need not have them.
bool unchecked(char32_t c) { return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || is_caption_whitespace(c); }

// Glyph 0 means the face lacks the character. One missing character rejects the face for the whole
// text, so a caption is not mixed from two fonts.
bool face_has_glyphs(const text::FaceLock& lock, std::u32string_view s) {
    return std::all_of(s.begin(), s.end(), [&](char32_t c) { return unchecked(c) || lock.glyph_index(c) != 0; });
}

std::int64_t add_saturating(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    // A sum can overflow only when both numbers have the same sign, so the sign of b tells which
    // limit was passed.
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? INT64_MAX : INT64_MIN;
    return out;
}

bool blank(std::u32string_view s) { return std::all_of(s.begin(), s.end(), is_caption_whitespace); }

// A view over the caller's pixels, which must outlive it and keep their size.
struct Canvas {
    std::vector<std::uint8_t>& px;
    std::int64_t width, height;
    bool inside(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // No range check is made here; callers test inside first.
    std::uint8_t* at(std::int64_t x, std::int64_t y) const {
        return px.data() + static_cast<std::size_t>((y * width + x) * 4);
    }
    // Puts black on the eight neighbours of a pixel, leaving out those beyond the canvas and, if a
    // mask is given, those marked in it. The mask must have one entry for each canvas pixel.
    void darken_around(std::int64_t x, std::int64_t y, std::uint8_t alpha, const std::vector<std::uint8_t>* mask) const {
        for (std::int64_t dy = -1; dy <= 1; ++dy)
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || !inside(x + dx, y + dy)) continue;
                if (mask && (*mask)[static_cast<std::size_t>((y + dy) * width + x + dx)]) continue;
                put_over(at(x + dx, y + dy), 0, 0, 0, alpha);
            }
    }
};

std::int64_t block_top(const VariantParams& vp, std::uint8_t variant, float block_f, std::int64_t height) {
    // Hostile sizes are bounded so the centring below cannot overflow.
    constexpr std::int64_t LIMIT = std::int64_t{1} << 40;
    const std::int64_t block = std::clamp(engine::saturating_cast<std::int64_t>(block_f), -LIMIT, LIMIT);
    if (variant == 4) return 1;
    // A block of 28 rows in a height of 40 starts at row 6. One that does not fit starts at the
    // top padding, so its first line stays in view.
    return block < height ? (height - block) / 2 : vp.top_padding;
}

bool draw_freetype(DfmTahomaFonts& fonts, std::u32string_view prepared, const DfmCaption& style,
                   const CaptionMetrics& m, const Canvas& canvas, std::span<const DfmCaptionColorSpan> spans) {
    FtCachedFace* face = fonts.ft_face_for_text(m.ft_pixel_size, encode_utf8(prepared));
    if (!face) return false;
    // The lock is held until the function returns, covering the glyph test, the advances and the
    // rendering.
    const text::FaceLock lock = face->face->lock();
    if (!face_has_glyphs(lock, prepared)) return false;

    const VariantParams& vp = variant_params(style.variant);
    const auto lines = caption_lines(prepared, style, static_cast<std::uint32_t>(canvas.width),
                                     static_cast<std::uint32_t>(canvas.height), false);
    const float px = static_cast<float>(m.ft_pixel_size);
    const float lh = vp.tall_lines ? 1.25f * px : px;
    // For tall lines at 24 pixels a line takes 30, so two lines make a block of 60. The lower
    // bound of one pixel size covers short or empty text.
    const std::int64_t top = block_top(vp, style.variant, std::max(static_cast<float>(lines.size()) * lh, px), canvas.height);
    // The baseline lies at 0.82 of the pixel size below the top of the line, 11 rows for size 14.
    const std::int64_t ascent = engine::saturating_round<std::int64_t>(0.82f * px);
    const bool outline = vp.outlined && !style.no_outline;
    // The outline takes its alpha from the caption colour, even around characters coloured by a
    // span.
    const std::uint8_t outline_alpha = unpack(style.color).a;

    struct Kept {
        std::int64_t pen;
        text::GlyphBitmap bitmap;
        Rgba colour;
    };
    bool ink = false;
    std::uint64_t index = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int64_t baseline =
            top + ascent + engine::saturating_round<std::int64_t>(static_cast<float>(i) * lh);
        std::vector<Kept> kept;
        std::int64_t pen = 0;
        for (const char32_t c : lines[i]) {
            // Counted before the glyph tests, so a character that draws nothing still uses up a
            // position and later spans stay in step.
            const std::uint64_t k = index++;
            const std::uint32_t glyph = lock.glyph_index(c);
            if (glyph == 0) continue;
            const auto advance = lock.advance(glyph);
            if (!advance) continue;
            // Glyphs are collected before any is drawn, because alignment needs the full line
            // width that pen holds only at the end.
            const std::int64_t before = pen;
            pen += *advance;
            if (auto bitmap = lock.render(glyph))
                kept.push_back({before, std::move(*bitmap), unpack(colour_of(k, style.color, spans))});
        }
        // A centred line of 40 in a width of 100 starts at 30. Lines too wide for the canvas start
        // at 0, so their beginning stays visible and the end is cut.
        std::int64_t start = vp.side_padding;
        if (style.alignment == 1) start = std::max<std::int64_t>((canvas.width - pen) / 2, 0);
        else if (style.alignment == 2) start = std::max<std::int64_t>(canvas.width - pen - vp.side_padding, 0);

        const auto each_pixel = [&](auto&& fn) {
            for (const Kept& g : kept)
                for (std::uint32_t r = 0; r < g.bitmap.rows; ++r)
                    for (std::uint32_t c = 0; c < g.bitmap.width; ++c)
                        fn(g, start + g.pen + g.bitmap.left + c, baseline - g.bitmap.top + r,
                           g.bitmap.coverage[std::size_t{r} * g.bitmap.width + c]);
        };
        // Every outline of the line goes down before any fill, so fills stay on top.
        if (outline)
            each_pixel([&](const Kept&, std::int64_t x, std::int64_t y, std::uint8_t v) {
                if (v >= 64) canvas.darken_around(x, y, outline_alpha, nullptr);
            });
        each_pixel([&](const Kept& g, std::int64_t x, std::int64_t y, std::uint8_t v) {
            if (v == 0) return;
            // Set before the canvas test: text that falls wholly outside still counts as drawn and
            // does not trigger the fallback.
            ink = true;
            if (!canvas.inside(x, y)) return;
            // Coverage scales the glyph's alpha: alpha 200 at coverage 128 gives 200 * 128 / 255 =
            // 100.
            put_over(canvas.at(x, y), g.colour.r, g.colour.g, g.colour.b,
                     static_cast<std::uint8_t>(std::uint32_t{g.colour.a} * v / 255));
        });
    }
    // False here means that no pixel was touched, since even the outline needs a coverage that
    // would have set ink. The fallback can therefore use the same canvas. Blank text counts as
    // success because it has nothing to draw.
    return ink || blank(prepared);
}

void draw_fallback(DfmTahomaFonts& fonts, std::u32string_view prepared, const DfmCaption& style,
                   const CaptionMetrics& m, const Canvas& canvas, std::span<const DfmCaptionColorSpan> spans) {
    const auto font = fonts.tt_fallback_for_text(m.size_class, encode_utf8(prepared));
    // With no font at all the canvas keeps its transparent pixels, and the caller is not told.
    if (!font) return;
    const VariantParams& vp = variant_params(style.variant);
    const float p = m.fallback_pixel_size;
    const float s = font->scale_for_pixel_height(p);
    const float ascent = static_cast<float>(font->vertical_metrics().ascent) * s;
    const auto lines = caption_lines(prepared, style, static_cast<std::uint32_t>(canvas.width),
                                     static_cast<std::uint32_t>(canvas.height), true);
    const float lh = vp.tall_lines ? 1.25f * p : p;
    const std::int64_t top = block_top(vp, style.variant, std::max(static_cast<float>(lines.size()) * lh, p), canvas.height);

    struct Placed {
        text::TtCoverage coverage;
        std::int64_t x, baseline;
        Rgba colour;
    };
    // Glyphs of all lines are gathered before drawing, because the passes below must each see the
    // whole caption.
    std::vector<Placed> placed;
    std::uint64_t index = 0;
    const auto round64 = [](float v) { return engine::saturating_round<std::int64_t>(v); };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int64_t baseline = round64(static_cast<float>(top) + static_cast<float>(i) * lh + ascent);
        struct Pending {
            std::uint32_t glyph;
            std::int64_t x;
            std::uint32_t colour;
        };
        std::vector<Pending> line;
        std::int64_t sum = 0;
        std::uint32_t previous = 0;
        for (const char32_t c : lines[i]) {
            // Glyph 0 is laid out and rasterised like any other here, whereas draw_freetype skips
            // it.
            const std::uint32_t glyph = font->glyph_index(c);
            std::int64_t x = sum;
            // Kerning moves only this glyph, not the ones after it.
            if (!line.empty()) x = add_saturating(x, round64(static_cast<float>(font->kerning(previous, glyph)) * s));
            sum = add_saturating(sum, round64(static_cast<float>(font->advance(glyph)) * s));
            line.push_back({glyph, x, colour_of(index++, style.color, spans)});
            previous = glyph;
        }
        const float w = static_cast<float>(sum);
        const float width = static_cast<float>(canvas.width);
        float start = static_cast<float>(vp.side_padding);
        if (style.alignment == 1) start = static_cast<float>(round64(std::max((width - w) * 0.5f, 0.0f)));
        else if (style.alignment == 2) start = width - w - static_cast<float>(vp.side_padding);
        for (const Pending& g : line)
            placed.push_back({font->rasterize(g.glyph, s), round64(static_cast<float>(g.x) + start), baseline,
                              unpack(g.colour)});
    }

    // Passes on only pixels inside the canvas, so the callbacks below may index the mask and the
    // canvas without a test.
    const auto each_pixel = [&](auto&& fn) {
        for (const Placed& g : placed)
            for (std::uint32_t r = 0; r < g.coverage.height; ++r)
                for (std::uint32_t c = 0; c < g.coverage.width; ++c) {
                    const std::int64_t x = add_saturating(g.x, std::int64_t{g.coverage.x0} + c);
                    const std::int64_t y = add_saturating(g.baseline, std::int64_t{g.coverage.y0} + r);
                    if (canvas.inside(x, y)) fn(g, x, y, g.coverage.coverage[std::size_t{r} * g.coverage.width + c]);
                }
    };
    // The mask has to be complete before the outline pass. It marks the solid pixels of every
    // glyph, so the outline of one letter does not darken its neighbour.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(canvas.width * canvas.height), 0);
    each_pixel([&](const Placed&, std::int64_t x, std::int64_t y, float v) {
        if (v > m.coverage_threshold) mask[static_cast<std::size_t>(y * canvas.width + x)] = 1;
    });
    if (vp.outlined && !style.no_outline) {
        const std::uint8_t alpha = unpack(style.color).a;
        each_pixel([&](const Placed&, std::int64_t x, std::int64_t y, float v) {
            if (v > m.coverage_threshold) canvas.darken_around(x, y, alpha, &mask);
        });
    }
    each_pixel([&](const Placed& g, std::int64_t x, std::int64_t y, float v) {
        if (!(v > 0.0f)) return;
        // Coverage arrives as a fraction: 0.4 becomes 102, and with alpha 255 stays 102. The
        // threshold plays no part in this pass, so faint edge pixels are drawn too.
        const auto cov = static_cast<std::uint32_t>(std::clamp<std::int64_t>(round64(v * 255.0f), 0, 255));
        put_over(canvas.at(x, y), g.colour.r, g.colour.g, g.colour.b, static_cast<std::uint8_t>(cov * g.colour.a / 255));
    });
}

}  // namespace

// The rules are tried in order: variant 4, then a font number from 1 to 5, then variant 2, then
// the font size, and class 1 if none applies. A font number out of range is ignored rather than
// refused.
std::uint8_t caption_size_class(const DfmCaption& style) {
    if (style.variant == 4) return 5;
    if (style.font && *style.font >= 1 && *style.font <= 5) {
        // The numbers are not in size order: font 3 maps to class 0, while font 1 maps to class 1.
        constexpr std::array<std::uint8_t, 5> BY_FONT = {1, 2, 0, 3, 4};
        return BY_FONT[*style.font - 1];
    }
    if (style.variant == 2) return 4;
    if (style.font_size) {
        const auto s = engine::saturating_cast<std::int64_t>(*style.font_size);
        if (s <= 11) return 0;
        if (s == 12) return 1;
        if (s == 13) return 2;
        if (s <= 16) return 3;
        return 4;
    }
    return 1;
}

CaptionMetrics caption_metrics(const DfmCaption& style) {
    CaptionMetrics m;
    m.size_class = caption_size_class(style);
    m.coverage_threshold = COVERAGE_THRESHOLDS[m.size_class];
    m.nominal_size = static_cast<float>(FT_PIXEL_SIZES[m.size_class]);
    // Variant 4 ignores the caption's own size in both paths, taking 12 here and the table's 14
    // for the fallback.
    if (style.variant == 4) m.ft_pixel_size = 12;
    else if (style.font_size) m.ft_pixel_size = std::max(engine::saturating_round<std::int32_t>(*style.font_size), 6);
    else m.ft_pixel_size = FT_PIXEL_SIZES[m.size_class];
    // The requested size is used as it is, without the rounding and the minimum of 6 applied
    // above. A size of 13.4 becomes 13 for the first path and stays 13.4 for this one.
    m.fallback_pixel_size = style.font_size && style.variant != 4 ? *style.font_size : FALLBACK_PIXEL_SIZES[m.size_class];
    return m;
}

// Used by both drawing paths, with fallback_path choosing the pixel size and the wrap flag. Text
// that may not wrap comes back as a single line with its whitespace collapsed.
std::vector<std::u32string> caption_lines(std::u32string_view s, const DfmCaption& style, std::uint32_t width,
                                          std::uint32_t height, bool fallback_path) {
    const VariantParams& vp = variant_params(style.variant);
    const CaptionMetrics m = caption_metrics(style);
    const std::int64_t W = std::max<std::uint32_t>(width, 1), H = std::max<std::uint32_t>(height, 1);
    const double px = fallback_path ? std::trunc(static_cast<double>(m.fallback_pixel_size))
                                    : static_cast<double>(m.ft_pixel_size);
    // Far beyond any image height, and no overflow in the sum below.
    const std::int64_t px_whole = engine::saturating_cast<std::int64_t>(std::min(px, 1e12));
    const bool wraps = fallback_path ? vp.wraps_fallback : vp.wraps_freetype;
    // Wrapping needs more height than one line with its padding and 4 spare pixels. A label at
    // size 14 stays on one line at height 18 and may wrap from 19.
    if (wraps && H > px_whole + 2 * vp.top_padding + 4) {
        const double room = static_cast<double>(std::max<std::int64_t>(W - 2 * vp.side_padding, 0));
        // A character is taken to be half the pixel size wide. A label 100 wide at size 14 has
        // room 96 and 7 per character, a budget of 13. Both lower bounds of 1 matter: one prevents
        // division by zero, the other keeps a narrow image from giving a budget of zero.
        const double per_char = std::max(std::floor(px / 2.0), 1.0);
        const auto budget = std::max<std::uint64_t>(1, engine::saturating_cast<std::uint64_t>(std::floor(room / per_char)));
        return wrap_text(s, static_cast<std::size_t>(budget));
    }
    return {collapse_caption_whitespace(s)};
}

std::u32string ellipsize_button_caption(DfmTahomaFonts& fonts, std::u32string_view s, const DfmCaption& style,
                                        std::uint32_t width) {
    const std::u32string collapsed = collapse_caption_whitespace(s);
    const CaptionMetrics m = caption_metrics(style);
    const float wanted = style.font_size.value_or(m.nominal_size);
    const float size = wanted > 6.0f ? wanted : 6.0f;
    // 24 pixels of the width are kept free, so a button 100 wide has 76 for its text. Widths below
    // that leave 0, not a negative number.
    const double available = std::max<std::int64_t>(std::int64_t{std::max<std::uint32_t>(width, 1)} - 24, 0);
    const std::string utf8 = encode_utf8(collapsed);

    std::function<double(std::u32string_view)> measure;
    // lock and font are declared out here because the measure functions capture them by reference
    // and are called until the end.
    std::optional<text::FaceLock> lock;
    std::shared_ptr<const text::TtFont> font;
    FtCachedFace* face = fonts.ft_face_for_text(engine::saturating_round<std::int32_t>(size), utf8);
    if (face) {
        lock.emplace(face->face->lock());
        // This is the same test that draw_freetype makes, so text the face cannot show in full is
        // measured with the fallback font instead.
        if (!face_has_glyphs(*lock, collapsed)) lock.reset();
    }
    if (lock) {
        measure = [&lock](std::u32string_view t) {
            double w = 0;
            for (const char32_t c : t)
                if (const std::uint32_t g = lock->glyph_index(c); g != 0)
                    if (const auto adv = lock->advance(g)) w += *adv;
            return w;
        };
    } else {
        font = fonts.tt_fallback_for_text(m.size_class, utf8);
        // Without a font nothing can be measured, so the text is returned unshortened.
        if (!font) return collapsed;
        const auto vm = font->vertical_metrics();
        // Converts font units to pixels. With ascent 800, descent -200 and size 14 the scale is
        // 0.014, so an advance of 500 measures 7 pixels.
        const double scale = static_cast<double>(size) / static_cast<double>(vm.ascent - vm.descent);
        measure = [&font, scale](std::u32string_view t) {
            double units = 0;
            std::uint32_t previous = 0;
            for (std::size_t i = 0; i < t.size(); ++i) {
                const std::uint32_t g = font->glyph_index(t[i]);
                units += font->advance(g);
                if (i > 0) units += font->kerning(previous, g);
                previous = g;
            }
            return units * scale;
        };
    }
    // Text that fits is returned without dots.
    if (measure(collapsed) <= available) return collapsed;
    std::u32string prefix;
    for (const char32_t c : collapsed) {
        // Each trial includes the dots, so the kept prefix leaves room for them. If not even the
        // first character fits, the result is the dots alone, however narrow the button.
        if (measure(prefix + c + U"...") > available) break;
        prefix.push_back(c);
    }
    while (!prefix.empty() && is_caption_whitespace(prefix.back())) prefix.pop_back();
    // Trailing whitespace has been dropped by now, so a cut after "Open " reads "Open...".
    return prefix + U"...";
}

std::vector<std::uint8_t> rasterise_caption(DfmTahomaFonts& fonts, std::string_view s, const DfmCaption& style,
                                            std::uint32_t width, std::uint32_t height,
                                            std::span<const DfmCaptionColorSpan> spans) {
    const std::uint32_t W = std::max<std::uint32_t>(width, 1), H = std::max<std::uint32_t>(height, 1);
    // The buffer starts fully transparent, and empty text returns it that way without touching the
    // fonts.
    std::vector<std::uint8_t> pixels(std::size_t{W} * H * 4, 0);
    if (s.empty()) return pixels;
    const CaptionMetrics m = caption_metrics(style);
    const std::u32string decoded = decode_utf8(s);
    // Only variant 1 is shortened. This happens before drawing, so colour spans are applied to the
    // positions of the shortened text.
    const std::u32string prepared = style.variant == 1 ? ellipsize_button_caption(fonts, decoded, style, W) : decoded;
    const Canvas canvas{pixels, W, H};
    // The order matters: the fallback runs only after the first path has failed with the canvas
    // untouched.
    if (!draw_freetype(fonts, prepared, style, m, canvas, spans)) draw_fallback(fonts, prepared, style, m, canvas, spans);
    return pixels;
}

engine::Image render_caption_image_with_color_spans(DfmTahomaFonts& fonts, std::string_view s,
                                                    const DfmCaption& style, std::uint32_t width,
                                                    std::uint32_t height, std::span<const DfmCaptionColorSpan> spans) {
    // The size is raised to one just as in rasterise_caption, so it matches the number of pixels
    // passed along.
    return skin::atlas_cache::build_rgba_image(std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(height, 1),
                                               rasterise_caption(fonts, s, style, width, height, spans));
}

engine::Image render_caption_image(DfmTahomaFonts& fonts, std::string_view s, const DfmCaption& style,
                                   std::uint32_t width, std::uint32_t height) {
    // With no spans, every character takes the caption's own colour.
    return render_caption_image_with_color_spans(fonts, s, style, width, height, {});
}

}  // namespace yeln_dfm_client::tahoma_font
