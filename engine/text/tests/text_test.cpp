/*
 * Exercises font loading, face locking, outline rasterising, atlas packing, line layout and the
 * plugin's atlas cache, using embedded fonts and built ones. Helpers open faces, add up advances
 * and turn a layout back into strings, so expected widths are derived from the font instead of
 * being written as pixel numbers. The tahoma and noto_sc faces are shared by several tests through
 * function statics. Code that renders or measures advances through a lock therefore sets its pixel
 * size first.
 */
#include "engine/text/plugin.hpp"
#include "engine/text/text.hpp"

#include "crafted_fonts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace engine::text;

// The checks are non-fatal because a fatal gtest assertion cannot be used in a function that
// returns a value. A failure is recorded and null comes back, so a caller must be ready for a null
// face.
std::shared_ptr<FontFace> open_face(std::string_view file, std::uint32_t index = 0) {
    auto font = Font::embedded(file, index);
    EXPECT_TRUE(font.has_value()) << file;
    if (!font) return nullptr;
    auto face = FontFace::open(*font);
    EXPECT_TRUE(face.has_value()) << file;
    return face ? *face : nullptr;
}

// Opened on the first call and then kept for the whole run. A test that needs an untouched face,
// such as the one counting size changes, opens its own instead.
const std::shared_ptr<FontFace>& tahoma() {
    static const auto face = open_face(TAHOMA_FILE);
    return face;
}
const std::shared_ptr<FontFace>& noto_sc() {
    static const auto face = open_face(NOTO_SANS_CJK_FILE, NOTO_SANS_CJK_SC_INDEX);
    return face;
}

// Adds up the advances of single glyphs, one per code point, with no kerning between them. A
// failed advance counts as 0. The lock ends with the function, so the face is free again when the
// caller compares the sum with a layout.
std::int32_t advance_of(const std::shared_ptr<FontFace>& face, std::int32_t size, std::u32string_view text) {
    auto lock = face->lock();
    EXPECT_TRUE(lock.set_pixel_size(size));
    std::int32_t sum = 0;
    for (char32_t c : text) sum += lock.advance(lock.glyph_index(c)).value_or(0);
    return sum;
}

// Compares the names stored inside the fonts. Two of the cases share one collection file and
// differ by index alone, so the family name is what shows that the right face was picked.
TEST(Fonts, EmbeddedFacesAreTheNamedOnes) {
    struct Case {
        std::string_view file;
        std::uint32_t index;
        std::string family;
        std::string style;
    };
    const Case cases[] = {
        {TAHOMA_FILE, 0, "Tahoma", "Regular"},
        {TAHOMA_BOLD_FILE, 0, "Tahoma", "Bold"},
        {NOTO_SANS_CJK_FILE, NOTO_SANS_CJK_SC_INDEX, "Noto Sans CJK SC", "Regular"},
        {NOTO_SANS_CJK_FILE, NOTO_SANS_CJK_TC_INDEX, "Noto Sans CJK TC", "Regular"},
    };
    for (const auto& c : cases) {
        auto font = Font::embedded(c.file, c.index);
        ASSERT_TRUE(font.has_value()) << c.file << ": " << font.error().message();
        EXPECT_EQ(font->family_name(), c.family);
        EXPECT_EQ(font->style_name(), c.style);
    }
}

// Separates two failures: bytes that do not form a font give InvalidFont, while a readable font
// asked for a face it does not hold gives NoSuchFace.
TEST(Fonts, BadBytesAndMissingFacesAreErrors) {
    const auto tahoma_bytes = *embedded_file(TAHOMA_FILE);
    const std::vector<std::uint8_t> garbage(4096, 0x7f);
    // Sixty-four bytes hold the 12-byte header and three 16-byte table records, so the data begins
    // like a real font but the tables it points to are cut off.
    const std::vector<std::uint8_t> truncated(tahoma_bytes.begin(), tahoma_bytes.begin() + 64);
    struct Case {
        std::span<const std::uint8_t> bytes;
        std::uint32_t index;
        TextErrorKind kind;
    };
    const Case cases[] = {
        {{}, 0, TextErrorKind::InvalidFont},
        {garbage, 0, TextErrorKind::InvalidFont},
        {truncated, 0, TextErrorKind::InvalidFont},
        {tahoma_bytes, 1, TextErrorKind::NoSuchFace},
        {*embedded_file(NOTO_SANS_CJK_FILE), 10, TextErrorKind::NoSuchFace},
    };
    for (const auto& c : cases) {
        auto font = Font::from_bytes(c.bytes, c.index);
        ASSERT_FALSE(font.has_value()) << c.bytes.size() << " bytes, face " << c.index;
        EXPECT_EQ(font.error().kind(), c.kind) << font.error().message();
        EXPECT_FALSE(font.error().message().empty());
    }
    EXPECT_FALSE(Font::embedded("missing.ttf").has_value());
}

