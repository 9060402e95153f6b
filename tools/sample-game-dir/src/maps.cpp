// The radar, area and world maps, their textures and the scene route table.

#include <string>

#include <yeln_fixture/canvas.hpp>

#include "form_kit.hpp"
#include "pixel_text.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;

const std::string MAP = "map.bhl";

// A scene map: a ground colour with a road across and a frame, so the radar
// and the area map show where the edges are.
std::vector<std::uint8_t> scene_map(Rgba ground, Rgba road) {
    RgbaCanvas c(256, 256, ground);
    c.fill(0, 118, 256, 20, road).fill(118, 0, 20, 256, road).frame(0, 0, 256, 256, 3, INK);
    return c.dds();
}

// The radar's sheet: the frame in its lower part (x 0 to 200, y 312 to 512),
// clear inside, and the plate behind the radar's map in its upper left (x 0
// to 200, y 0 to 200). The plate is opaque: the round map is partly see
// through and leaves the frame's corners bare, and nothing of the world (a
// body, the gate, a fire) is to show inside the frame.
constexpr Rgba RADAR_PLATE{16, 22, 30, 255};

std::vector<std::uint8_t> radar_sheet() {
    RgbaCanvas c(256, 512);
    c.fill(0, 0, 200, 200, RADAR_PLATE);
    c.frame(0, 312, 200, 200, 6, GOLD).frame(6, 318, 188, 188, 2, BRONZE);
    return c.dds();
}

// Ten 12-pixel cells to a row: 13 (portals) blue, 16 (NPCs) green.
std::vector<std::uint8_t> icon_atlas() {
    RgbaCanvas c(120, 48);
    c.fill(24, 12, 12, 12, {60, 120, 255, 255}).frame(24, 12, 12, 12, 1, INK);
    c.fill(60, 12, 12, 12, {70, 220, 90, 255}).frame(60, 12, 12, 12, 1, INK);
    return c.dds();
}

// Seven 32-pixel emblems in rows 24 to 64, one colour each.
std::vector<std::uint8_t> realm_emblems() {
    RgbaCanvas c(224, 64);
    constexpr Rgba COLOURS[] = {{200, 60, 60, 255}, {60, 160, 200, 255}, {200, 180, 60, 255}, {120, 200, 80, 255},
                                {160, 80, 200, 255}, {220, 120, 40, 255}, {200, 200, 200, 255}};
    for (int i = 0; i < 7; ++i) c.fill(i * 32 + 2, 26, 28, 36, COLOURS[i]).frame(i * 32 + 2, 26, 28, 36, 2, INK);
    return c.dds();
}

// Banners of 256 × 50, two to a row, each with its realm's name (the
// loopback server's realms, in index order).
std::vector<std::uint8_t> realm_banners() {
    constexpr const char* NAMES[] = {"GERMANIA", "LUTETIA", "MEDITERRANIA", "ANATOLIA", "BRITTANIA", "POLONIA", "NEW WORLD"};
    constexpr int SCALE = 2;
    RgbaCanvas c(512, 200);
    for (int r = 0; r < 7; ++r) {
        const int left = r % 2 * 256, top = r / 2 * 50;
        c.fill(left + 8, top + 8, 240, 34, yeln_fixture::shade(GOLD, 0.6f + 0.05f * static_cast<float>(r)))
            .frame(left + 8, top + 8, 240, 34, 2, BRONZE);
        const int x = left + (256 - pixel_text::width(NAMES[r], SCALE)) / 2;
        const int y = top + (50 - pixel_text::GLYPH_HEIGHT * SCALE) / 2;
        pixel_text::draw_outlined(c, x, y, SCALE, NAMES[r], {250, 240, 210, 255}, INK);
    }
    return c.dds();
}

std::vector<std::uint8_t> world_half(std::uint32_t width, Rgba sea, Rgba land) {
    RgbaCanvas c(width, 256, sea);
    c.fill(static_cast<std::int32_t>(width / 8), 40, static_cast<std::int32_t>(width * 3 / 4), 170, land);
    return c.dds();
}

