/*
 * Walks the tables of an sfnt font and reports the first place where a read would leave its table
 * or a structure breaks a limit; an empty result means no check objected. sfnt_problem validates
 * the table directory first, since the table views are cut from it unchecked, then hands those
 * views to one check per table. The glyph count from maxp sets how much hmtx, loca and the CFF
 * font selector must hold. The checks share no state and pass a problem straight up, so the first
 * one found ends the run.
 */
#include "sfnt_check.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

// Each check mirrors what the rasteriser reads (stb_truetype, installed with
// the system): which table, at which offset, with which count from the file.
// Reads are bounded by the table they belong to, which the directory check
// has placed inside the data.

namespace engine::text::detail {

namespace {

using Bytes = std::span<const std::uint8_t>;
using Problem = std::optional<std::string>;

// Gives texts such as "cmap: header cut short"; a Problem without a value means the check passed.
Problem bad(std::string_view table, std::string_view what) {
    return std::string(table) + ": " + std::string(what);
}

// A table's bytes; every read is preceded by a has() over the same range.
struct Table {
    Bytes b;
    // Compares with the space left instead of adding off + n, which could wrap. With 10 bytes, off
    // 8 and n 3, 3 > 2 fails. Reading zero bytes at the very end is allowed.
    bool has(std::uint64_t off, std::uint64_t n) const { return off <= b.size() && n <= b.size() - off; }
    std::uint32_t u8(std::uint64_t o) const { return b[o]; }
    // Multi-byte values are stored high byte first: the bytes 1, 2 read as 258.
    std::uint32_t u16(std::uint64_t o) const { return (std::uint32_t{b[o]} << 8) | b[o + 1]; }
    std::uint32_t u32(std::uint64_t o) const { return (u16(o) << 16) | u16(o + 2); }
    // Holds at most four bytes; a larger n would push the first ones out of v.
    std::uint32_t be(std::uint64_t o, std::uint32_t n) const {
        std::uint32_t v = 0;
        for (std::uint32_t i = 0; i < n; ++i) v = (v << 8) | b[o + i];
        return v;
    }
};

// Composite glyphs nest and repeat parts; the rasteriser expands them
// recursively with no limit of its own.
constexpr int MAX_COMPOSITE_DEPTH = 8;
// Depth alone does not bound the work, because repeated parts multiply: ten parts on each of three
// levels already make 1000 outlines.
constexpr std::uint32_t MAX_GLYPH_PARTS = 1024;
// Pair-kerning subtables the rasteriser walks on every kerning query.
constexpr std::uint32_t MAX_PAIR_SUBTABLES = 1024;

// ---- cmap: the rasteriser keeps the last Unicode subtable it knows.
Problem check_cmap(const Table& cmap) {
    if (!cmap.has(0, 4)) return bad("cmap", "header cut short");
    const std::uint32_t records = cmap.u16(2);
    if (!cmap.has(4, 8ull * records)) return bad("cmap", "encoding records cut short");
    std::optional<std::uint32_t> chosen;
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::uint64_t rec = 4 + 8ull * i;
        const auto platform = cmap.u16(rec), encoding = cmap.u16(rec + 2);
        // Platform 0 is Unicode; platform 3 is Windows, with encoding 1 for the basic plane and 10
        // for the full range. There is no break here, so a later match replaces an earlier one,
        // and only the final choice is checked below.
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) chosen = cmap.u32(rec + 4);
    }
    if (!chosen) return bad("cmap", "no Unicode subtable");
    if (!cmap.has(*chosen, 2)) return bad("cmap", "subtable outside the table");
    // This view runs to the end of cmap, not to the subtable's own stated length, so has() below
    // guards the table's end.
    const Table st{cmap.b.subspan(*chosen)};
    switch (st.u16(0)) {
        case 0:
            if (!st.has(0, 4) || !st.has(0, st.u16(2))) return bad("cmap", "byte subtable cut short");
            return std::nullopt;
        case 6:
            if (!st.has(0, 10) || !st.has(10, 2ull * st.u16(8))) return bad("cmap", "trimmed subtable cut short");
            return std::nullopt;
        // Each group takes 12 bytes after a 16-byte header. The count is a full 32-bit value, so
        // the product is formed in 64 bits to keep it from wrapping.
        case 12:
        case 13:
            if (!st.has(0, 16) || !st.has(16, 12ull * st.u32(12))) return bad("cmap", "group subtable cut short");
            return std::nullopt;
        case 4: break;
        default: return bad("cmap", "unsupported subtable format");
    }
    if (!st.has(0, 14)) return bad("cmap", "segment subtable cut short");
    // The file stores the segment count, search range and shift doubled, as byte distances;
    // halving turns them into segment numbers.
    const std::uint32_t segs = st.u16(6) >> 1, range = st.u16(8) >> 1, selector = st.u16(10), shift = st.u16(12) >> 1;
    // Four arrays of two bytes per segment, plus two padding bytes after the end codes: three
    // segments need 26 bytes from offset 14.
    if (segs == 0 || !st.has(14, 8ull * segs + 2)) return bad("cmap", "segment arrays cut short");
    // The binary search steps by the header's own search fields: the furthest
    // segment it can land on must be a segment.
    if (selector > 16 || shift >= segs) return bad("cmap", "search fields outside the segments");
    // Adds up every forward step the search could take. For ten segments with range 8, selector 3
    // and shift 2 this is 2 + 4 + 2 + 1 = 9, the last valid segment. The selector limit above also
    // keeps the shift count within the width of range.
    std::uint64_t furthest = shift;
    for (std::uint32_t k = 1; k <= selector; ++k) furthest += range >> k;
    if (furthest >= segs) return bad("cmap", "search fields outside the segments");
    // The start codes follow the padding and the deltas lie between starts and range offsets. With
    // two segments: ends at 14, starts at 20, deltas at 24, range offsets at 28.
    const std::uint64_t ends = 14, starts = 16 + 2ull * segs, range_offsets = 16 + 6ull * segs;
    for (std::uint32_t s = 0; s < segs; ++s) {
        const auto first = st.u16(starts + 2ull * s), last = st.u16(ends + 2ull * s);
        const auto offset = st.u16(range_offsets + 2ull * s);
        // A zero offset means the glyph comes from the delta alone, so no array entry is read; a
        // reversed segment holds no character.
        if (offset == 0 || first > last) continue;
        // The offset counts from the position of the offset field itself. Only the entry of the
        // last character is tested, as it lies furthest: for 65 to 90 with offset 10 that is 10 +
        // 50 bytes on.
        if (!st.has(range_offsets + 2ull * s + offset + 2ull * (last - first), 2))
            return bad("cmap", "glyph index array cut short");
    }
    return std::nullopt;
}