TEST(Fonts, EmbeddedBytesAreReadInPlaceAndCopiedBytesOutliveTheirSource) {
    const auto embedded = embedded_file(NOTO_SANS_CJK_FILE);
    ASSERT_TRUE(embedded);
    const auto sc = Font::embedded(NOTO_SANS_CJK_FILE, NOTO_SANS_CJK_SC_INDEX);
    const auto tc = Font::from_static_bytes(*embedded, NOTO_SANS_CJK_TC_INDEX);
    ASSERT_TRUE(sc && tc);
    // Equal data pointers prove that neither font copied the embedded bytes, even though they open
    // different faces of the collection. With static bytes there is nothing to keep alive, hence
    // the empty owner.
    EXPECT_EQ(sc->bytes().data(), embedded->data());
    EXPECT_EQ(tc->bytes().data(), embedded->data());
    EXPECT_FALSE(sc->owner());

    // A copied font and its faces keep the bytes after the caller's buffer is gone.
    std::optional<Font> copied;
    {
        const auto tahoma = embedded_file(TAHOMA_FILE);
        ASSERT_TRUE(tahoma);
        std::vector<std::uint8_t> buffer(tahoma->begin(), tahoma->end());
        auto font = Font::from_bytes(buffer);
        ASSERT_TRUE(font);
        EXPECT_NE(font->bytes().data(), buffer.data());
        copied = std::move(*font);
        // Wiped before the buffer is freed, so a font still pointing at it would read zeros here
        // instead of passing by luck on leftover memory.
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    }
    auto face = FontFace::open(*copied);
    ASSERT_TRUE(face);
    EXPECT_EQ(copied->owner().use_count(), 2);  // shared with the face, not copied again
    // Now the face alone holds the bytes. Rendering after this point shows that a face does not
    // need its Font to stay around.
    copied.reset();
    auto lock = (*face)->lock();
    ASSERT_TRUE(lock.set_pixel_size(16));
    const auto bitmap = lock.render(lock.glyph_index(U'A'));
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_GT(bitmap->width, 0u);
}

// Uses a face of its own, because the change counter belongs to the face and other tests would add
// to a shared one.
TEST(FontFace, SizeIsSetOnlyWhenItChanges) {
    auto face = open_face(TAHOMA_FILE);
    ASSERT_TRUE(face);
    auto lock = face->lock();
    // The first 14 is a change, the second is not, 18 and the next 14 are, and -14 counts as the
    // 14 already set. That makes three changes.
    for (std::int32_t size : {14, 14, 18, 14, -14}) EXPECT_TRUE(lock.set_pixel_size(size)) << size;
    EXPECT_EQ(face->size_changes(), 3u);
    EXPECT_EQ(lock.pixel_size(), 14);
    // Zero, a huge size and INT32_MIN, whose magnitude does not fit in an int32, are refused, and
    // a refused size must leave the earlier one in place.
    for (std::int32_t size : {0, 100000, INT32_MIN}) EXPECT_FALSE(lock.set_pixel_size(size)) << size;
    EXPECT_EQ(lock.pixel_size(), 14);
}

