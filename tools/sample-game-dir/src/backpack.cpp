// The backpack forms, item icons and money icons: the main page with its
// four money panels, bag slots, buttons and close button, the extra page a
// bag opens with its own close button (the client copies it for the second
// bag), the item-arrange window, stand-in icons for the loopback server's
// items, the three coins, the money switch's picture and the slot highlight.

#include <array>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;
using yeln_fixture::shade;

constexpr int SLOT = 50;  // the icon sits 5 pixels in, the highlight 4
constexpr int COLUMNS = 8;
constexpr const char* MONEY_SWITCH_SKIN = "GCGENERAL/gcMoneySwitch.dds";

// A framed well of the panel sheet.
DfmObject slot(int tag, int left, int top) {
    return with_ids(panel("Slot" + std::to_string(tag), left, top, SLOT, SLOT), 102, tag);
}

// Forty slots in rows of `columns` under the given top.
void add_slot_grid(DfmObject& page, int left, int top, int columns = COLUMNS) {
    DfmObject grid = group("PanelSlots", left, top, columns * SLOT, (40 / columns) * SLOT);
    for (int tag = 0; tag < 40; ++tag) grid.child(slot(tag, (tag % columns) * SLOT, (tag / columns) * SLOT));
    page.child(grid);
}

DfmObject main_page() {
    // At the left over the chat, leaving the right to the equipment window
    // and to the bags' pages.
    DfmObject f = form("FormBackpack", 432, 420);
    f.num("Left", 8).num("Top", 236).command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    add_slot_grid(f, 16, 40);
    f.child(label("LabelBags", 16, 302, 120, 16, "Bags"));
    f.child(slot(251, 16, 318)).child(slot(252, 16 + SLOT, 318));
    // The money panels: two show at a time, the crown pair or the shilling pair.
    f.child(group("PanelMoney", 132, 318, 280, 20))
        .child(group("PanelElfMoney", 132, 340, 280, 20))
        .child(group("PanelCrystal", 132, 318, 280, 20))
        .child(group("PanelArmyMoney", 132, 340, 280, 20));
    // The money switch has no words (the client clears them): its picture
    // shows the two coins it trades places.
    DfmObject money_switch("BtnChangeMoney", "GUIBUTTON");
    money_switch.bounds(132, 364, 24, 24).command("BkImage", quoted(MONEY_SWITCH_SKIN) + ", 0, 0, 24, 24");
    f.child(money_switch)
        .child(button("BtnItemArrange", 166, 364, 110, 24))
        .child(button("BtnArrangeRule", 284, 364, 128, 24))
        .child(label("LabelAutoSell", 16, 392, 200, 16))
        .child(button("BtnExit", 402, 8, 22, 22, "x"));
    return f;
}

// Beside the main page, 8 to its right, with its top: five slots a row, so
// that the client's copy for the second bag fits 8 to the right of this one
// in the 1024-wide layout (448 + 282 + 8 is at most 1024 - 282), below the
// radar and above the bars at the foot. Neither page covers another.
DfmObject extra_page() {
    constexpr int columns = 5;
    DfmObject f = form("FormBackpackEx", 32 + columns * SLOT, 56 + (40 / columns) * SLOT);
    f.num("Left", 448).num("Top", 236).command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    add_slot_grid(f, 16, 40, columns);
    f.child(button("BtnExit", 32 + columns * SLOT - 30, 8, 22, 22, "x"));
    return f;
}

// Stand-in item-arrange window, which the backpack's Arrange and Arrangement
// Rule buttons open: a title, why nothing is sorted (no request for it
// reaches the server, which keeps each item where it was put) and a close
// button.
DfmObject item_arrange_form() {
    return dialog("FormItemArrange", 300, 150)
        .child(label("LabelTitle", 16, 12, 268, 20, "Arrange"))
        .child(label("LabelRule", 16, 44, 268, 40,
                     "Sorting is not available: items stay in the slots you put them in."))
        .child(button("BtnExit", 100, 104, 100, 28, "Close"));
}

