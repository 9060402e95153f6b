/*
 * Covers caption drawing from the choice of font to the finished pixels. A caption's variant, font
 * number and size become metrics; the text's script selects a face, and the text is then wrapped
 * or shortened, aligned and drawn into an RGBA buffer. Text the FreeType face cannot show goes
 * through a second font path. DfmTahomaFonts keeps the opened faces between calls, and asking it
 * for a face also sets that face's size, so measurements are valid only until another size is
 * requested.
 */
#include "yeln_dfm_client/tahoma_font.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace yeln_dfm_client::tahoma_font;
using yeln_dfm_client::widget::pack_caption_color;

constexpr std::uint32_t WHITE = pack_caption_color(255, 255, 255, 255);
constexpr std::uint32_t RED = pack_caption_color(255, 0, 0, 255);
constexpr std::uint32_t GREEN = pack_caption_color(0, 255, 0, 255);
constexpr std::uint32_t BLUE = pack_caption_color(0, 0, 255, 255);

// Font and font size stay unset, so the pixel size follows from the variant alone: 14 for a label,
// for example.
DfmCaption style(std::uint8_t variant, std::uint32_t colour = WHITE) {
    DfmCaption c;
    c.variant = variant;
    c.color = colour;
    return c;
}

// The start values are chosen so that the first inked pixel replaces all four. Without ink max_x
// stays at -1, which is what any() tests.
struct Ink {
    std::int64_t min_x = INT64_MAX, max_x = -1, min_y = INT64_MAX, max_y = -1;
    bool any() const { return max_x >= 0; }
};

Ink ink_of(const std::vector<std::uint8_t>& px, std::uint32_t w) {
    Ink ink;
    for (std::size_t i = 0; i + 4 <= px.size(); i += 4) {
        if (px[i + 3] == 0) continue;
        // With a width of 40, byte 328 belongs to pixel 82, which is column 2 of row 2. Any alpha
        // above zero counts as ink, so faint edge pixels widen the box.
        const auto x = static_cast<std::int64_t>(i / 4 % w), y = static_cast<std::int64_t>(i / 4 / w);
        ink.min_x = std::min(ink.min_x, x), ink.max_x = std::max(ink.max_x, x);
        ink.min_y = std::min(ink.min_y, y), ink.max_y = std::max(ink.max_y, y);
    }
    return ink;
}

// Width of a text on the caption face at a size, as the shortening measures it.
std::int64_t ft_width(DfmTahomaFonts& fonts, std::u32string_view text, std::int32_t size) {
    // This call also sets the face to the wanted size, so it must come before the advances are
    // read. Characters without a glyph add nothing, and -1 means that no face could be opened.
    FtCachedFace* face = fonts.ft_face_for_text(size, encode_utf8(text));
    if (!face) return -1;
    const auto lock = face->face->lock();
    std::int64_t w = 0;
    for (const char32_t c : text)
        if (const auto g = lock.glyph_index(c)) w += lock.advance(g).value_or(0);
    return w;
}