TEST(FontFace, GlyphCoverageAndMissingGlyphs) {
    auto lock = tahoma()->lock();
    ASSERT_TRUE(lock.set_pixel_size(14));
    const auto a = lock.glyph_index(U'A');
    ASSERT_NE(a, 0u);
    auto bitmap = lock.render(a);
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_GT(bitmap->width, 0u);
    EXPECT_GT(bitmap->rows, 0u);
    EXPECT_LE(bitmap->rows, 14u);
    // One coverage value per pixel with no padding between rows, so callers can index by row times
    // width.
    EXPECT_EQ(bitmap->coverage.size(), std::size_t{bitmap->width} * bitmap->rows);
    EXPECT_TRUE(std::any_of(bitmap->coverage.begin(), bitmap->coverage.end(), [](auto v) { return v > 128; }));
    EXPECT_GT(bitmap->advance, 0);
    const auto m = lock.metrics();
    EXPECT_GT(m.ascender, 0);
    EXPECT_LT(m.descender, 0);
    // The descender is negative, so subtracting it gives the full extent from top to bottom; lines
    // set this far apart do not overlap.
    EXPECT_GE(m.line_height, m.ascender - m.descender);
    // Kana, Hangul and ideographs are not in Tahoma; the CJK face has ideographs.
    for (char32_t c : {U'\u3042', U'\uAC00', U'\u4E2D'}) EXPECT_EQ(lock.glyph_index(c), 0u) << std::uint32_t(c);
    // The lock is re-entrant: measuring while holding it must not deadlock.
    const std::shared_ptr<FontFace> faces[] = {tahoma()};
    EXPECT_GT(measure_text(faces, "A", LayoutOptions{}).width, 0);
}

// Runs both outline formats through the same steps: find the glyph, scale it, draw it. The two CJK
// cases also read different entries of the collection's offset table.
TEST(TtFont, RasterisesTrueTypeAndCffFaces) {
    struct Case {
        std::string_view file;
        std::uint32_t index;
        char32_t c;
    };
    for (const Case c : {Case{TAHOMA_FILE, 0, U'A'}, Case{NOTO_SANS_CJK_FILE, NOTO_SANS_CJK_SC_INDEX, U'\u4E2D'},
                         Case{NOTO_SANS_CJK_FILE, NOTO_SANS_CJK_TC_INDEX, U'\u9AD4'}}) {
        // The Font here is a temporary that dies with the statement. That works because
        // TtFont::open copies the bytes into its own buffer.
        auto font = TtFont::open(*Font::embedded(c.file, c.index));
        ASSERT_TRUE(font.has_value()) << c.file;
        const auto& f = **font;
        const auto glyph = f.glyph_index(c.c);
        ASSERT_NE(glyph, 0u);
        const float scale = f.scale_for_pixel_height(14.0f);
        const auto vm = f.vertical_metrics();
        // Recomputes the scale from the metrics: the pixel height divided by ascent minus descent,
        // both in font units.
        EXPECT_FLOAT_EQ(scale, 14.0f / static_cast<float>(vm.ascent - vm.descent));
        EXPECT_GT(f.advance(glyph), 0);
        const auto cov = f.rasterize(glyph, scale);
        ASSERT_GT(cov.width, 0u);
        ASSERT_EQ(cov.coverage.size(), std::size_t{cov.width} * cov.height);
        EXPECT_LT(cov.y0, 0);  // the glyph rises above the baseline
        EXPECT_TRUE(std::all_of(cov.coverage.begin(), cov.coverage.end(), [](float v) { return v >= 0 && v <= 1; }));
        EXPECT_GT(*std::max_element(cov.coverage.begin(), cov.coverage.end()), 0.5f);
        // Out-of-range glyphs and scales give nothing rather than reading past the tables.
        EXPECT_TRUE(f.rasterize(0xFFFFFF, scale).coverage.empty());
        // NaN fails every ordered comparison, so this pins the form of the scale check as well as
        // its limit.
        EXPECT_TRUE(f.rasterize(glyph, NAN).coverage.empty());
        EXPECT_TRUE(f.rasterize(glyph, -1.0f).coverage.empty());
        EXPECT_EQ(f.advance(0xFFFFFF), 0);
        EXPECT_EQ(f.glyph_index(0x110000), 0u);
    }
    // Face 0 of a collection takes the header path too, with its offset entry at byte 12.
    EXPECT_EQ(TtFont::open(*Font::embedded(NOTO_SANS_CJK_FILE, 0)).value()->glyph_index(U'A') != 0, true);
}

