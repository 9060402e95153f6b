#pragma once
// Small TrueType fonts built in code: one that every reader opens, and
// copies of it broken the ways that once made the outline rasteriser read
// past its tables. Shared by the font reader's tests and its fuzz seeds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::text::crafted {

using Bytes = std::vector<std::uint8_t>;

struct SfntTable {
    std::string tag;
    Bytes bytes;
};

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
inline void set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

// The tables in file order, each padded to four bytes but the last; the
// directory gives each its unpadded length.
inline Bytes assemble(const std::vector<SfntTable>& tables) {
    Bytes out;
    put32(out, 0x00010000);
    put16(out, static_cast<std::uint32_t>(tables.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    std::uint32_t at = 12 + 16 * static_cast<std::uint32_t>(tables.size());
    for (const auto& t : tables) {
        out.insert(out.end(), t.tag.begin(), t.tag.end());
        put32(out, 0);
        put32(out, at);
        put32(out, static_cast<std::uint32_t>(t.bytes.size()));
        at += (static_cast<std::uint32_t>(t.bytes.size()) + 3) & ~3u;
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        out.insert(out.end(), tables[i].bytes.begin(), tables[i].bytes.end());
        if (i + 1 < tables.size())
            while (out.size() % 4) out.push_back(0);
    }
    return out;
}

// A triangle outline.
inline Bytes triangle_glyph() {
    Bytes g;
    put16(g, 1);  // one contour
    for (std::uint32_t v : {0u, 0u, 500u, 700u}) put16(g, v);
    put16(g, 2);  // last point
    put16(g, 0);  // no instructions
    for (int i = 0; i < 3; ++i) g.push_back(0x01);  // on-curve, word coordinates
    for (std::uint32_t dx : {0u, 250u, 250u}) put16(g, dx);
    for (std::uint32_t dy : {0u, 700u, 0xFFFFu - 699u}) put16(g, dy);
    return g;
}

// A composite of glyph `part` placed at the origin.
inline Bytes composite_glyph(std::uint32_t part) {
    Bytes g;
    put16(g, 0xFFFF);  // composite
    for (std::uint32_t v : {0u, 0u, 500u, 700u}) put16(g, v);
    put16(g, 0x0002);  // xy offsets as bytes, no more components
    put16(g, part);
    g.push_back(0);
    g.push_back(0);
    return g;
}

// glyf and loca (short offsets) for the given outlines; glyph 0 is empty.
inline std::vector<SfntTable> outline_tables(const std::vector<Bytes>& outlines) {
    Bytes glyf, loca;
    put16(loca, 0);
    put16(loca, 0);
    for (auto g : outlines) {
        if (g.size() % 2) g.push_back(0);
        glyf.insert(glyf.end(), g.begin(), g.end());
        put16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
    }
    return {{"glyf", glyf}, {"loca", loca}};
}

// The tables of a font whose 'A', 'B', ... map to the outlines in order: by
// default a triangle and a composite of it.
inline std::vector<SfntTable> font_tables(const std::vector<Bytes>& outlines = {triangle_glyph(), composite_glyph(1)}) {
    const auto glyphs = static_cast<std::uint32_t>(outlines.size() + 1);
    Bytes head;
    put32(head, 0x00010000);
    put32(head, 0x00010000);
    put32(head, 0);
    put32(head, 0x5F0F3CF5);
    put16(head, 0);
    put16(head, 1000);  // units per em
    for (int i = 0; i < 8; ++i) put16(head, 0);  // dates
    for (std::uint32_t v : {0u, 0u, 500u, 700u}) put16(head, v);
    put16(head, 0);
    put16(head, 8);
    put16(head, 2);
    put16(head, 0);  // short offsets
    put16(head, 0);
    Bytes hhea;
    put32(hhea, 0x00010000);
    put16(hhea, 800);
    put16(hhea, 0x10000 - 200);
    put16(hhea, 0);
    put16(hhea, 600);
    for (int i = 0; i < 11; ++i) put16(hhea, 0);
    put16(hhea, glyphs);  // long metrics
    Bytes maxp;
    put32(maxp, 0x00005000);
    put16(maxp, glyphs);
    Bytes hmtx;
    for (std::uint32_t g = 0; g < glyphs; ++g) {
        put16(hmtx, 600);
        put16(hmtx, 0);
    }
    // One Unicode subtable of segments: 'A'.. to the outlines, then the end mark.
    Bytes cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);
    put16(cmap, 1);
    put32(cmap, 12);
    put16(cmap, 4);
    put16(cmap, 32);
    put16(cmap, 0);
    put16(cmap, 4);  // two segments
    put16(cmap, 4);
    put16(cmap, 1);
    put16(cmap, 0);
    put16(cmap, 'A' + glyphs - 2);
    put16(cmap, 0xFFFF);
    put16(cmap, 0);
    put16(cmap, 'A');
    put16(cmap, 0xFFFF);
    put16(cmap, 0x10000 - 'A' + 1);
    put16(cmap, 1);
    put16(cmap, 0);
    put16(cmap, 0);
    std::vector<SfntTable> tables = {{"head", head}, {"hhea", hhea}, {"maxp", maxp}, {"hmtx", hmtx}, {"cmap", cmap}};
    for (auto& t : outline_tables(outlines)) tables.push_back(std::move(t));
    return tables;
}

inline SfntTable& table(std::vector<SfntTable>& tables, std::string_view tag) {
    for (auto& t : tables)
        if (t.tag == tag) return t;
    return tables.emplace_back(SfntTable{std::string(tag), {}});
}

inline Bytes valid_font() { return assemble(font_tables()); }

struct MalformedFont {
    std::string_view name;
    std::string_view table;  // the table the reader must name when it refuses the font
    Bytes bytes;
};

// Each one opens in FreeType (which checks as it goes) and fooled the
// rasteriser, which trusts offsets and counts.
inline std::vector<MalformedFont> malformed_fonts() {
    std::vector<MalformedFont> out;
    {
        // The cmap as the last bytes of the file, claiming thousands of encoding records.
        auto t = font_tables();
        auto cmap = table(t, "cmap");
        cmap.bytes = {0, 0, 0x7F, 0xFF};
        std::erase_if(t, [](const SfntTable& x) { return x.tag == "cmap"; });
        t.push_back(cmap);
        out.push_back({"cmap records past the end of the data", "cmap", assemble(t)});
    }
    {
        auto t = font_tables();
        set16(table(t, "cmap").bytes, 12 + 12, 0x7FFE);  // range shift far beyond two segments
        out.push_back({"cmap search fields past the segments", "cmap", assemble(t)});
    }
    {
        auto t = font_tables();
        set16(table(t, "cmap").bytes, 12, 2);  // high-byte mapping, unsupported
        out.push_back({"cmap subtable format the rasteriser cannot read", "cmap", assemble(t)});
    }
    {
        auto t = font_tables({triangle_glyph(), composite_glyph(2)});
        out.push_back({"composite glyph containing itself", "glyf", assemble(t)});
    }
    {
        auto t = font_tables();
        auto& loca = table(t, "loca").bytes;
        set16(loca, 4, 0x4000);  // the outline ends far past glyf
        out.push_back({"glyph beyond the glyf table", "loca", assemble(t)});
    }
    {
        auto t = font_tables();
        table(t, "hmtx").bytes.resize(4);
        out.push_back({"fewer metrics than glyphs", "hmtx", assemble(t)});
    }
    {
        auto t = font_tables();
        auto& glyf = table(t, "glyf").bytes;
        set16(glyf, 10, 0x7FFF);  // the last point, so the points run past the outline
        out.push_back({"outline points past the glyph", "glyf", assemble(t)});
    }
    {
        auto t = font_tables();
        Bytes kern;
        put16(kern, 0);
        put16(kern, 1);
        put16(kern, 0);
        put16(kern, 14);
        put16(kern, 1);      // horizontal pairs
        put16(kern, 0x400);  // pairs claimed
        for (int i = 0; i < 3; ++i) put16(kern, 0);
        t.push_back({"kern", kern});
        out.push_back({"kerning pairs past the table", "kern", assemble(t)});
    }
    return out;
}

}  // namespace engine::text::crafted