// ---- glyf: every outline the rasteriser could load, and how parts nest.
struct GlyphParse {
    Problem problem;
    std::vector<std::uint32_t> parts;  // component glyphs of a composite
};

// Expects at least one contour and the 10 header bytes already checked. Coordinates cannot be
// sized from the header, so the flags are walked to learn how many bytes they take.
GlyphParse parse_simple(const Table& g, std::uint32_t contours) {
    if (!g.has(10, 2ull * contours + 2)) return {bad("glyf", "contour ends cut short"), {}};
    std::uint32_t previous_end = 0;
    for (std::uint32_t c = 0; c < contours; ++c) {
        const auto end = g.u16(10 + 2ull * c);
        // Strictly rising ends give each contour at least one point and make the last end the
        // highest point number.
        if (c > 0 && end <= previous_end) return {bad("glyf", "contour ends out of order"), {}};
        previous_end = end;
    }
    const std::uint64_t points = std::uint64_t{previous_end} + 1;
    const std::uint64_t instructions = g.u16(10 + 2ull * contours);
    std::uint64_t at = 12 + 2ull * contours + instructions;
    std::uint64_t seen = 0, coord_bytes = 0;
    // Kept outside the loop because the last point's flag is needed again after it.
    std::uint32_t flag = 0;
    while (seen < points) {
        if (!g.has(at, 1)) return {bad("glyf", "point flags cut short"), {}};
        flag = g.u8(at++);
        std::uint64_t run = 1;
        // Bit 8 says that a repeat count follows: a count of 4 makes the flag stand for five
        // points.
        if (flag & 8) {
            if (!g.has(at, 1)) return {bad("glyf", "point flags cut short"), {}};
            run += g.u8(at++);
        }
        // A repeat may claim more points than remain; the surplus takes no coordinate bytes.
        run = std::min(run, points - seen);
        seen += run;
        // The short bit means one byte. Without it, the second bit means "same as before" and
        // takes none, and otherwise the delta takes two. Three points with flag 1 need 3 * (2 + 2)
        // = 12 bytes.
        const std::uint64_t x = (flag & 2) ? 1 : (flag & 16) ? 0 : 2;
        const std::uint64_t y = (flag & 4) ? 1 : (flag & 32) ? 0 : 2;
        coord_bytes += run * (x + y);
    }
    if (!g.has(at, coord_bytes)) return {bad("glyf", "point coordinates cut short"), {}};
    // A last contour of one off-curve point makes the rasteriser look at the
    // point after the last one.
    const std::uint64_t last_start = contours == 1 ? 0 : std::uint64_t{g.u16(10 + 2ull * (contours - 2))} + 1;
    // Bit 1 marks a point on the curve. With ends 3 and 4 there are 5 points and the last contour
    // starts at 4, so it is a single point.
    if (last_start == points - 1 && !(flag & 1)) return {bad("glyf", "lone off-curve point ends the outline"), {}};
    return {};
}