// Fonts from disk reach the rasteriser, which follows the file's offsets and
// counts unchecked: a built font opens and draws, each broken copy of it is
// refused naming the table (before the check, each read past its table or
// the data, looped, or aborted on an assert).
TEST(TtFont, RefusesFontsWhoseTablesWouldBeReadOutOfBounds) {
    {
        // The valid font comes first as a control: without it, a check that refused everything
        // would pass the loop over broken copies.
        const auto bytes = crafted::valid_font();
        auto font = Font::from_bytes(bytes);
        ASSERT_TRUE(font.has_value()) << font.error().message();
        auto tt = TtFont::open(*font);
        ASSERT_TRUE(tt.has_value()) << tt.error().message();
        for (const char32_t c : {U'A', U'B'}) {  // a simple outline and a composite of it
            const auto glyph = (*tt)->glyph_index(c);
            ASSERT_NE(glyph, 0u);
            const auto cov = (*tt)->rasterize(glyph, (*tt)->scale_for_pixel_height(20.0f));
            EXPECT_GT(cov.width, 0u);
            EXPECT_GT(*std::max_element(cov.coverage.begin(), cov.coverage.end()), 0.5f);
        }
    }
    for (const auto& c : crafted::malformed_fonts()) {
        // The broken copies must still load as a Font, so that the refusal seen below comes from
        // TtFont::open and not from the earlier loading step.
        auto font = Font::from_bytes(c.bytes);
        ASSERT_TRUE(font.has_value()) << c.name << ": " << font.error().message();
        auto tt = TtFont::open(*font);
        ASSERT_FALSE(tt.has_value()) << c.name;
        EXPECT_EQ(tt.error().kind(), TextErrorKind::InvalidFont) << c.name;
        // The colon ties the match to the table prefix of the message, so a font refused over a
        // different table, or for a general reason, fails the test.
        EXPECT_NE(tt.error().message().find(std::string(c.table) + ":"), std::string::npos)
            << c.name << ": " << tt.error().message();
    }
}

// Fills an atlas with the 26 capitals at 40 pixels, enough to force it to grow, then checks that
// placements stay apart, that growth keeps pixels and that a repeated request is answered from the
// cache.
TEST(GlyphAtlas, PacksGlyphsApartAndGrows) {
    GlyphAtlas atlas(tahoma(), 40, 128);
    const auto start_height = atlas.height();
    EXPECT_FALSE(atlas.dirty());
    std::vector<AtlasGlyph> placed;
    {
        std::vector<std::uint32_t> ids;
        {
            auto lock = tahoma()->lock();
            for (char32_t c = U'A'; c <= U'Z'; ++c) ids.push_back(lock.glyph_index(c));
        }
        for (auto id : ids) {
            auto g = atlas.glyph(id);
            ASSERT_TRUE(g.has_value());
            placed.push_back(*g);
        }
    }
    EXPECT_TRUE(atlas.dirty());
    EXPECT_GT(atlas.height(), start_height);
    ASSERT_EQ(atlas.alpha().size(), std::size_t{atlas.width()} * atlas.height());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto& a = placed[i];
        EXPECT_LE(a.x + a.width, atlas.width());
        EXPECT_LE(a.y + a.height, atlas.height());
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const auto& b = placed[j];
            // Two boxes are apart when one ends at or before the start of the other on either
            // axis. Shared edges are allowed: x 0 with width 10 is apart from x 10.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }
    // Pixels survive growth and match a fresh render.
    const auto first = placed.front();
    // Declared outside the block so that the bitmap outlives the lock. The size must match the
    // atlas's 40, or the pixels could not be compared. The glyph placed first is used because it
    // was there before the later ones forced growth.
    std::optional<GlyphBitmap> bitmap;
    {
        auto lock = tahoma()->lock();
        ASSERT_TRUE(lock.set_pixel_size(40));
        bitmap = lock.render(lock.glyph_index(U'A'));
    }
    ASSERT_TRUE(bitmap);
    // The two buffers have different strides: the atlas steps by its full width, the bitmap by the
    // glyph's. In an atlas 128 wide, row 2 column 5 is index 2 * 128 + 5 = 261.
    for (std::uint32_t r = 0; r < first.height; ++r)
        for (std::uint32_t c = 0; c < first.width; ++c)
            ASSERT_EQ(atlas.alpha()[(first.y + r) * atlas.width() + first.x + c], bitmap->coverage[r * first.width + c]);
    // Cleared first so that the dirty check below means something: a cached glyph has to come back
    // at the same place without new pixels being written.
    atlas.clear_dirty();
    // The temporary lock lives until the end of the statement, so the face is still held while
    // atlas.glyph runs. That relies on the lock being re-entrant.
    auto again = atlas.glyph(tahoma()->lock().glyph_index(U'A'));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->x, first.x);
    EXPECT_FALSE(atlas.dirty());
    const auto rgba = atlas.to_rgba();
    EXPECT_EQ(rgba.size(), atlas.alpha().size() * 4);
}

