// The crafting and forging stations: stand-ins of the category form, the
// equipment-making form and the forge, each with a close button, the icons
// of the loopback smith's ores and logs, the plus and minus skins, the
// lottery's highlight and rarity masks, the result frames, the craft button's
// sheet, the forge's lock marker and the forty frames of the forge's success
// effect.

#include <cstdio>
#include <string>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;
using yeln_fixture::shade;

DfmObject category_form() {
    // Below the faceplates, above the chat, as the equipment-making window.
    DfmObject f = form("FormMultiUse", 360, 320);
    f.num("Left", 40).num("Top", 140).command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    f.child(label("LabelTitle", 12, 6, 300, 20)).child(group("LayoutMsg", 8, 30, 342, 280));
    return f.child(button("BtnExit", 330, 6, 22, 22, "x"));
}

DfmObject equipment_making_form() {
    // Between the faceplates and the chat, clear of the radar.
    DfmObject f = form("FormEquipMake", 760, 334);
    f.num("Left", 40).num("Top", 140).command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    const char* sections[] = {"LabelList", "LabelNeed", "LabelMaterials", "LabelQuality"};
    const int section_left[] = {12, 232, 232, 560};
    const int section_top[] = {28, 28, 110, 28};
    for (int i = 0; i < 4; ++i)
        f.child(with_ids(label(sections[i], section_left[i], section_top[i], 160, 18), 100, i));
    f.child(with_ids(panel("ListRecipes", 12, 48, 210, 190), 30, 0));
    f.child(with_ids(label("LabelSummary", 232, 48, 300, 56), 300, 0));
    const char* columns[] = {"ColName", "ColUsed", "ColOwned", "ColAdjust"};
    for (int i = 0; i < 4; ++i) f.child(with_ids(label(columns[i], 232 + 116 * i, 130, 110, 16), 450, i));
    f.child(with_ids(panel("ListMaterials", 232, 148, 470, 90), 30, 2));
    f.child(with_ids(label("LabelFee", 520, 250, 200, 20), 350, 0));
    DfmObject result = with_ids(group("PanelResult", 560, 48, 190, 110), 101, 0);
    for (int q = 0; q < 4; ++q) {
        result.child(with_ids(panel("PanelQuality" + std::to_string(q), 4 + 46 * q, 0, 40, 40), 150, q));
        result.child(with_ids(label("LabelOdds" + std::to_string(q), 4 + 46 * q, 0, 40, 60), 200, q));
    }
    f.child(result);
    DfmObject lottery = with_ids(group("PanelLottery", 12, 246, 480, 86), 120, 0);
    for (int i = 0; i < 12; ++i) {
        // The slots circle clockwise: the top row left to right, the bottom row back.
        const int column = i < 6 ? i : 11 - i;
        lottery.child(with_ids(panel("PanelCandidate" + std::to_string(i), 120 + 38 * column, i < 6 ? 5 : 46, 36, 36),
                               125, i));
    }
    f.child(lottery);
    f.child(with_ids(button("BtnMake", 660, 290, 69, 32, "Make"), 40, 0));
    return f.child(button("BtnExit", 730, 4, 22, 22, "x"));
}

DfmObject forge_form() {
    // Right of the backpack, whose right-click puts an item in.
    // Its labels are as wide as the longest line the forge writes ("Mithril shards that will be consu..").
    DfmObject f = form("FormForge", 310, 300);
    f.num("Left", 458).num("Top", 140).command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    f.child(with_ids(panel("PanelItem", 20, 30, 40, 40), 10));
    for (int i = 0; i < 5; ++i) f.child(label("Label_" + std::to_string(i), 72, 26 + 20 * i, 226, 16));
    f.child(with_ids(button("BtnBaseValue", 20, 150, 40, 22), 20));
    f.child(group("LayoutStar", 20, 190, 220, 18));
    f.child(with_ids(button("BtnDoIt", 80, 250, 100, 30), 40));
    // Above the first label's line, clear of its words.
    return f.child(button("BtnExit", 282, 4, 22, 20, "x"));
}

RgbaCanvas material_icon(Rgba colour, bool log) {
    RgbaCanvas c(40, 40, {30, 26, 24, 255});
    c.frame(0, 0, 40, 40, 2, BRONZE);
    if (log) {
        c.fill(6, 14, 28, 12, colour).fill(30, 14, 4, 12, shade(colour, 1.3f));
    } else {
        c.fill(10, 16, 20, 14, colour).fill(14, 10, 10, 8, shade(colour, 0.8f));
    }
    return c;
}