TEST(CaptionFonts, SizeClassesAndPixelSizes) {
    struct Case {
        const char* name;
        std::uint8_t variant;
        std::optional<std::uint32_t> font;
        std::optional<float> font_size;
        std::uint8_t size_class;
        std::int32_t ft_px;
        float fallback_px;
        float threshold;
    };
    // The class is taken from the size before rounding: 11.9 is drawn by FreeType at 12 but stays
    // in class 0, while 12 is class 1. A known font number comes before the variant, and an
    // unknown one such as 9 leaves the variant's default in place. Classes 3 and 4 use the lower
    // coverage threshold of 0.3.
    const std::vector<Case> cases = {
        {"label default", 3, {}, {}, 1, 14, 14, 0.4f},
        {"outlined ignores the size", 4, 2, 20.0f, 5, 12, 14, 0.4f},
        {"font 4 is bold 18", 0, 4, {}, 3, 18, 18, 0.3f},
        {"font 5 is 24", 3, 5, {}, 4, 24, 24, 0.3f},
        {"font 3 is class 0", 3, 3, {}, 0, 14, 14, 0.4f},
        {"font beats the padded block", 2, 1, {}, 1, 14, 14, 0.4f},
        {"padded block", 2, {}, {}, 4, 24, 24, 0.3f},
        {"unknown font number", 2, 9, {}, 4, 24, 24, 0.3f},
        {"11.9 rounds for FreeType only", 3, {}, 11.9f, 0, 12, 11.9f, 0.4f},
        {"12", 3, {}, 12.0f, 1, 12, 12, 0.4f},
        {"13", 3, {}, 13.0f, 2, 13, 13, 0.4f},
        {"16.9", 3, {}, 16.9f, 3, 17, 16.9f, 0.3f},
        {"17", 3, {}, 17.0f, 4, 17, 17, 0.3f},
        {"tiny sizes stop at 6", 3, {}, 3.0f, 0, 6, 3, 0.4f},
    };
    for (const auto& c : cases) {
        DfmCaption s = style(c.variant);
        s.font = c.font;
        s.font_size = c.font_size;
        const CaptionMetrics m = caption_metrics(s);
        EXPECT_EQ(m.size_class, c.size_class) << c.name;
        EXPECT_EQ(m.ft_pixel_size, c.ft_px) << c.name;
        EXPECT_FLOAT_EQ(m.fallback_pixel_size, c.fallback_px) << c.name;
        EXPECT_FLOAT_EQ(m.coverage_threshold, c.threshold) << c.name;
    }
    // Every ordered comparison with NaN is false, so it passes limits written as simple
    // comparisons. It must still end at the smallest class and size, because converting NaN to an
    // integer is undefined.
    DfmCaption nan = style(3);
    nan.font_size = std::nanf("");
    EXPECT_EQ(caption_metrics(nan).size_class, 0);
    EXPECT_EQ(caption_metrics(nan).ft_pixel_size, 6);
}

TEST(CaptionFonts, FacesByScriptAndResizedOnlyOnChange) {
    DfmTahomaFonts fonts;
    EXPECT_EQ(fonts.face_key_for_text(""), FACE_KEY_TAHOMA);
    // One Han character moves the whole text to the CJK face, Latin part included. Kana do not,
    // and the language only chooses between the simplified and the traditional face.
    EXPECT_EQ(fonts.face_key_for_text("Lv 10 \xE4\xBD\xA0"), FACE_KEY_CJK_SC);
    EXPECT_EQ(fonts.face_key_for_text("\xE3\x81\x82"), FACE_KEY_TAHOMA);
    fonts.language = LANGUAGE_TRADITIONAL_CHINESE;
    EXPECT_EQ(fonts.face_key_for_text("\xE4\xBD\xA0"), FACE_KEY_CJK_TC);
    fonts.language = 0;

    FtCachedFace* first = fonts.ft_face_for_text(14, "a");
    ASSERT_NE(first, nullptr);
    // Opening at 14 is the first size change. The loop asks for 14, which costs nothing, then 18
    // and 14 again, which makes three. The face object stays the same throughout, so a pointer
    // kept from an earlier call sees the new size.
    for (const std::int32_t size : {14, 18, 14}) EXPECT_EQ(fonts.ft_face_for_text(size, "b"), first);
    EXPECT_EQ(first->face->size_changes(), 3u);
    ASSERT_EQ(fonts.ft_face_for_text(-20, "c"), first);
    EXPECT_EQ(first->face->lock().pixel_size(), 20);
    EXPECT_EQ(first->face->size_changes(), 4u);

    FtCachedFace* cjk = fonts.ft_face_for_text(14, "\xE4\xBD\xA0");
    ASSERT_NE(cjk, nullptr);
    EXPECT_NE(cjk, first);
    EXPECT_NE(cjk->face->lock().glyph_index(U'\u4F60'), 0u);
    EXPECT_NE(cjk->face->lock().glyph_index(U'A'), 0u);  // Latin letters come from the CJK face too

    const auto tahoma = fonts.tt_fallback_for_text(1, "x");
    ASSERT_TRUE(tahoma);
    EXPECT_EQ(fonts.tt_fallback_for_text(1, "y"), tahoma);
    EXPECT_NE(fonts.tt_fallback_for_text(3, "y"), tahoma);  // one font per size class
    EXPECT_TRUE(fonts.tt_fallback_for_text(1, "\xE4\xBD\xA0"));
}