// A layout case whose width is given in characters, so it does not depend on the font's real
// advances. The expected lines leave out spaces, as line_texts does.
struct WrapCase {
    const char* name;
    std::string text;
    float width_in_chars;  // max width as a count of the 'x' advance; 0 for none
    LineBreak mode;
    std::vector<std::string> lines;
};

// Rebuilds each line's text from the byte offsets of its glyphs. Spaces and newlines do not appear
// in the result, so "11 22" on one line reads back as "1122".
std::vector<std::string> line_texts(const TextLayout& layout, std::string_view text) {
    std::vector<std::string> out;
    for (const auto& line : layout.lines) {
        std::string s;
        for (std::size_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
            const auto at = layout.glyphs[g].byte_offset;
            // Takes the lead byte, then extends over continuation bytes of the form 10xxxxxx, so
            // an ideograph gives three bytes. A stray 0xFF is not a continuation byte and is
            // copied as a single byte of its own.
            std::size_t len = 1;
            while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80) ++len;
            s += std::string(text.substr(at, len));
        }
        out.push_back(s);
    }
    return out;
}

// For "111 222" at width 5, word mode moves the whole second word down, while character mode puts
// one more digit on the first line. In "12 345678" at width 4 the long word starts a new line
// before it is split. In the newline case CRLF counts as one break, and the final newline opens an
// empty last line, which makes four lines.
TEST(TextLayout, BreaksLinesByWidth) {
    // Tahoma's digits share one advance, so widths are counts of characters.
    const WrapCase cases[] = {
        {"fits", "11 22", 5, LineBreak::Word, {"1122"}},
        {"word wrap", "111 222", 5, LineBreak::Word, {"111", "222"}},
        {"spaces at the wrap go", "111    222", 4, LineBreak::Word, {"111", "222"}},
        {"long word splits", "1234567", 3, LineBreak::Word, {"123", "456", "7"}},
        {"long word after a short one", "12 345678", 4, LineBreak::Word, {"12", "3456", "78"}},
        {"by character", "111 222", 5, LineBreak::Character, {"1112", "22"}},
        {"characters fill the line", "1234567", 3, LineBreak::Character, {"123", "456", "7"}},
        {"no wrapping", "111 222 333", 2, LineBreak::None, {"111222333"}},
        {"newlines", "1\r\n\n2\n", 0, LineBreak::Word, {"1", "", "2", ""}},
        {"empty", "", 0, LineBreak::Word, {""}},
        {"invalid utf-8 still lays out", "1\xff" "2", 0, LineBreak::Word, {"1\xff" "2"}},
    };
    const auto digit = advance_of(tahoma(), 14, U"0");
    // Guards the assumption that the cases rest on. If digits had different advances, a width in
    // characters would mean nothing, so the test stops here.
    ASSERT_EQ(advance_of(tahoma(), 14, U"1234567"), 7 * digit);
    for (const auto& c : cases) {
        LayoutOptions o;
        o.pixel_size = 14;
        o.line_break = c.mode;
        // A width of 0 leaves max_width unset, which means no limit and not a limit of zero.
        if (c.width_in_chars > 0) o.max_width = c.width_in_chars * static_cast<float>(digit);
        const std::shared_ptr<FontFace> faces[] = {tahoma()};
        const auto layout = layout_text(faces, c.text, o);
        EXPECT_EQ(line_texts(layout, c.text), c.lines) << c.name;
        // Lines of a single glyph are left out, since one glyph cannot be split and may be wider
        // than the limit. Mode None is left out because it ignores the width.
        for (const auto& line : layout.lines)
            if (o.max_width && c.mode != LineBreak::None && line.glyph_count > 1) {
                EXPECT_LE(line.width, *o.max_width) << c.name;
            }
    }
}