DfmObject radar_form() {
    DfmObject f = form("FormRadar", 200, 230);
    // Right-anchored forms keep their distance from the right edge of the
    // 1024-wide layout they were made on: 4 px here.
    f.num("Left", 820).raw("AnchorKind", "[akRight, akTop]");
    // The radar's panel stands on the plate, under its map, frame and
    // buttons. The client lifts the scene name's panel to the radar's top
    // edge, so the clock keeps to the lower left, left of the zoom buttons;
    // both stand on the dark panel skin, which the cyan clock and the name
    // read well on.
    f.child(group("PanelRadar", 0, 0, 200, 200)
                .command("BkImage", quoted("GCGENERAL/gcRadar.dds") + ", 0, 0, 200, 200")
                .child(with_ids(button("btnzoomin", 150, 170, 20, 20, "-"), 11, 0))
                .child(with_ids(button("btnzoomout", 172, 170, 20, 20, "+"), 11, 1))
                .child(panel("PanelClock", 6, 168, 60, 24))
                .child(button("BtnRegion", 160, 4, 36, 36)));
    f.child(panel("PanelMapName", 8, 200, 148, 24).child(label("LabelMapName", 0, 0, 148, 24)));
    return f;
}

DfmObject area_map_form() {
    DfmObject f = dialog("FormMap", 440, 520);
    f.child(label("LabelMapName", 12, 8, 416, 20));
    f.child(group("PanelMap", 12, 32, 416, 416));
    f.child(label("Labe5", 12, 456, 180, 18));
    f.child(label("Labe6", 12, 482, 20, 18)).child(edit("EditInputX", 34, 480, 60, 22));
    f.child(label("Labe7", 100, 482, 20, 18)).child(edit("EditInputY", 122, 480, 60, 22));
    f.child(button("BtnMove", 196, 480, 80, 24));
    return f;
}

// Scene buttons carry ComponentId 100 and the scene id as their Tag; the
// detail panel has travel (12) and close (13). The picture is larger than
// the 1024 x 768 layout, but every control stands inside it, so none is cut
// in a window that size; the detail panel covers no scene button.
DfmObject world_map_form() {
    DfmObject f = form("FormWorldMap", 1280, 1024);
    f.child(with_ids(button("ButtonClose", 924, 20, 80, 24), 2));
    f.child(with_ids(button("BtnScene10300", 300, 380, 120, 24, "Sample World"), 100, 10300));
    f.child(with_ids(button("BtnScene10500", 520, 300, 120, 24, "Sample Hills"), 100, 10500));
    f.child(with_ids(button("BtnScene10100", 520, 460, 120, 24, "Sample Valley"), 100, 10100));
    f.child(with_ids(panel("PanelMap", 704, 120, 300, 420), 1)
                .child(label("LabelMapName", 16, 12, 268, 20))
                .child(group("PanelMapImage", 22, 40, 256, 256))
                .child(label("InfoMessage", 16, 304, 268, 40))
                .child(with_ids(button("ButtonConfirm", 30, 360, 110, 26), 12))
                .child(with_ids(button("ButtonCancel", 160, 360, 110, 26), 13)));
    return f;
}

}  // namespace

void add_maps(Archives& archives) {
    archives.add(MAP, "MAP\\10300.DDS", scene_map({96, 140, 70, 255}, {180, 160, 110, 255}));
    archives.add(MAP, "MAP\\10100.DDS", scene_map({70, 120, 150, 255}, {200, 190, 150, 255}));
    // The login scene's, which the map screens look up while it is the loaded scene.
    archives.add(MAP, "MAP\\100.DDS", scene_map({60, 90, 120, 255}, {170, 170, 150, 255}));
    // The hills' map is found only in the second folder.
    archives.add(MAP, "MAPDATA\\10500.DDS", scene_map({120, 130, 70, 255}, {150, 120, 80, 255}));
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCRADAR.DDS", radar_sheet());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCMAPICON.DDS", icon_atlas());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCMAPNAMEBASE1.DDS", realm_emblems());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCWORLDREGION.DDS", realm_banners());
    archives.add(UI, "INTERFACE\\GCGENERAL\\WORLDMAP01L.DDS", world_half(256, {30, 60, 110, 255}, {90, 130, 70, 255}));
    archives.add(UI, "INTERFACE\\GCGENERAL\\WORLDMAP01R.DDS", world_half(64, {30, 60, 110, 255}, {110, 140, 80, 255}));
    add_form(archives, "FORMRADAR.DFM", radar_form());
    add_form(archives, "FORMMAP.DFM", area_map_form());
    add_form(archives, "FORMWORLDMAP.DFM", world_map_form());
}

}  // namespace yeln_sample