// Reads components one after another from behind the header. Each pass moves at least six bytes on
// and is checked against the glyph's end, so a more bit that is always set still ends the loop.
GlyphParse parse_composite(const Table& g) {
    GlyphParse out;
    std::uint64_t at = 10;
    for (bool more = true; more;) {
        if (!g.has(at, 4)) return {bad("glyf", "component cut short"), {}};
        const auto flags = g.u16(at);
        out.parts.push_back(g.u16(at + 2));
        at += 4;
        if (!(flags & 2)) return {bad("glyf", "components placed by matching points are not supported"), {}};
        // Bit 1 makes the two offsets 16-bit instead of 8-bit.
        at += (flags & 1) ? 4 : 2;
        // The transform is one scale, separate x and y scales or a 2x2 matrix, two bytes per
        // value. Flags 0x23 carry none: the component takes 4 + 4 bytes and another follows.
        at += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
        if (!g.has(0, at)) return {bad("glyf", "component cut short"), {}};
        more = (flags & 32) != 0;
    }
    return out;
}

// Counts the simple outlines a glyph expands into; nothing when its parts
// loop or nest too deep.
std::optional<std::uint32_t> expanded_parts(std::uint32_t glyph, const std::vector<std::vector<std::uint32_t>>& parts,
                                            std::vector<std::uint32_t>& memo, std::vector<bool>& open, int depth) {
    // Zero in memo means not yet counted, which is why a stored count is at least 1. A part shared
    // by many composites is walked only once.
    if (memo[glyph] != 0) return memo[glyph];
    if (parts[glyph].empty()) return memo[glyph] = 1;
    // open marks the glyphs on the current path. If 5 uses 7 and 7 uses 5, the second visit to 5
    // finds it open. On failure the marks stay set, as the caller gives up at the first empty
    // result.
    if (open[glyph] || depth > MAX_COMPOSITE_DEPTH) return std::nullopt;
    open[glyph] = true;
    std::uint64_t total = 0;
    for (const auto part : parts[glyph]) {
        if (part >= parts.size()) continue;  // the rasteriser skips missing glyphs
        const auto n = expanded_parts(part, parts, memo, open, depth + 1);
        if (!n) return std::nullopt;
        // A part used twice counts twice: two uses of a glyph with three outlines add six.
        total += *n;
        if (total > MAX_GLYPH_PARTS) return std::nullopt;
    }
    open[glyph] = false;
    return memo[glyph] = static_cast<std::uint32_t>(std::max<std::uint64_t>(total, 1));
}