// The limit is ten digits. Seven digits, a space and three more exceed it, so the text takes two
// lines, and the shorter second line shows the alignment.
TEST(TextLayout, AlignsAndMeasures) {
    const std::shared_ptr<FontFace> faces[] = {tahoma()};
    const auto digit = static_cast<float>(advance_of(tahoma(), 14, U"0"));
    LayoutOptions o;
    o.pixel_size = 14;
    o.line_height = 20;
    o.max_width = 10 * digit;
    struct Case {
        TextAlign align;
        float second_line_x;
    };
    // Free space on the second line is 10 - 3 = 7 digits: left uses none of it, right all of it,
    // and center half, floored to a whole pixel.
    for (const Case c : {Case{TextAlign::Left, 0}, Case{TextAlign::Center, std::floor(7 * digit / 2)},
                         Case{TextAlign::Right, 7 * digit}}) {
        o.align = c.align;
        const auto layout = layout_text(faces, "1234567 123", o);
        ASSERT_EQ(layout.lines.size(), 2u);
        EXPECT_FLOAT_EQ(layout.lines[1].x, c.second_line_x);
        EXPECT_FLOAT_EQ(layout.glyphs[layout.lines[1].first_glyph].x, c.second_line_x);
        EXPECT_FLOAT_EQ(layout.height, 40);
        // The width reported is that of the widest line, seven digits, and not the ten-digit limit
        // that alignment works against.
        EXPECT_FLOAT_EQ(layout.width, 7 * digit);
        EXPECT_FLOAT_EQ(layout.glyphs[layout.lines[1].first_glyph].baseline - layout.glyphs[0].baseline, 20);
    }
    // With neither a limit nor a line height set, the text stays on one line and the height falls
    // back to the face's own line height at that size.
    LayoutOptions intrinsic;
    intrinsic.pixel_size = 14;
    const auto size = measure_text(faces, "12 34", intrinsic);
    EXPECT_FLOAT_EQ(size.width, static_cast<float>(advance_of(tahoma(), 14, U"12 34")));
    auto lock = tahoma()->lock();
    ASSERT_TRUE(lock.set_pixel_size(14));
    EXPECT_FLOAT_EQ(size.height, lock.metrics().line_height);
}

// A glyph's face field is an index into the faces span: 0 is Tahoma, 1 the CJK face. A character
// missing from the first face is looked for in the next.
TEST(TextLayout, CjkComesFromTheFallbackFaceAndBreaksBetweenIdeographs) {
    const std::shared_ptr<FontFace> faces[] = {tahoma(), noto_sc()};
    LayoutOptions o;
    o.pixel_size = 16;
    const std::string text = "A\u4E2D\u6587\u3042";
    const auto one_line = layout_text(faces, text, o);
    ASSERT_EQ(one_line.glyphs.size(), 4u);
    EXPECT_EQ(one_line.glyphs[0].face, 0u);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(one_line.glyphs[i].face, 1u) << i;
        EXPECT_NE(one_line.glyphs[i].glyph, 0u) << i;
    }
    // Ideographs break on their own even in word mode.
    o.max_width = one_line.glyphs[2].x + 1;
    // The limit is one pixel past the start of the third glyph, so the first line has room for A
    // and one ideograph. Two ideographs side by side do not fit either, so the last two each get
    // their own line.
    const auto wrapped = layout_text(faces, text, o);
    EXPECT_EQ(line_texts(wrapped, text), (std::vector<std::string>{"A\u4E2D", "\u6587", "\u3042"}));
    // Without the fallback the ideographs take the missing glyph.
    const std::shared_ptr<FontFace> only_tahoma[] = {tahoma()};
    EXPECT_EQ(layout_text(only_tahoma, text, LayoutOptions{}).glyphs[1].glyph, 0u);
    // With no faces the layout has no lines, unlike empty text with a face, which gives one empty
    // line.
    EXPECT_TRUE(layout_text(std::span<const std::shared_ptr<FontFace>>{}, text, o).lines.empty());
}