TEST(CaptionFonts, SystemFontsFollowTheWindowsOnesWithTheDebianCopies) {
    // Classes 3 and 4 share the bold list. The checks go by position, so a path inserted near the
    // front shifts the indexes below.
    const auto bold = system_font_candidates(3);
    ASSERT_EQ(bold.size(), 8u);
    EXPECT_EQ(bold.front(), "/System/Library/Fonts/Supplemental/Tahoma Bold.ttf");
    EXPECT_EQ(bold[2], "C:\\Windows\\Fonts\\tahomabd.ttf");
    EXPECT_EQ(bold[4], "/usr/share/wine/fonts/tahomabd.ttf");
    EXPECT_EQ(system_font_candidates(4), bold);
    const auto regular = system_font_candidates(0);
    EXPECT_EQ(regular.front(), "/System/Library/Fonts/Supplemental/Tahoma.ttf");
    EXPECT_EQ(regular[1], "C:\\Windows\\Fonts\\tahoma.ttf");
    EXPECT_EQ(regular[2], "/usr/share/wine/fonts/tahoma.ttf");
}

TEST(CaptionRaster, NothingVisibleGivesTransparentImages) {
    DfmTahomaFonts fonts;
    const std::vector<std::uint8_t> clear(40 * 20 * 4, 0);
    EXPECT_EQ(rasterise_caption(fonts, "", style(3), 40, 20, {}), clear);
    EXPECT_EQ(rasterise_caption(fonts, "   ", style(4), 40, 20, {}), clear);
    EXPECT_EQ(rasterise_caption(fonts, "Hello", style(3, pack_caption_color(255, 255, 255, 0)), 40, 20, {}), clear);
    // A texture cannot have a side of 0, so an empty size becomes a single transparent pixel.
    const engine::Image image = render_caption_image(fonts, "", style(0), 0, 0);
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(image.data, std::vector<std::uint8_t>(4, 0));
    ASSERT_TRUE(image.sampler);
    EXPECT_EQ(image.sampler->mipmap_filter, engine::gpu::FilterMode::Nearest);
}

// White fill over transparent black keeps r == a; outline pixels are darker than their alpha.
bool has_outline(const std::vector<std::uint8_t>& px) {
    // The test works for white text only: a green fill has no red at all and would be taken for an
    // outline.
    for (std::size_t i = 0; i + 4 <= px.size(); i += 4)
        if (px[i + 3] != 0 && px[i] < px[i + 3]) return true;
    return false;
}

TEST(CaptionRaster, OnlyTheSmallCaptionIsOutlined) {
    DfmTahomaFonts fonts;
    DfmCaption plain_small = style(4);
    plain_small.no_outline = true;
    struct Case {
        const char* name;
        DfmCaption style;
        bool outlined;
    };
    for (const auto& c : {Case{"variant 4", style(4), true}, Case{"variant 4, no outline", plain_small, false},
                          Case{"label", style(3), false}, Case{"button", style(0), false},
                          Case{"block", style(2), false}}) {
        const auto px = rasterise_caption(fonts, "Wide 42", c.style, 80, 30, {});
        EXPECT_TRUE(ink_of(px, 80).any()) << c.name;
        EXPECT_EQ(has_outline(px), c.outlined) << c.name;
    }
    // The fallback path outlines the same way (kana are not in the caption face).
    EXPECT_TRUE(has_outline(rasterise_caption(fonts, "A\xE3\x81\x82", style(4), 80, 30, {})));
    EXPECT_FALSE(has_outline(rasterise_caption(fonts, "A\xE3\x81\x82", style(3), 80, 30, {})));
}

