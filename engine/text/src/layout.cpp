/*
 * Turns UTF-8 text and an ordered list of faces into positioned glyphs grouped in lines.
 * layout_text holds the FreeType lock while it sets the pixel size on the faces, shapes the text
 * into items and reads the first face's metrics. Breaking, placing and aligning then work on those
 * items without the lock. Glyphs are first placed from x = 0 and shifted line by line at the end,
 * because the block width may be known only once the widest line is.
 */
#include "engine/text/text.hpp"

#include "engine/core/text.hpp"
#include "ft_internal.hpp"

#include <algorithm>
#include <cmath>

namespace engine::text {

namespace {

struct Item {
    std::size_t face = 0;
    std::uint32_t glyph = 0;
    std::size_t byte_offset = 0;
    std::int32_t advance = 0;
    bool space = false;
    bool newline = false;
    bool own_word = false;  // ideographs break on either side
};

bool breaks_alone(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// Shapes the text into items; expects the FreeType lock to be held.
std::vector<Item> shape_locked(std::span<const std::shared_ptr<FontFace>> faces, std::string_view text) {
    std::vector<Item> items;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        // Malformed input becomes U+FFFD. The loop has no step forward other than the move
        // decode_utf8 makes to pos.
        const char32_t c = engine::text::decode_utf8(text, pos).value_or(U'\uFFFD');
        Item it;
        it.byte_offset = start;
        if (c == U'\r' && pos < text.size() && text[pos] == '\n') continue;  // CR LF is one break
        if (c == U'\n' || c == U'\r') {
            it.newline = true;
            items.push_back(it);
            continue;
        }
        it.space = engine::text::is_unicode_whitespace(c);
        it.own_word = breaks_alone(c);
        std::uint32_t glyph = 0;
        std::size_t chosen = 0;
        // The first face that has the character wins. When none has it, chosen stays 0 and glyph
        // is 0, so the first face's missing-glyph shape is used.
        for (std::size_t f = 0; f < faces.size(); ++f) {
            glyph = FT_Get_Char_Index(detail::FaceAccess::impl(*faces[f]).face, static_cast<FT_ULong>(c));
            if (glyph != 0) {
                chosen = f;
                break;
            }
        }
        it.face = chosen;
        it.glyph = glyph;
        it.advance = detail::advance_locked(detail::FaceAccess::impl(*faces[chosen]), glyph).value_or(0);
        // A fixed width, not a tab stop: with a space of 5 the tab advances 20 wherever it stands.
        if (c == U'\t' && glyph == 0) {
            // Tabs are rarely in fonts: four spaces wide.
            const auto space = FT_Get_Char_Index(detail::FaceAccess::impl(*faces[0]).face, ' ');
            it.face = 0;
            it.advance = 4 * detail::advance_locked(detail::FaceAccess::impl(*faces[0]), space).value_or(0);
        }
        items.push_back(it);
    }
    return items;
}

struct Line {
    std::size_t begin = 0, end = 0;  // items
};

// Greedy breaking: a line ends before the unit that would pass the width;
// spaces at a break hang past the end and are not drawn at the next start.
std::vector<Line> break_lines(const std::vector<Item>& items, const LayoutOptions& o) {
    std::vector<Line> lines;
    const bool wrap = o.max_width && o.line_break != LineBreak::None;
    const double max_w = wrap ? std::max(0.0, static_cast<double>(*o.max_width)) : 0.0;
    std::size_t i = 0;
    // The test is <= so that empty text still passes through once and gives one empty line.
    while (i <= items.size()) {
        Line line{i, i};
        double width = 0;  // up to the last non-space
        double pen = 0;
        bool ended_by_newline = false;
        while (i < items.size()) {
            if (items[i].newline) {
                ended_by_newline = true;
                break;
            }
            // Spaces move the pen but not width, so they never cause a wrap themselves.
            if (items[i].space) {
                pen += items[i].advance;
                ++i;
                line.end = i;
                continue;
            }
            // The next unbreakable unit: a word, or one character.
            std::size_t j = i + 1;
            if (o.line_break == LineBreak::Word && !items[i].own_word)
                while (j < items.size() && !items[j].space && !items[j].newline && !items[j].own_word) ++j;
            double unit = 0;
            for (std::size_t k = i; k < j; ++k) unit += items[k].advance;
            // With a limit of 100, pen at 70 and a word of 40, 110 passes the limit and the word
            // waits for the next line. The width > 0 test keeps the first unit on its line even
            // when it is too wide; without it i would never move.
            if (wrap && pen + unit > max_w && width > 0) break;  // wrap before the unit
            if (wrap && unit > max_w && j > i + 1) {
                // A word wider than the line: as many characters as fit, at least one.
                std::size_t k = i;
                // With a limit of 30 and five characters of 10, three stay here and the other two
                // become the first unit of the next line.
                double w = pen;
                while (k < j && (k == i || w + items[k].advance <= max_w)) w += items[k++].advance;
                pen = w;
                width = w;
                i = k;
                line.end = i;
                if (i < j) break;
                continue;
            }
            pen += unit;
            width = pen;
            i = j;
            line.end = i;
        }
        lines.push_back(line);
        if (i >= items.size()) break;
        if (ended_by_newline) {
            ++i;  // the break itself
            // A final break opens an empty line: "a\n" gives the item ranges [0, 1) and [2, 2).
            if (i == items.size()) lines.push_back(Line{i, i});
            if (i == items.size()) break;
            continue;
        }
        while (i < items.size() && items[i].space) ++i;  // spaces at a wrap are dropped
    }
    return lines;
}

}  // namespace

TextLayout layout_text(std::span<const std::shared_ptr<FontFace>> faces, std::string_view text,
                       const LayoutOptions& options) {
    TextLayout out;
    // Without usable faces the layout has no lines and no height, unlike empty text, which gets
    // one line.
    if (faces.empty() || std::any_of(faces.begin(), faces.end(), [](const auto& f) { return !f; })) return out;
    std::vector<Item> items;
    FaceMetrics metrics;
    {
        std::lock_guard lock(detail::ft_global().mutex);
        for (const auto& f : faces)
            if (!detail::FaceAccess::set_pixel_size_locked(*f, options.pixel_size)) return out;
        items = shape_locked(faces, text);
        metrics = detail::metrics_locked(detail::FaceAccess::impl(*faces[0]));
    }
    float lh = options.line_height.value_or(metrics.line_height);
    // Zero is kept and puts all lines on one baseline; negative, infinite or NaN heights fall back
    // to the font's.
    if (!std::isfinite(lh) || lh < 0) lh = metrics.line_height;

    const auto lines = break_lines(items, options);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        LayoutLine line;
        line.first_glyph = out.glyphs.size();
        // With a line height of 20 and an ascender of 15 the baselines are 15, 35, 55.
        const float baseline = static_cast<float>(li) * lh + metrics.ascender;
        float pen = 0, width = 0;
        for (std::size_t k = lines[li].begin; k < lines[li].end; ++k) {
            const Item& it = items[k];
            if (!it.space) {
                out.glyphs.push_back(PositionedGlyph{it.face, it.glyph, it.byte_offset, pen, baseline, it.advance});
                // Ends at the last drawn glyph, so trailing spaces do not shift centred or
                // right-aligned lines.
                width = pen + static_cast<float>(it.advance);
            }
            pen += static_cast<float>(it.advance);
        }
        line.glyph_count = out.glyphs.size() - line.first_glyph;
        line.width = width;
        out.width = std::max(out.width, width);
        out.lines.push_back(line);
    }
    out.height = static_cast<float>(out.lines.size()) * lh;

    const float block = options.max_width && std::isfinite(*options.max_width) ? std::max(0.0f, *options.max_width)
                                                                                : out.width;
    for (auto& line : out.lines) {
        // For a block of 100 and a line of 61, centring starts at floor(19.5) = 19 and right
        // alignment at 39. A line wider than the block has negative room and starts left of zero
        // unless it is left-aligned.
        const float room = block - line.width;
        line.x = options.align == TextAlign::Left     ? 0.0f
                 : options.align == TextAlign::Center ? std::floor(room / 2)
                                                      : room;
        for (std::size_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) out.glyphs[g].x += line.x;
    }
    return out;
}

TextSize measure_text(std::span<const std::shared_ptr<FontFace>> faces, std::string_view text,
                      const LayoutOptions& options) {
    const auto layout = layout_text(faces, text, options);
    return {layout.width, layout.height};
}

}  // namespace engine::text