// Works in two passes, because a composite may name a glyph with a higher number: first each
// outline is parsed and its parts collected, then the nesting is followed.
Problem check_glyf(const Table& loca, const Table& glyf, std::uint32_t glyphs, std::uint32_t loca_format) {
    if (loca_format >= 2) return std::nullopt;  // the rasteriser loads no outline at all
    const std::uint32_t entry = loca_format == 0 ? 2 : 4;
    // One entry more than there are glyphs, since a glyph ends where the next one begins.
    if (!loca.has(0, std::uint64_t{entry} * (glyphs + 1ull))) return bad("loca", "fewer offsets than glyphs");
    auto offset = [&](std::uint32_t g) -> std::uint64_t {
        // Short offsets are stored halved: 50 means byte 100.
        return entry == 2 ? 2ull * loca.u16(2ull * g) : loca.u32(4ull * g);
    };
    std::vector<std::vector<std::uint32_t>> parts(glyphs);
    bool any_composite = false;
    for (std::uint32_t g = 0; g < glyphs; ++g) {
        const auto from = offset(g), to = offset(g + 1);
        if (from == to) continue;  // an empty glyph is never read
        if (from > to || !glyf.has(from, to - from)) return bad("loca", "glyph outside the glyf table");
        // Cut to this glyph alone, so an outline that runs on into its neighbour counts as cut
        // short.
        const Table outline{glyf.b.subspan(from, to - from)};
        if (!outline.has(0, 10)) return bad("glyf", "glyph header cut short");
        // The count is signed: negative marks a composite, and zero leaves nothing to parse beyond
        // the header.
        const auto contours = static_cast<std::int16_t>(outline.u16(0));
        GlyphParse parsed;
        if (contours > 0) parsed = parse_simple(outline, static_cast<std::uint32_t>(contours));
        else if (contours < 0) parsed = parse_composite(outline);
        if (parsed.problem) return parsed.problem;
        any_composite = any_composite || !parsed.parts.empty();
        parts[g] = std::move(parsed.parts);
    }
    if (!any_composite) return std::nullopt;
    std::vector<std::uint32_t> memo(glyphs, 0);
    std::vector<bool> open(glyphs, false);
    for (std::uint32_t g = 0; g < glyphs; ++g)
        if (!expanded_parts(g, parts, memo, open, 0)) return bad("glyf", "composite glyph loops or nests too deep");
    return std::nullopt;
}

// ---- hmtx: long metrics, then bare side bearings up to the glyph count.
Problem check_hmtx(const Table& hmtx, std::uint32_t long_metrics, std::uint32_t glyphs) {
    if (glyphs == 0) return std::nullopt;
    if (long_metrics == 0) return bad("hhea", "no horizontal metrics");
    // A long metric takes four bytes and a bare bearing two: 100 glyphs with 3 long metrics need
    // 12 + 194 = 206. The comparison comes first so that the unsigned subtraction cannot wrap.
    const std::uint64_t need = glyphs <= long_metrics ? 4ull * glyphs : 4ull * long_metrics + 2ull * (glyphs - long_metrics);
    if (!hmtx.has(0, need)) return bad("hmtx", "fewer metrics than glyphs");
    return std::nullopt;
}

// ---- kern: only the first subtable, when it is horizontal format 0.
Problem check_kern(const Table& kern) {
    if (!kern.has(0, 4)) return bad("kern", "header cut short");
    if (kern.u16(2) == 0) return std::nullopt;
    if (!kern.has(0, 10)) return bad("kern", "subtable cut short");
    // The whole field must equal 1: the horizontal bit alone, with format 0 in the high byte.
    if (kern.u16(8) != 1) return std::nullopt;
    // The pair count is at 10, and the six-byte pairs start at 18, behind the search fields.
    if (!kern.has(0, 12) || !kern.has(18, 6ull * kern.u16(10))) return bad("kern", "pairs cut short");
    return std::nullopt;
}

// ---- GPOS: pair adjustment lookups, with their coverage and class tables.
// The largest index a coverage table can return; -1 when it returns none.
std::optional<std::int64_t> coverage_max(const Table& t, std::uint64_t at) {
    // No value means the table is cut short, which callers must keep apart from -1, a readable
    // table that covers nothing.
    if (!t.has(at, 2)) return std::nullopt;
    const auto format = t.u16(at);
    if (format != 1 && format != 2) return -1;
    if (!t.has(at, 4)) return std::nullopt;
    const std::uint32_t count = t.u16(at + 2);
    if (format == 1) return t.has(at + 4, 2ull * count) ? std::optional<std::int64_t>(std::int64_t{count} - 1) : std::nullopt;
    if (!t.has(at + 4, 6ull * count)) return std::nullopt;
    std::int64_t best = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t r = at + 4 + 6ull * i;
        const auto first = t.u16(r), last = t.u16(r + 2);
        // A range numbers its glyphs upwards from its start index: glyphs 10 to 14 starting at
        // index 3 reach 7. Reversed ranges contain no glyph and are ignored.
        if (first <= last) best = std::max<std::int64_t>(best, std::int64_t{t.u16(r + 4)} + (last - first));
    }
    return best;
}

