// The equipment window's stand-in forms, tooltip skins and a synthetic
// equipment model: "FORMEQUIP.DFM" with its slot panels around the dressed
// character of "PanelPhoto", three pages (figures, properties, titles) and a
// close button, "FORMTOOLTIP.DFM" with its background, text area and picture
// frame, the tooltip's skins, stars (the shimmering tiers as strips of
// frames) and jewellery pictures, and a sword model for the tooltip's 3D
// picture of the loopback server's Long Sword.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <yeln_fixture/thing.hpp>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;
using yeln_fixture::shade;

constexpr int SLOT = 50;
constexpr int PAGE_LEFT = 306, PAGE_TOP = 120, ROW = 22;

DfmObject slot_panel(const char* name, int left, int top) { return panel(name, left, top, SLOT, SLOT); }

// The pages end above the cosmetic slots at the form's foot.
constexpr int PAGE_HEIGHT = 290;

DfmObject row_label(int component, int tag, int left, int top, int width, int height = 18) {
    return with_ids(label("Label" + std::to_string(component) + "_" + std::to_string(tag), left, top, width, height),
                    component, tag);
}

// The figures: remaining points, six attributes with plus buttons, the combat values.
DfmObject figures_page() {
    DfmObject page = with_ids(group("PanelPageFigures", PAGE_LEFT, PAGE_TOP, 250, PAGE_HEIGHT), 30, 0);
    for (int tag = 0; tag <= 6; ++tag) {
        page.child(row_label(1210, tag, 0, tag * ROW, 110)).child(row_label(1211, tag, 120, tag * ROW, 60));
        if (tag > 0) page.child(with_ids(button("ButtonPlus" + std::to_string(tag), 190, tag * ROW, 20, 20, "+"), 1212, tag));
    }
    for (int tag = 0; tag < 4; ++tag)
        page.child(row_label(1410, tag, 0, 170 + tag * ROW, 110)).child(row_label(1411, tag, 120, 170 + tag * ROW, 80));
    return page;
}

DfmObject properties_page() {
    // Sixteen rows in the page's height: the last ("Block Rate") ends above the cosmetics.
    DfmObject page = with_ids(group("PanelPageProps", PAGE_LEFT, PAGE_TOP, 250, PAGE_HEIGHT), 30, 1);
    constexpr int PROP_ROW = 16, TABLE_TOP = 4 * ROW + 4;
    for (int tag = 1; tag <= 4; ++tag)
        page.child(row_label(1110, tag, 0, (tag - 1) * ROW, 110)).child(row_label(1111, tag, 120, (tag - 1) * ROW, 120));
    for (int tag = 0; tag < 12; ++tag)
        page.child(row_label(1510, tag, 0, TABLE_TOP + tag * PROP_ROW, 118, PROP_ROW))
            .child(row_label(1511, tag, 120, TABLE_TOP + tag * PROP_ROW, 120, PROP_ROW));
    return page;
}

DfmObject titles_page() {
    // Thirteen titles and "Cancel Title" under them, all above the cosmetics.
    DfmObject page = with_ids(group("PanelPageTitles", PAGE_LEFT, PAGE_TOP, 250, PAGE_HEIGHT), 30, 2);
    constexpr int TITLE_ROW = 19, LIST_TOP = 24;
    for (int i = 0; i < 3; ++i)
        page.child(with_ids(button("ButtonTitle" + std::to_string(i), i * 82, 0, 78, 22), 2050, i));
    for (int i = 0; i < 13; ++i)
        page.child(with_ids(button("ButtonTitlePage" + std::to_string(i), 0, LIST_TOP + i * TITLE_ROW, 200, 18), 2000, i));
    page.child(with_ids(button("ButtonDelTitle", 0, LIST_TOP + 13 * TITLE_ROW, 120, 18), 2050, 10));
    return page;
}

DfmObject equipment_form() {
    // Right of the backpack, which stands over the chat at the left, and
    // below the radar; kept 68 rows above the window's foot, so it ends
    // above the menu bars there (the misc bar's top is 66 rows up).
    DfmObject f = form("FORMEQUIP", 560, 470);
    f.num("Left", 458).num("Top", 230).raw("AnchorKind", "[akLeft, akBottom]");
    f.command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    f.child(label("uicaption", 12, 8, 506, 20, "Equipment")).child(button("BtnExit", 528, 8, 22, 22, "x"));
    f.child(group("PanelPhoto", 66, 36, 180, 396));
    // Worn items left and right of the figure, cosmetics along the bottom.
    constexpr std::array<const char*, 8> LEFT{"PanelHelmet", "PanelAmulet", "PanelArmor", "PanelCloak",
                                              "PanelGlove",  "PanelBelt",   "PanelKneeL", "PanelBoot"};
    constexpr std::array<const char*, 8> RIGHT{"PanelHandR", "PanelHandL", "PanelRingL", "PanelRingR",
                                               "PanelEarL",  "PanelEarR",  "PanelKneeR", "PanelShouL"};
    for (int i = 0; i < 8; ++i) {
        f.child(slot_panel(LEFT[i], 12, 36 + i * 52));
        f.child(slot_panel(RIGHT[i], 250, 36 + i * 52));
    }
    constexpr std::array<const char*, 4> FASHION{"PanelFashionHelm", "PanelFashion", "PanelJewel1", "PanelJewel2"};
    for (int i = 0; i < 4; ++i) f.child(slot_panel(FASHION[i], PAGE_LEFT + i * 56, 410));
    // The header and the page buttons.
    f.child(label("LabelName", PAGE_LEFT, 36, 120, 18))
        .child(label("LabelClazz", PAGE_LEFT + 124, 36, 120, 18))
        .child(label("LabelLevel", PAGE_LEFT, 56, 120, 18))
        .child(label("LabelTitleNow", PAGE_LEFT + 124, 56, 120, 18));
    f.child(with_ids(button("ButtonEquip", PAGE_LEFT, 86, 80, 24), 20, 0))
        .child(with_ids(button("ButtonProp", PAGE_LEFT + 84, 86, 80, 24), 20, 1))
        .child(with_ids(button("ButtonCall", PAGE_LEFT + 168, 86, 80, 24), 20, 2));
    f.child(figures_page()).child(properties_page()).child(titles_page());
    return f;
}