// The expected widths are measured before the threads start. The threads then switch two shared
// faces between sizes 12 and 30, so a size change that slipped into another thread's measurement
// would show as a wrong width.
TEST(TextLayout, FacesAreSafeToShareBetweenThreads) {
    const std::shared_ptr<FontFace> faces[] = {tahoma(), noto_sc()};
    LayoutOptions a, b;
    a.pixel_size = 12;
    b.pixel_size = 30;
    const std::string text = "Hello \u4E16\u754C 123";
    const float wa = measure_text(faces, text, a).width, wb = measure_text(faces, text, b).width;
    std::vector<std::thread> threads;
    // One slot per thread, so the counts need no atomics; they are added up after the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Neighbouring threads start on opposite sizes: 0 and 2 with size 30, 1 and 3 with
                // size 12, and each swaps on every pass.
                const auto& o = (t + i) % 2 ? a : b;
                if (measure_text(faces, text, o).width != ((t + i) % 2 ? wa : wb)) ++wrong[t];
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(std::accumulate(wrong.begin(), wrong.end(), 0), 0);
}

}  // namespace

namespace {

// Follows the cache through a font's life: one face per font, one atlas per face and size, a fresh
// face when the asset is replaced, and atlases dropped once the font is removed. The plugin must
// be added first, as the Font assets and the FontAtlasSet are fetched from the world right after.
TEST(FontAtlasSet, OneFacePerFontAndOneAtlasPerSizeUntilTheFontGoes) {
    engine::App app;
    app.add_plugins(TextPlugin{});
    auto& fonts = *app.world().get_resource_mut<engine::Assets<Font>>();
    const auto handle = fonts.add(*Font::embedded(TAHOMA_FILE));
    auto& set = *app.world().get_resource_mut<FontAtlasSet>();
    auto face = set.face(handle, *fonts.get(handle));
    ASSERT_TRUE(face.has_value());
    EXPECT_EQ(set.face(handle, *fonts.get(handle)).value(), *face);
    auto& a14 = set.atlas(*face, 14);
    EXPECT_EQ(&set.atlas(*face, 14), &a14);
    set.atlas(*face, 18);
    EXPECT_EQ(set.atlas_count(), 2u);
    // a14 is used after the size 18 atlas was added, so growing the set must not move existing
    // atlases. Drawing into one marks that one dirty and leaves the other out of the list.
    ASSERT_TRUE(a14.glyph(36).has_value());
    EXPECT_EQ(set.dirty_atlases(), std::vector<GlyphAtlas*>{&a14});

    // A replaced font under the same id gets a fresh face.
    fonts.get_mut(handle)->operator=(*Font::embedded(TAHOMA_BOLD_FILE));
    auto bold = set.face(handle, *fonts.get(handle));
    ASSERT_TRUE(bold.has_value());
    EXPECT_NE(*bold, *face);
    // Both atlases of the old face are gone here, so a14 must not be used from this point on.
    EXPECT_EQ(set.atlas_count(), 0u);
    set.atlas(*bold, 14);

    // So does another face of the same collection, read from the same bytes.
    const auto cjk = fonts.add(*Font::embedded(NOTO_SANS_CJK_FILE, NOTO_SANS_CJK_SC_INDEX));
    auto sc = set.face(cjk, *fonts.get(cjk));
    ASSERT_TRUE(sc.has_value());
    fonts.get_mut(cjk)->operator=(*Font::embedded(NOTO_SANS_CJK_FILE, NOTO_SANS_CJK_TC_INDEX));
    auto tc = set.face(cjk, *fonts.get(cjk));
    ASSERT_TRUE(tc.has_value());
    EXPECT_NE(*tc, *sc);
    // No atlas was made for the CJK faces, so the one left to count after the update is the bold
    // face's at size 14.
    fonts.remove(cjk);

    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(app.world().get_resource<FontAtlasSet>()->atlas_count(), 1u);
    // The removal is followed by an update before the count is read, and the bold face's atlas
    // must be gone by then.
    app.world().get_resource_mut<engine::Assets<Font>>()->remove(handle);
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(app.world().get_resource<FontAtlasSet>()->atlas_count(), 0u);
}

}  // namespace