// Format 1 lists one class per glyph behind six bytes; format 2 lists six-byte ranges behind four.
// Another format passes once its number can be read.
bool class_def_in_bounds(const Table& t, std::uint64_t at) {
    if (!t.has(at, 2)) return false;
    switch (t.u16(at)) {
        case 1: return t.has(at, 6) && t.has(at + 6, 2ull * t.u16(at + 4));
        case 2: return t.has(at, 4) && t.has(at + 4, 6ull * t.u16(at + 2));
        default: return true;
    }
}

// Offsets inside the subtable count from its own start, so each is added to at.
Problem check_pair_subtable(const Table& t, std::uint64_t at) {
    if (!t.has(at, 8)) return bad("GPOS", "pair subtable cut short");
    const auto covered = coverage_max(t, at + t.u16(at + 2));
    if (!covered) return bad("GPOS", "coverage cut short");
    if (*covered < 0) return std::nullopt;  // no glyph reaches the pair data
    // Format 4 with 0 means a single 16-bit advance for the first glyph. That fixes the record
    // sizes below: four bytes for a glyph and its advance, two for a class pair.
    if (t.u16(at + 4) != 4 || t.u16(at + 6) != 0) return std::nullopt;  // value formats the rasteriser skips
    if (t.u16(at) == 1) {
        if (!t.has(at, 10)) return bad("GPOS", "pair subtable cut short");
        const std::uint32_t sets = t.u16(at + 8);
        // The coverage index picks the pair set, so the highest one must be below the set count.
        if (*covered >= sets || !t.has(at + 10, 2ull * sets)) return bad("GPOS", "coverage beyond the pair sets");
        for (std::uint32_t i = 0; i < sets; ++i) {
            const std::uint64_t set = at + t.u16(at + 10 + 2ull * i);
            if (!t.has(set, 2) || !t.has(set + 2, 4ull * t.u16(set))) return bad("GPOS", "pair set cut short");
        }
    } else if (t.u16(at) == 2) {
        if (!t.has(at, 16)) return bad("GPOS", "class pair subtable cut short");
        if (!class_def_in_bounds(t, at + t.u16(at + 8)) || !class_def_in_bounds(t, at + t.u16(at + 10)))
            return bad("GPOS", "class definition cut short");
        // One value for each combination of first and second class: 10 by 20 classes take 400
        // bytes.
        if (!t.has(at + 16, 2ull * t.u16(at + 12) * t.u16(at + 14))) return bad("GPOS", "class records cut short");
    }
    return std::nullopt;
}

Problem check_gpos(const Table& t) {
    if (!t.has(0, 4)) return bad("GPOS", "header cut short");
    if (t.u16(0) != 1 || t.u16(2) != 0) return std::nullopt;  // versions the rasteriser ignores
    if (!t.has(0, 10)) return bad("GPOS", "header cut short");
    const std::uint64_t list = t.u16(8);
    if (!t.has(list, 2) || !t.has(list + 2, 2ull * t.u16(list))) return bad("GPOS", "lookup list cut short");
    // Lookups may point at the same subtable; its content is checked once, while walked still
    // counts each listing.
    std::set<std::uint64_t> checked;
    std::uint32_t walked = 0;
    for (std::uint32_t i = 0, n = t.u16(list); i < n; ++i) {
        const std::uint64_t lookup = list + t.u16(list + 2 + 2ull * i);
        if (!t.has(lookup, 6)) return bad("GPOS", "lookup cut short");
        // Lookup type 2 is pair adjustment.
        if (t.u16(lookup) != 2) continue;
        const std::uint32_t subtables = t.u16(lookup + 4);
        if (!t.has(lookup + 6, 2ull * subtables)) return bad("GPOS", "lookup cut short");
        walked += subtables;
        if (walked > MAX_PAIR_SUBTABLES) return bad("GPOS", "too many pair subtables");
        for (std::uint32_t s = 0; s < subtables; ++s) {
            const std::uint64_t sub = lookup + t.u16(lookup + 6 + 2ull * s);
            if (!checked.insert(sub).second) continue;
            if (auto p = check_pair_subtable(t, sub)) return p;
        }
    }
    return std::nullopt;
}