TEST(CaptionRaster, SpansColourCharactersByIndex) {
    DfmTahomaFonts fonts;
    // The end of a span is exclusive and a later span wins over an earlier one, so only character
    // 2 is blue. The two together cover all five characters, and the green of the style must not
    // appear.
    const std::vector<DfmCaptionColorSpan> spans = {{0, 5, RED}, {2, 3, BLUE}};
    const std::uint32_t W = 100, H = 20;
    const auto px = rasterise_caption(fonts, "HHHHH", style(3, GREEN), W, H, spans);
    const std::int64_t advance = ft_width(fonts, U"H", 14);
    ASSERT_GT(advance, 4);
    // Left-aligned labels start at the side padding of 2.
    const auto colour_at_char = [&](std::int64_t k) {
        std::set<std::string> seen;
        // One column is left out on either side of the character, so the soft edge of a neighbour
        // is not counted. The advance was required to be above 4, which leaves at least three
        // columns to look at.
        for (std::int64_t x = 2 + k * advance + 1; x < 2 + (k + 1) * advance - 1; ++x)
            for (std::uint32_t y = 0; y < H; ++y) {
                const std::size_t i = (y * W + static_cast<std::uint32_t>(x)) * 4;
                if (px[i + 3] == 0) continue;
                seen.insert(px[i] ? "red" : px[i + 1] ? "green" : px[i + 2] ? "blue" : "black");
            }
        return seen;
    };
    for (const std::int64_t k : {0, 1, 3, 4}) EXPECT_EQ(colour_at_char(k), std::set<std::string>{"red"}) << k;
    EXPECT_EQ(colour_at_char(2), std::set<std::string>{"blue"});
}

TEST(CaptionRaster, LinesAreCentredVerticallyAndAlignedWithPaddings) {
    DfmTahomaFonts fonts;
    const std::uint32_t W = 120, H = 40;
    // One label line: block = floor(1.25 × 14) = 17, top = (40 − 17) / 2 = 11,
    // baseline = 11 + round(0.82 × 14) = 22.
    FtCachedFace* face = fonts.ft_face_for_text(14, "H");
    ASSERT_NE(face, nullptr);
    // The glyph's left and top are its distance from the pen position and its height above the
    // baseline. They turn the expected pen position into the expected first inked column and row.
    const auto bitmap = face->face->lock().render(face->face->lock().glyph_index(U'H'));
    ASSERT_TRUE(bitmap);
    const std::int64_t w = ft_width(fonts, U"HH", 14);
    struct Case {
        std::uint8_t alignment;
        std::int64_t start;
    };
    // Alignment 0 starts at the side padding of 2, 1 centres the text in the full width, and 2
    // ends 2 pixels before the right edge.
    for (const Case c : {Case{0, 2}, Case{1, (W - w) / 2}, Case{2, W - w - 2}}) {
        DfmCaption s = style(3);
        s.alignment = c.alignment;
        const Ink ink = ink_of(rasterise_caption(fonts, "HH", s, W, H, {}), W);
        ASSERT_TRUE(ink.any());
        EXPECT_EQ(ink.min_x, c.start + bitmap->left) << int(c.alignment);
        EXPECT_EQ(ink.min_y, 22 - bitmap->top) << int(c.alignment);
        EXPECT_EQ(ink.max_y, 22 - bitmap->top + std::int64_t{bitmap->rows} - 1);
    }
    // A right-aligned line wider than the image starts at 0 and loses its end.
    DfmCaption right = style(0);
    right.alignment = 2;
    const Ink clipped = ink_of(rasterise_caption(fonts, "HHHHHHHHHH", right, 30, 20, {}), 30);
    EXPECT_EQ(clipped.min_x, bitmap->left);
}