// Hidden until an item is hovered; the client sizes and places it.
DfmObject tooltip_form() {
    // The background and the picture frame carry skins, which the client
    // stretches to the tooltip's size; without one there is nothing to draw
    // behind the text.
    DfmObject f = form("FormToolTip", 312, 76);
    DfmObject back("PanelTipBack", "GUIPANEL");
    back.bounds(0, 0, 312, 76).command("BkImage9", quoted("GCGENERAL/gcTip.dds") + ", 0, 0, 64, 64, 14, 14, 14, 14");
    DfmObject picture("PanelTipPicture", "GUIPANEL");
    picture.bounds(180, 44, 118, 190)
        .command("BkImage9", quoted("GCGENERAL/gcPanelImg01.dds") + ", 0, 0, 64, 64, 19, 19, 19, 19");
    f.child(with_ids(back, 150, 0))
        .child(with_ids(group("PanelTipText", 14, 8, 284, 60), 10))
        .child(with_ids(picture, 100));
    return f;
}

RgbaCanvas framed(int width, int height, Rgba fill, Rgba edge) {
    RgbaCanvas c(width, height, fill);
    c.frame(0, 0, width, height, 3, edge);
    return c;
}

// A gem of the tier's colour, 18 x 18 a frame. The tiers that shimmer (3
// and 5 to 8) are strips of six frames side by side, the gem's rim a little
// brighter each frame; the others are one frame.
RgbaCanvas star(Rgba colour, bool shimmers) {
    const int frames = shimmers ? 6 : 1;
    RgbaCanvas c(18 * frames, 18);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x) {
                const int dx = std::abs(2 * x - 17), dy = std::abs(2 * y - 17);
                const float rim = 0.6f + 0.08f * static_cast<float>(f);
                if (dx + dy <= 17) c.pixel(18 * f + x, y, dx + dy > 12 ? shade(colour, rim) : colour);
            }
    return c;
}

// A jewellery picture: a ring of the given colour on the frame's dark well.
RgbaCanvas jewel(Rgba colour) {
    RgbaCanvas c(114, 114, {20, 24, 40, 255});
    for (int y = 0; y < 114; ++y)
        for (int x = 0; x < 114; ++x) {
            const int dx = 2 * x - 113, dy = 2 * y - 113, r = dx * dx + dy * dy;
            if (r <= 80 * 80 && r >= 56 * 56) c.pixel(x, y, colour);
        }
    return c;
}

}  // namespace

void add_equipment_screens(Archives& archives) {
    add_form(archives, "FORMEQUIP.DFM", equipment_form());
    add_form(archives, "FORMTOOLTIP.DFM", tooltip_form());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCTIP.DDS", framed(64, 64, {14, 36, 84, 250}, {236, 210, 118, 255}).dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCPANELIMG01.DDS", framed(64, 64, {20, 24, 40, 255}, BRONZE).dds());
    const std::array<Rgba, 8> tiers{{{230, 230, 230, 255},
                                     {120, 220, 120, 255},
                                     {90, 160, 250, 255},
                                     {200, 110, 240, 255},
                                     {250, 200, 70, 255},
                                     {250, 130, 60, 255},
                                     {240, 70, 70, 255},
                                     {255, 240, 200, 255}}};
    for (int t = 1; t <= 8; ++t) {
        char path[64];
        std::snprintf(path, sizeof path, "INTERFACE\\GCGENERAL\\GCTIPGEM%03d.DDS", t);
        archives.add(UI, path, star(tiers[t - 1], t == 3 || t >= 5).dds());
    }
    // The pictures of the first level band, which the loopback server's jewellery wears.
    for (const char* name : {"TIPRING011", "TIPEARRING011", "TIPNECK011", "TIPARMBAND011", "TIPKNEECAP011"})
        archives.add("mesh.bhl", std::string("MESH\\EQUIPMENT\\") + name + ".DDS", jewel({210, 210, 225, 255}).dds());

    // The Long Sword of the loopback backpack at level 1: model W05C109, texture M05C10900.
    yeln_fixture::AtmSection blade{"m_W05C109",
                                   yeln_fixture::merged_geometry(
                                       {yeln_fixture::lit_box_geometry({-0.12f, -0.6f, -0.12f}, {0.12f, 4.4f, 0.12f}),
                                        yeln_fixture::lit_box_geometry({-0.6f, -0.12f, -0.18f}, {0.6f, 0.12f, 0.18f})})};
    blade.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("M05C10900")});
    archives.add("mesh.bhl", "MESH\\EQUIPMENT\\W05C109.OBJ", yeln_fixture::atm_file(blade, {}));
    RgbaCanvas steel(16, 16, {190, 196, 210, 255});
    steel.frame(0, 0, 16, 16, 2, {120, 124, 140, 255});
    archives.add("mesh.bhl", "MESH\\EQUIPMENT\\M05C10900.DDS", steel.dds());
}

}  // namespace yeln_sample