// ---- CFF: the rasteriser walks the header's structures through a buffer
// it believes to be far larger than the table; every structure it reaches
// must end inside the table. Dictionaries are read as it reads them.
struct CffCursor {
    Bytes b;
    std::size_t at = 0;
    // Past the end this returns 0 and stays put. Since 0 is below 28, the operand loop in
    // dict_operands then stops too.
    std::uint32_t get8() { return at < b.size() ? b[at++] : 0; }
    std::uint32_t peek8() const { return at < b.size() ? b[at] : 0; }
    std::uint32_t get(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | get8();
        return v;
    }
};

// Decodes one operand: byte 139 is 0, the bytes 247, 0 are 108 and 251, 0 are -108. Negative
// results come back wrapped as unsigned. An unknown lead byte gives 0 but is consumed, so callers
// still move on.
std::uint32_t cff_int(CffCursor& c) {
    const int b0 = static_cast<int>(c.get8());
    if (b0 >= 32 && b0 <= 246) return static_cast<std::uint32_t>(b0 - 139);
    if (b0 >= 247 && b0 <= 250) return static_cast<std::uint32_t>((b0 - 247) * 256 + static_cast<int>(c.get8()) + 108);
    if (b0 >= 251 && b0 <= 254) return static_cast<std::uint32_t>(-(b0 - 251) * 256 - static_cast<int>(c.get8()) - 108);
    if (b0 == 28) return c.get(2);
    if (b0 == 29) return c.get(4);
    return 0;
}

// In a dictionary the operands come before their operator, so the span since the last operator is
// remembered until the key is known. The first match wins; a missing key gives an empty span.
Bytes dict_operands(Bytes dict, std::uint32_t key) {
    CffCursor c{dict};
    while (c.at < dict.size()) {
        const auto start = c.at;
        while (c.peek8() >= 28) {
            // Byte 30 starts a decimal number packed in half-bytes, which ends at the first
            // half-byte of 15.
            if (c.peek8() == 30) {
                ++c.at;
                while (c.at < dict.size()) {
                    const auto v = c.get8();
                    if ((v & 0xF) == 0xF || (v >> 4) == 0xF) break;
                }
            } else {
                cff_int(c);
            }
        }
        const auto end = c.at;
        std::uint32_t op = c.get8();
        // Byte 12 is an escape for two-byte operators: 12, 36 becomes 0x124.
        if (op == 12) op = c.get8() | 0x100;
        if (op == key) return dict.subspan(start, end - start);
    }
    return {};
}

// Values without an operand are left as they were, so callers set the defaults beforehand.
void dict_ints(Bytes dict, std::uint32_t key, std::span<std::uint32_t> out) {
    CffCursor c{dict_operands(dict, key)};
    for (auto& v : out) {
        if (c.at >= c.b.size()) break;
        v = cff_int(c);
    }
}

// The end of the INDEX at `at`, when it lies inside the table.
std::optional<std::uint64_t> cff_index_end(const Table& t, std::uint64_t at) {
    if (!t.has(at, 2)) return std::nullopt;
    const std::uint32_t count = t.u16(at);
    // An empty INDEX is only its two count bytes, with no offset size or data.
    if (count == 0) return at + 2;
    if (!t.has(at + 2, 1)) return std::nullopt;
    const std::uint32_t size = t.u8(at + 2);
    if (size < 1 || size > 4 || !t.has(at + 3, std::uint64_t{size} * (count + 1ull))) return std::nullopt;
    const std::uint32_t last = t.be(at + 3 + std::uint64_t{size} * count, size);
    // Offsets count from 1, so the last one is the data size plus one. With at 0, three entries,
    // one-byte offsets and a last offset of 11, the end is 3 + 4 + 11 - 1 = 17.
    const std::uint64_t end = at + 3 + std::uint64_t{size} * (count + 1ull) + last - 1;
    if (last == 0 || end > t.b.size()) return std::nullopt;
    return end;
}