TEST(CaptionRaster, WrapsOnlyWhenTheHeightAllows) {
    const std::u32string text = U"one two three four five six";
    struct Case {
        const char* name;
        std::uint8_t variant;
        std::uint32_t height;
        bool fallback;
        std::size_t lines;
    };
    // Budget: (120 − 2 × side padding) / (pixel size / 2) characters.
    const std::vector<Case> cases = {
        {"label at pixel size + 4", 3, 18, false, 1},
        {"label at pixel size + 5", 3, 19, false, 2},
        {"button never wraps", 0, 200, false, 1},
        {"small caption on FreeType", 4, 200, false, 1},
        {"small caption on fallback at 20", 4, 20, true, 1},
        {"small caption on fallback at 21", 4, 21, true, 2},
        {"block", 2, 200, false, 4},
    };
    // A label gets (120 - 4) / 7, so 16 characters: "one two three" has 13 and " four" would make
    // 18, which gives two lines. The block counts 12 pixels a character, so with its padding fewer
    // than ten fit, "three four" is split and four lines result.
    for (const auto& c : cases)
        EXPECT_EQ(caption_lines(text, style(c.variant), 120, c.height, c.fallback).size(), c.lines) << c.name;
    // Runs of white space shrink to one space and the ends are trimmed even when the height allows
    // no wrapping.
    EXPECT_EQ(caption_lines(U"  a \t b  ", style(3), 120, 18, false), std::vector<std::u32string>{U"a b"});
}

TEST(CaptionRaster, ButtonCaptionsShortenWithThreeDots) {
    DfmTahomaFonts fonts;
    const DfmCaption button = style(1);
    // 24 pixels of the width are kept free, so nothing is left for the text here. The dots are
    // returned even though they do not fit either.
    EXPECT_EQ(ellipsize_button_caption(fonts, U"OK", button, 24), U"...");
    EXPECT_EQ(ellipsize_button_caption(fonts, U"  OK  ", button, 200), U"OK");

    // Room for "ab ..." exactly: the cut falls after the space, which goes.
    const std::int64_t room = ft_width(fonts, U"ab ...", 14);
    EXPECT_EQ(ellipsize_button_caption(fonts, U"ab cdefgh", button, static_cast<std::uint32_t>(room + 24)), U"ab...");
    // Every prefix that fits is kept.
    const std::int64_t wider = ft_width(fonts, U"ab cd...", 14);
    EXPECT_EQ(ellipsize_button_caption(fonts, U"ab cdefgh", button, static_cast<std::uint32_t>(wider + 24)), U"ab cd...");

    // The drawn caption ends in the dots: it is narrower than the unshortened one.
    const Ink shortened = ink_of(rasterise_caption(fonts, "A rather long caption", button, 60, 20, {}), 60);
    ASSERT_TRUE(shortened.any());
    // Of the 60 pixels, 36 remain for the text; the other 4 are slack for where it starts.
    EXPECT_LE(shortened.max_x, 60 - 24 + 4);
}

TEST(CaptionRaster, HostileFontSizesStaySafe) {
    DfmTahomaFonts fonts;
    // 1e30 has no 32-bit integer value, so the size has to be limited before it is converted. The
    // kana makes the fallback font meet these sizes too, and 200 is a variant without settings of
    // its own. Whatever the input, the buffer keeps 50 x 30 x 4 bytes.
    for (const float size : {1e30f, -1e30f, std::nanf(""), -5.0f, 0.0f, 5000.0f}) {
        for (const std::uint8_t variant : {std::uint8_t{1}, std::uint8_t{3}, std::uint8_t{200}}) {
            DfmCaption s = style(variant);
            s.font_size = size;
            EXPECT_EQ(rasterise_caption(fonts, "Size \xE3\x81\x82 test", s, 50, 30, {}).size(), 50u * 30 * 4) << size;
        }
    }
}

TEST(CaptionRaster, TextTheFaceLacksGoesThroughTheFallbackFont) {
    DfmTahomaFonts fonts;
    // Kana are not CJK here, so Tahoma is asked and fails the glyph check.
    const auto kana = rasterise_caption(fonts, "A\xE3\x81\x82", style(3), 60, 20, {});
    EXPECT_TRUE(ink_of(kana, 60).any());
    // These two characters are Han, so a CJK face is chosen by script, unlike for the kana above.
    // Only the presence of ink is checked, not which font drew it.
    const auto cjk = rasterise_caption(fonts, "\xE4\xBD\xA0\xE5\xA5\xBD", style(3), 60, 20, {});
    EXPECT_TRUE(ink_of(cjk, 60).any());
}

}  // namespace