// A 40 x 40 stand-in icon: a dark well and a simple shape in one colour.
RgbaCanvas icon(Rgba colour, int shape) {
    RgbaCanvas c(40, 40, {30, 26, 24, 255});
    c.frame(0, 0, 40, 40, 2, BRONZE);
    switch (shape) {
        case 0:  // a flask
            c.fill(17, 6, 6, 8, shade(colour, 0.7f)).fill(10, 14, 20, 20, colour);
            break;
        case 1:  // a blade
            for (int i = 0; i < 24; ++i) c.fill(8 + i, 30 - i, 3, 3, colour);
            c.fill(6, 26, 10, 3, GOLD);
            break;
        case 2:  // a coat
            c.fill(10, 8, 20, 26, colour).fill(4, 8, 6, 14, colour).fill(30, 8, 6, 14, colour);
            break;
        case 3:  // a bag
            c.fill(9, 14, 22, 20, colour).frame(14, 6, 12, 10, 2, colour);
            break;
        default:  // a shard
            for (int i = 0; i < 12; ++i) c.fill(20 - i, 8 + i, 2 * i + 1, 1, colour);
            for (int i = 0; i < 12; ++i) c.fill(20 - (12 - i), 20 + i, 2 * (12 - i) + 1, 1, shade(colour, 0.8f));
            break;
    }
    return c;
}

// The money switch: a gold coin and a silver one trading places, an arrow
// from each towards the other, in three state frames of 24 x 24 stacked
// (normal, hover, pressed).
RgbaCanvas money_switch_sheet() {
    RgbaCanvas c(24, 72);
    const Rgba faces[] = {BRONZE, {170, 122, 60, 255}, {96, 66, 34, 255}};
    const auto disc = [&c](int cx, int cy, Rgba colour) {
        for (int y = -5; y <= 5; ++y)
            for (int x = -5; x <= 5; ++x)
                if (x * x + y * y <= 25) c.pixel(cx + x, cy + y, x * x + y * y > 12 ? shade(colour, 0.6f) : colour);
    };
    for (int state = 0; state < 3; ++state) {
        const int y = 24 * state;
        c.fill(0, y, 24, 24, shade(faces[state], 0.6f)).frame(0, y, 24, 24, 1, INK);
        disc(8, y + 8, {230, 190, 60, 255});
        disc(16, y + 16, {200, 200, 210, 255});
        c.fill(15, y + 3, 5, 1, GOLD).fill(19, y + 3, 1, 5, GOLD);
        c.fill(4, y + 20, 5, 1, GOLD).fill(4, y + 16, 1, 5, GOLD);
    }
    return c;
}

RgbaCanvas coin(Rgba colour) {
    RgbaCanvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int dx = 2 * x - 15, dy = 2 * y - 15;
            if (dx * dx + dy * dy <= 14 * 14) c.pixel(x, y, dx * dx + dy * dy > 10 * 10 ? shade(colour, 0.6f) : colour);
        }
    return c;
}

}  // namespace

void add_backpack(Archives& archives) {
    add_form(archives, "FORMBACKPACK.DFM", main_page());
    add_form(archives, "FORMBACKPACKEX.DFM", extra_page());
    add_form(archives, "FORMITEMARRANGE.DFM", item_arrange_form());
    struct Icon {
        const char* name;
        Rgba colour;
        int shape;
    };
    // The loopback server's synthetic inventory names these paths.
    const std::array<Icon, 5> icons{{{"STANDIN_POTION", {200, 40, 40, 255}, 0},
                                     {"STANDIN_SWORD", {200, 200, 210, 255}, 1},
                                     {"STANDIN_COAT", {60, 90, 200, 255}, 2},
                                     {"STANDIN_BAG", {150, 100, 50, 255}, 3},
                                     {"STANDIN_SHARD", {120, 220, 230, 255}, 4}}};
    for (const auto& i : icons)
        archives.add(UI, std::string("ICONS\\ITEM\\") + i.name + ".DDS", icon(i.colour, i.shape).dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\gcGold01.dds", coin({230, 190, 60, 255}).dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\gcGold02.dds", coin({200, 200, 210, 255}).dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\gcGold03.dds", coin({190, 110, 60, 255}).dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCMONEYSWITCH.DDS", money_switch_sheet().dds());
    // The slot highlight: a gold ring on white, which the client keys out.
    RgbaCanvas highlight(42, 42, {255, 255, 255, 255});
    highlight.frame(0, 0, 42, 42, 3, GOLD);
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCEQSEL.DDS", highlight.dds());
}

}  // namespace yeln_sample