// Entry `i` of the INDEX at [at, end), cut to the INDEX as the rasteriser cuts it.
Bytes cff_index_entry(const Table& t, std::uint64_t at, std::uint64_t end, std::uint32_t i) {
    // Expects at and end from a successful cff_index_end, which has already checked the offset
    // array read here. A missing entry or reversed offsets give an empty span, which reads as a
    // dictionary without keys.
    const Table index{t.b.subspan(at, end - at)};
    if (!index.has(0, 3) || i >= index.u16(0)) return {};
    const std::uint32_t count = index.u16(0), size = index.u8(2);
    const std::uint64_t from = index.be(3 + std::uint64_t{size} * i, size);
    const std::uint64_t to = index.be(3 + std::uint64_t{size} * (i + 1), size);
    // One byte before the data, because an offset of 1 means its first byte.
    const std::uint64_t data = 2 + std::uint64_t{size} * (count + 1ull);
    if (to < from || !index.has(data + from, to - from)) return {};
    return index.b.subspan(data + from, to - from);
}

Problem check_private(const Table& t, Bytes font_dict) {
    std::uint32_t loc[2] = {0, 0};  // size, offset
    dict_ints(font_dict, 18, loc);
    // Key 18 gives size and offset; if either is zero there is no private dictionary to follow.
    if (loc[0] == 0 || loc[1] == 0) return std::nullopt;
    if (!t.has(loc[1], loc[0])) return bad("CFF ", "private dictionary outside the table");
    std::uint32_t subrs = 0;
    dict_ints(t.b.subspan(loc[1], loc[0]), 19, std::span(&subrs, 1));
    // The subroutine offset counts from the start of the private dictionary: 40 in one at 500
    // means 540.
    if (subrs != 0 && !cff_index_end(t, static_cast<std::uint32_t>(loc[1] + subrs)))
        return bad("CFF ", "local subroutines outside the table");
    return std::nullopt;
}

// Every glyph must select one of the font dictionaries: a glyph that selects
// none makes the rasteriser read a dictionary out of the INDEX header.
Problem check_fd_select(const Table& t, std::uint64_t at, std::uint32_t glyphs, std::uint32_t dicts) {
    if (!t.has(at, 1)) return bad("CFF ", "font selector outside the table");
    if (glyphs == 0) return std::nullopt;
    if (t.u8(at) == 0) {
        if (!t.has(at + 1, glyphs)) return bad("CFF ", "font selector cut short");
        for (std::uint32_t g = 0; g < glyphs; ++g)
            if (t.u8(at + 1 + g) >= dicts) return bad("CFF ", "glyph selects no font dictionary");
        return std::nullopt;
    }
    if (t.u8(at) != 3) return bad("CFF ", "unsupported font selector");
    if (!t.has(at + 1, 4)) return bad("CFF ", "font selector cut short");
    const std::uint32_t ranges = t.u16(at + 1);
    if (!t.has(at + 5, 3ull * ranges)) return bad("CFF ", "font selector cut short");
    // In format 3 a range holds its first glyph and a dictionary number, and ends where the next
    // begins; a closing glyph number follows the last. So r points at the dictionary number and r
    // + 1 at the range's end.
    std::uint32_t start = t.u16(at + 3);
    if (start != 0) return bad("CFF ", "glyph selects no font dictionary");
    for (std::uint32_t i = 0; i < ranges && start < glyphs; ++i) {
        const std::uint64_t r = at + 5 + 3ull * i;
        const std::uint32_t end = t.u16(r + 1);
        if (end <= start) return bad("CFF ", "font selector ranges out of order");
        if (t.u8(r) >= dicts) return bad("CFF ", "glyph selects no font dictionary");
        start = end;
    }
    // The ranges must reach the glyph count: ending at 40 of 50 glyphs would leave ten without a
    // dictionary.
    if (start < glyphs) return bad("CFF ", "glyph selects no font dictionary");
    return std::nullopt;
}

