// The prologue's five pages: a picture of the isle at a later hour on each
// page (the sky brightens, the sun climbs, a dot for each page along the
// bottom) and the page's story line, written on a dark band.

#include <array>
#include <cstdio>
#include <string>

#include <yeln_fixture/canvas.hpp>

#include "pixel_text.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using yeln_fixture::Rgba;
using yeln_fixture::RgbaCanvas;

const std::string UI = "interface.bhl";

constexpr int PAGES = 5;

RgbaCanvas page_picture(int page) {
    const auto step = static_cast<std::uint8_t>(page - 1);
    RgbaCanvas c(256, 128);
    // The sky from night blue to morning (each page its own colour), sea and shore below it.
    const Rgba sky_top{static_cast<std::uint8_t>(20 + 30 * step), static_cast<std::uint8_t>(24 + 22 * step),
                       static_cast<std::uint8_t>(70 + 25 * step), 255};
    const Rgba sky_low{static_cast<std::uint8_t>(90 + 35 * step), static_cast<std::uint8_t>(60 + 25 * step),
                       static_cast<std::uint8_t>(80 + 10 * step), 255};
    c.gradient(0, 0, 256, 84, sky_top, sky_low);
    c.gradient(0, 84, 256, 20, {30, 70, 110, 255}, {20, 50, 90, 255});
    c.fill(0, 104, 256, 24, {70, 90, 40, 255});
    // The sun climbs page by page.
    c.fill(180, 70 - 12 * page, 16, 16, {250, 210, 120, 255});
    // The huts on the shore, one more on each page.
    for (int hut = 0; hut < page; ++hut) {
        const int x = 20 + 30 * hut;
        c.fill(x, 92, 20, 14, {110, 80, 50, 255}).fill(x - 2, 88, 24, 5, {70, 45, 30, 255});
        c.fill(x + 8, 99, 5, 7, {40, 28, 20, 255});
    }
    // One dot for each page, the current one lit.
    for (int dot = 1; dot <= PAGES; ++dot)
        c.fill(108 + 9 * dot, 118, 5, 5, dot == page ? Rgba{250, 240, 200, 255} : Rgba{60, 60, 60, 255});
    return c;
}

constexpr std::array<const char*, PAGES> STORY{
    "THE SEA BROUGHT YOU TO THE ISLE.", "THE HUTS KEPT A LAMP LIT FOR YOU.",
    "A BRIDGE LEADS OVER TO THE HILLS.", "THE KEEPER WAITS BY THE ROAD.", "YOUR ROAD BEGINS HERE."};

// The story line in light letters, centred on a dark band.
RgbaCanvas story_line(const char* text) {
    constexpr int SCALE = 3;
    RgbaCanvas c(640, 48, {10, 8, 20, 170});
    const int x = (640 - pixel_text::width(text, SCALE)) / 2;
    const int y = (48 - pixel_text::GLYPH_HEIGHT * SCALE) / 2;
    pixel_text::draw_outlined(c, x, y, SCALE, text, {245, 235, 200, 255}, {20, 16, 10, 255});
    return c;
}

}  // namespace

void add_prologue_pages(Archives& archives) {
    for (int page = 1; page <= PAGES; ++page) {
        char name[64];
        std::snprintf(name, sizeof name, "INTERFACE\\GCGENERAL\\INTRO%04d.DDS", page);
        archives.add(UI, name, page_picture(page).dds());
        std::snprintf(name, sizeof name, "INTERFACE\\GCGENERAL\\INTROWORD%04d.DDS", page);
        archives.add(UI, name, story_line(STORY[static_cast<std::size_t>(page - 1)]).dds());
    }
}

}  // namespace yeln_sample