// A copper blade across the icon, hilt at the bottom left.
RgbaCanvas sword_icon() {
    RgbaCanvas c(40, 40, {30, 26, 24, 255});
    c.frame(0, 0, 40, 40, 2, BRONZE);
    for (int i = 0; i < 20; ++i) c.fill(12 + i, 26 - i, 3, 3, {210, 140, 80, 255});
    c.fill(7, 25, 10, 3, GOLD).fill(8, 29, 4, 4, shade(GOLD, 0.7f));
    return c;
}

// Three frames stacked: normal, hovered, pressed.
RgbaCanvas step_skin(bool up) {
    RgbaCanvas c(16, 48, {40, 34, 30, 255});
    for (int frame = 0; frame < 3; ++frame) {
        const Rgba colour = frame == 0 ? GOLD : shade(GOLD, frame == 1 ? 1.2f : 0.8f);
        c.fill(3, frame * 16 + 7, 10, 2, colour);
        if (up) c.fill(7, frame * 16 + 3, 2, 10, colour);
    }
    return c;
}

RgbaCanvas ring(std::uint32_t size, Rgba colour) {
    RgbaCanvas c(size, size);
    c.frame(0, 0, static_cast<int>(size), static_cast<int>(size), 3, colour);
    return c;
}

// A burst that grows and fades over the forty frames.
RgbaCanvas effect_frame(int frame) {
    RgbaCanvas c(256, 256);
    const int radius = 20 + frame * 2;
    const auto alpha = static_cast<std::uint8_t>(255 - frame * 5);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int dx = x - 128, dy = y - 128;
            const int d = dx * dx + dy * dy;
            if (d <= radius * radius && d >= (radius - 8) * (radius - 8)) c.pixel(x, y, {255, 240, 160, alpha});
        }
    return c;
}

}  // namespace

void add_crafting(Archives& archives) {
    add_form(archives, "FORMMULTIUSE.DFM", category_form());
    add_form(archives, "FORMEQUIPMAKE.DFM", equipment_making_form());
    add_form(archives, "FORMFORGE.DFM", forge_form());
    // The loopback smith's materials name these icons.
    archives.add(UI, "ICONS\\ITEM\\STANDIN_ORE.DDS", material_icon({190, 110, 60, 255}, false).dds());
    archives.add(UI, "ICONS\\ITEM\\STANDIN_LOG.DDS", material_icon({130, 90, 50, 255}, true).dds());
    // The result preview of a level-5 sword recipe, the smith's copper sword.
    archives.add(UI, "ICONS\\EQUIP\\01AA01.DDS", sword_icon().dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCLVUP.DDS", step_skin(true).dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCLVDOWN.DDS", step_skin(false).dds());
    char path[64];
    for (int i = 1; i <= 4; ++i) {
        std::snprintf(path, sizeof path, "INTERFACE\\GCGENERAL\\12RUNSEL%02d.DDS", i);
        archives.add(UI, path, ring(44, shade({255, 220, 80, 255}, 0.7f + 0.1f * static_cast<float>(i))).dds());
    }
    const std::pair<const char*, Rgba> masks[] = {{"P", {230, 230, 230, 255}},
                                                  {"B", {80, 130, 255, 255}},
                                                  {"Y", {255, 220, 60, 255}},
                                                  {"G", {80, 220, 100, 255}}};
    for (const auto& [suffix, colour] : masks)
        archives.add(UI, std::string("INTERFACE\\GCGENERAL\\12RUNMASK2") + suffix + ".DDS", ring(40, colour).dds());
    const std::pair<const char*, Rgba> frames[] = {{"701", {230, 230, 230, 255}},
                                                   {"201", {80, 130, 255, 255}},
                                                   {"401", {255, 220, 60, 255}},
                                                   {"501", {80, 220, 100, 255}}};
    for (const auto& [number, colour] : frames)
        archives.add(UI, std::string("INTERFACE\\GCGENERAL\\RESEFF_") + number + ".DDS", ring(40, colour).dds());
    // Enabled on the left, greyed on the right.
    RgbaCanvas make(138, 32, {60, 48, 30, 255});
    make.fill(69, 0, 69, 32, {50, 50, 50, 255}).frame(0, 0, 69, 32, 2, GOLD).frame(69, 0, 69, 32, 2, {90, 90, 90, 255});
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCFORMBTN01.DDS", make.dds());
    RgbaCanvas lock(8, 8, {220, 220, 230, 255});
    lock.frame(0, 0, 8, 8, 1, {60, 60, 70, 255});
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCLINK.DDS", lock.dds());
    for (int f = 1; f <= 40; ++f) {
        std::snprintf(path, sizeof path, "INTERFACE\\GCGENERAL\\SA%05d.DDS", f);
        archives.add(UI, path, effect_frame(f - 1).dds());
    }
}

}  // namespace yeln_sample