Problem check_cff(const Table& t, std::uint32_t glyphs) {
    if (!t.has(0, 3)) return bad("CFF ", "header cut short");
    // The third header byte is the header's size, and the first INDEX starts right behind it.
    std::uint64_t at = t.u8(2);
    std::uint64_t top_at = 0, top_end = 0;
    // The four stand back to back and only the end of one tells where the next begins, so they are
    // walked in order even where the content is not used.
    for (int i = 0; i < 4; ++i) {  // names, top dictionaries, strings, global subroutines
        const auto end = cff_index_end(t, at);
        if (!end) return bad("CFF ", "header INDEX outside the table");
        if (i == 1) top_at = at, top_end = *end;
        at = *end;
    }
    const Bytes top = cff_index_entry(t, top_at, top_end, 0);
    // These are the values for absent keys: program type 2 is the format's default, and an offset
    // of 0 means not given.
    std::uint32_t charstrings = 0, type = 2, fd_array = 0, fd_select = 0;
    dict_ints(top, 17, std::span(&charstrings, 1));
    dict_ints(top, 0x106, std::span(&type, 1));
    dict_ints(top, 0x124, std::span(&fd_array, 1));
    dict_ints(top, 0x125, std::span(&fd_select, 1));
    if (auto p = check_private(t, top)) return p;
    if (type != 2 || charstrings == 0) return std::nullopt;  // refused by the rasteriser itself
    if (fd_array != 0) {
        if (fd_select == 0) return std::nullopt;
        const auto end = cff_index_end(t, fd_array);
        if (!end) return bad("CFF ", "font dictionaries outside the table");
        // Each font dictionary can name its own private dictionary and local subroutines.
        for (std::uint32_t i = 0, n = t.u16(fd_array); i < n; ++i)
            if (auto p = check_private(t, cff_index_entry(t, fd_array, *end, i))) return p;
        if (auto p = check_fd_select(t, fd_select, glyphs, t.u16(fd_array))) return p;
    }
    if (!cff_index_end(t, charstrings)) return bad("CFF ", "glyph programs outside the table");
    return std::nullopt;
}

}  // namespace

std::optional<std::string> sfnt_problem(std::span<const std::uint8_t> data, std::uint32_t fontstart) {
    const Table font{data};
    // fontstart moves only the directory; the table offsets in it count from the start of data.
    if (!font.has(fontstart, 12)) return bad("table directory", "cut short");
    const std::uint32_t count = font.u16(fontstart + 4);
    if (count == 0 || !font.has(fontstart + 12ull, 16ull * count)) return bad("table directory", "cut short");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t rec = fontstart + 12ull + 16ull * i;
        // Covers entries that are never looked up as well, so find can cut its views without
        // testing again.
        if (!font.has(font.u32(rec + 8), font.u32(rec + 12))) return bad("table directory", "a table lies outside the data");
    }
    // The first entry of a tag wins; an offset of zero means absent.
    auto find = [&](std::string_view tag) -> std::optional<Table> {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t rec = fontstart + 12ull + 16ull * i;
            if (!std::equal(tag.begin(), tag.end(), data.begin() + static_cast<std::ptrdiff_t>(rec))) continue;
            const auto at = font.u32(rec + 8);
            // Ends the search instead of skipping the entry, so a later entry with the same tag is
            // not used.
            if (at == 0) return std::nullopt;
            return Table{data.subspan(at, font.u32(rec + 12))};
        }
        return std::nullopt;
    };
    const auto cmap = find("cmap"), head = find("head"), hhea = find("hhea"), hmtx = find("hmtx");
    if (!cmap || !head || !hhea || !hmtx) return bad("table directory", "a required table is missing");
    // These lengths cover the fields read later: the loca format at 50 in head and the long metric
    // count at 34 in hhea.
    if (!head->has(0, 54)) return bad("head", "cut short");
    if (!hhea->has(0, 36)) return bad("hhea", "cut short");
    std::uint32_t glyphs = 0xFFFF;  // the rasteriser's assumption without maxp
    if (const auto maxp = find("maxp")) {
        if (!maxp->has(0, 6)) return bad("maxp", "cut short");
        glyphs = maxp->u16(4);
    }
    if (auto p = check_cmap(*cmap)) return p;
    if (auto p = check_hmtx(*hmtx, hhea->u16(34), glyphs)) return p;
    // With both kinds of outline present, glyf is checked and "CFF " is left alone.
    if (const auto glyf = find("glyf")) {
        const auto loca = find("loca");
        if (!loca) return bad("table directory", "glyf without loca");
        if (auto p = check_glyf(*loca, *glyf, glyphs, head->u16(50))) return p;
    } else if (const auto cff = find("CFF ")) {
        if (auto p = check_cff(*cff, glyphs)) return p;
    } else {
        return bad("table directory", "no outlines");
    }
    // Kerning tables are optional, so their absence is no problem.
    if (const auto kern = find("kern"))
        if (auto p = check_kern(*kern)) return p;
    if (const auto gpos = find("GPOS"))
        if (auto p = check_gpos(*gpos)) return p;
    return std::nullopt;
}

}  // namespace engine::text::detail
