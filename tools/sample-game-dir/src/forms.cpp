// Stand-in forms shaped like the game's: the login, hero select and create,
// message box, loading and options forms and the in-game hotbar and chat at the game's form sizes, skinned through the skin commands and the
// skin set table with stand-in sheets drawn in code (framed panels, edit boxes, buttons with their state
// frames, check boxes, scroll bars, the HUD bar strips) and stand-in pictures for the logo.

#include <cstdio>
#include <string>
#include <vector>

#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/dfm.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/skin_set.hpp>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;
using yeln_fixture::shade;

// ---- skin sheets ----------------------------------------------------------

// A framed panel: a bronze rim with a gold line around a dark, half-clear
// middle; cut 16 / 32 / 16 both ways (by the skin set table).
RgbaCanvas panel_sheet() {
    RgbaCanvas c(64, 64);
    c.fill(0, 0, 64, 64, {30, 24, 20, 200});
    c.frame(0, 0, 64, 64, 4, BRONZE).frame(4, 4, 56, 56, 1, GOLD).frame(5, 5, 54, 54, 1, INK);
    for (int k : {0, 60}) {  // corner studs
        c.fill(k, 0, 4, 4, GOLD).fill(k, 60, 4, 4, GOLD);
    }
    return c;
}

// An edit box: a light rim around a see-through dark well (the skin lies over
// the box's text), cut 4 / 8 / 4.
RgbaCanvas edit_sheet() {
    RgbaCanvas c(16, 16, {8, 8, 12, 110});
    c.frame(0, 0, 16, 16, 1, {170, 160, 140, 255}).frame(1, 1, 14, 14, 1, {60, 54, 48, 255});
    return c;
}

// One button frame of `height` rows at `top`: a face with a bevel.
void button_frame(RgbaCanvas& c, std::int32_t top, std::int32_t width, std::int32_t height, Rgba face,
                  bool pressed) {
    c.gradient(0, top, width, height, shade(face, pressed ? 0.7f : 1.25f),
               shade(face, pressed ? 1.1f : 0.75f));
    c.frame(0, top, width, height, 1, INK);
    c.frame(1, top + 1, width - 2, height - 2, 1, pressed ? shade(face, 0.5f) : shade(face, 1.6f));
}

// Buttons: three frames stacked (normal, hover, pressed) of 32 x 24, cut as a
// left cap, a middle and a right cap of 8 / 16 / 8.
RgbaCanvas button_sheet() {
    RgbaCanvas c(32, 72);
    button_frame(c, 0, 32, 24, BRONZE, false);
    button_frame(c, 24, 32, 24, {170, 122, 60, 255}, false);
    button_frame(c, 48, 32, 24, {96, 66, 34, 255}, true);
    return c;
}

// The create panel's arrows: column 0 points left, column 1 right; three
// state frames of 24 x 24 each.
RgbaCanvas arrow_sheet() {
    RgbaCanvas c(48, 72);
    const Rgba faces[] = {BRONZE, {170, 122, 60, 255}, {96, 66, 34, 255}};
    for (int column = 0; column < 2; ++column) {
        for (int state = 0; state < 3; ++state) {
            const int x = 24 * column, y = 24 * state;
            c.gradient(x, y, 24, 24, shade(faces[state], 1.2f), shade(faces[state], 0.8f))
                .frame(x, y, 24, 24, 1, INK);
            for (int i = 0; i < 7; ++i) {  // a solid triangle
                const int tip = column == 0 ? x + 7 + i : x + 16 - i;
                c.fill(tip, y + 12 - i, 1, 2 * i + 1, GOLD);
            }
        }
    }
    return c;
}

// Check box frames of 22 x 22, where the game's sheet has them: (0, 0)
// clear, (0, 22) clear under the pointer, (22, 0) ticked, (22, 22) ticked
// under the pointer.
RgbaCanvas check_sheet() {
    RgbaCanvas c(44, 44);
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 2; ++row) {
            const int x = 22 * column, y = 22 * row;
            c.fill(x, y, 22, 22, row == 0 ? Rgba{16, 14, 12, 255} : Rgba{40, 34, 26, 255})
                .frame(x, y, 22, 22, 2, GOLD);
            if (column == 1) c.fill(x + 6, y + 6, 10, 10, {240, 220, 150, 255});
        }
    }
    return c;
}

// The vertical scroll bar: up and down buttons in three states and the thumb,
// where the scroll bar code cuts them.
RgbaCanvas scrollbar_sheet() {
    RgbaCanvas c(96, 36);
    const int columns[] = {0, 19, 0, 38, 57, 38};
    const int rows[] = {0, 0, 18, 0, 0, 18};
    for (int i = 0; i < 6; ++i) {
        const Rgba face = i % 3 == 1 ? Rgba{170, 122, 60, 255} : i % 3 == 2 ? Rgba{96, 66, 34, 255} : BRONZE;
        c.fill(columns[i], rows[i], 19, 18, face).frame(columns[i], rows[i], 19, 18, 1, INK);
        const bool up = i < 3;
        for (int k = 0; k < 5; ++k)
            c.fill(columns[i] + 9 - k, rows[i] + (up ? 6 + k : 11 - k), 2 * k + 1, 1, GOLD);
    }
    c.fill(80, 5, 10, 10, GOLD).frame(80, 5, 10, 10, 1, INK);
    return c;
}

// A hotbar slot: a dark well in a bronze frame, three state frames of 36 x 36
// stacked (normal, hover, pressed).
RgbaCanvas slot_sheet() {
    RgbaCanvas c(36, 108);
    const Rgba rims[] = {BRONZE, GOLD, {96, 66, 34, 255}};
    for (int state = 0; state < 3; ++state) {
        const int y = 36 * state;
        c.gradient(0, y, 36, 36, {34, 30, 28, 235}, {14, 12, 12, 235}).frame(0, y, 36, 36, 2, rims[state]);
        c.frame(2, y + 2, 32, 32, 1, INK);
    }
    return c;
}

// The hotbar's key-set toggles: 16 x 16 sprites in columns (function keys
// clear and chosen, number keys clear and chosen), one row per button state.
RgbaCanvas key_set_sheet() {
    RgbaCanvas c(64, 48);
    for (int state = 0; state < 3; ++state) {
        for (int column = 0; column < 4; ++column) {
            const int x = 16 * column, y = 16 * state;
            const bool chosen = column % 2 == 1;
            c.fill(x, y, 16, 16, chosen ? shade(GOLD, 0.8f) : DARK).frame(x, y, 16, 16, 1, BRONZE);
            // Three bars for the function keys, a dot grid for the number keys.
            for (int k = 0; k < 3; ++k) {
                if (column < 2) c.fill(x + 4, y + 4 + 3 * k, 8, 2, chosen ? INK : GOLD);
                else c.fill(x + 4 + 3 * k, y + 7, 2, 2, chosen ? INK : GOLD);
            }
        }
    }
    return c;
}

// Pixels of the 64 x 64 faceplate sheets whose centre lies between two radii
// around the sheet's centre get the colour.
void ring(RgbaCanvas& c, float inner, float outer, Rgba colour) {
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 32.0f, dy = static_cast<float>(y) + 0.5f - 32.0f;
            const float r2 = dx * dx + dy * dy;
            if (r2 >= inner * inner && r2 < outer * outer) c.pixel(x, y, colour);
        }
}

// The faceplate's cover, bar mask and portrait mask, the experience bar's two
// strips and the fury overlay. The face shows through a disc in the middle;
// the bars are the ring around it (HP the left half, MP the right), filling
// from the bottom, and the cover rims both edges of the ring and parts the
// halves, so no bar crosses the face. The party HUD's 64 x 64 pictures are
// the same ring.
void add_hud_strips(Archives& archives) {
    RgbaCanvas cover(64, 64);
    ring(cover, 20.0f, 22.0f, GOLD);
    ring(cover, 30.0f, 32.0f, GOLD);
    cover.fill(31, 1, 2, 20, GOLD).fill(31, 43, 2, 20, GOLD);
    RgbaCanvas bar_mask(64, 64);
    ring(bar_mask, 21.0f, 31.0f, {255, 255, 255, 255});
    RgbaCanvas portrait_mask(64, 64);
    ring(portrait_mask, 0.0f, 21.0f, {255, 255, 255, 255});
    RgbaCanvas exp_back(51, 11, {20, 18, 30, 255});
    exp_back.frame(0, 0, 51, 11, 1, BRONZE);
    RgbaCanvas exp_fill(51, 11);
    exp_fill.gradient(0, 1, 51, 9, {250, 230, 120, 255}, {170, 120, 20, 255});
    RgbaCanvas fury(64, 64);
    ring(fury, 29.0f, 32.0f, {255, 90, 30, 200});
    const std::pair<const char*, const RgbaCanvas*> files[] = {
        {"GCHPCOVER", &cover},    {"GCHPMASK", &bar_mask},  {"GCPORTRAITMASK", &portrait_mask},
        {"GCEXPBARA", &exp_back}, {"GCEXPBARB", &exp_fill}, {"GCFURY", &fury}};
    for (const auto& [name, canvas] : files)
        archives.add(UI, std::string("INTERFACE\\GCGENERAL\\") + name + ".DDS", canvas->dds());
}

// Stand-in logo: a framed plate with a simple emblem and a striped corner
// that marks it as a stand-in.
RgbaCanvas logo_picture() {
    RgbaCanvas c(400, 150);
    c.gradient(0, 20, 400, 110, {60, 40, 24, 230}, {24, 16, 12, 230}).frame(0, 20, 400, 110, 3, GOLD);
    for (int i = 0; i < 40; ++i) c.fill(200 - i, 35 + i, 2 * i + 1, 1, shade(GOLD, 0.6f + 0.01f * i));
    for (int i = 0; i < 40; ++i)
        c.fill(200 - (40 - i), 75 + i, 2 * (40 - i) + 1, 1, shade(GOLD, 1.0f - 0.01f * i));
    for (int k = 0; k < 24; k += 6) c.fill(3 + k, 23, 3, 3, {240, 60, 60, 255});  // the stand-in mark
    return c;
}

void add_skins(Archives& archives) {
    const std::pair<const char*, RgbaCanvas> sheets[] = {
        {"GCFORMIMG01", panel_sheet()},   {"GCEDIT", edit_sheet()},   {"GCBUTTON", button_sheet()},
        {"GCARROW", arrow_sheet()},       {"GCCHECK", check_sheet()}, {"GCSBV", scrollbar_sheet()},
        {"GCLOGOSTANDIN", logo_picture()}, {"GCHOTKEYSLOT", slot_sheet()}, {"GCHOTKEYSET", key_set_sheet()}};
    for (const auto& [name, canvas] : sheets)
        archives.add(UI, std::string("INTERFACE\\GCGENERAL\\") + name + ".DDS", canvas.dds());
    add_hud_strips(archives);
    // The panel sheet is cut by the table; the edit box by the form's own numbers.
    archives.add("config.bhl", "CONFIG\\UISKINFORMIMAGESET.NUT",
                 yeln_fixture::skin_set_table(
                     {{"GCFORMIMG01", yeln_fixture::nine_slice_rects(0, 0, 16, 32, 16, 16, 32, 16)}}));
}

// ---- forms ------------------------------------------------------------------

// The login panel covers the form; the framed box with the two edit boxes,
// the remember box and the two buttons sits in its lower middle, with room
// under the buttons for the words of a failed login.
DfmObject login_form() {
    DfmObject box = panel("PanelLoginBox", 352, 400, 320, 300);
    box.child(label("LabelLoginTitle", 24, 18, 272, 20, "Account login"))
        .child(label("LabelID", 24, 54, 80, 20, "Account"))
        .child(edit("EditID", 104, 50, 192, 26))
        .child(label("LabelPassword", 24, 92, 80, 20, "Password"))
        .child(edit("EditPassword", 104, 88, 192, 26))
        // Down while ticked, up again at the next click.
        .child(with_ids(check("CheckRemember", 104, 126).boolean("AllowAllUp", true), 1001))
        .child(label("LabelRemember", 128, 124, 168, 20, "Remember account").raw("FocusControl", "CheckRemember"))
        .child(with_ids(button("ButtonLogin", 24, 164, 128, 30, "Login"), 30))
        .child(button("Button_Exit", 168, 164, 128, 30, "Exit"));
    DfmObject logo("PanelLogo", "GUIPANEL");
    logo.bounds(312, 90, 400, 150).command("BkImage", quoted(LOGO_PICTURE) + ", 0, 0, 400, 150");
    DfmObject login = group("PanelLogin", 0, 0, 1024, 768);
    login.num("ComponentId", 5).child(logo).child(box);
    // Centred, so the panel's lower right corner (and the error text there) stays on screen.
    return form("FormLogin", 1024, 768).raw("AnchorKind", "[akCenter]").child(login);
}

// Hero select and create share one form; the screens show and place its
// panels, anchoring the lists to the root's bottom corners, so the root is as
// tall as the 720-row window the client opens.
DfmObject hero_select_form() {
    DfmObject select = panel("Panel_HeroSelect", 730, 444, 280, 310);
    for (int i = 0; i < 3; ++i)
        select.child(with_ids(group("Slot" + std::to_string(i), 16, 18 + 66 * i, 248, 58), 1110, i));
    const std::pair<const char*, int> buttons[] = {
        {"Play", 1120}, {"New", 1121}, {"Delete", 1122}, {"Back", 1123}};
    for (int i = 0; i < 4; ++i)
        select.child(with_ids(button(std::string("Button") + buttons[i].first, 16 + 128 * (i % 2),
                                     222 + 38 * (i / 2), 120, 30, buttons[i].first),
                              buttons[i].second));
    DfmObject info = panel("Panel_HeroInfo", 14, 614, 300, 140);
    for (int tag = 0; tag < 4; ++tag)
        info.child(with_ids(label("Detail" + std::to_string(tag), 18, 16 + 28 * tag, 264, 22), 1220, tag));

    DfmObject create = panel("PanelCreate", 730, 404, 280, 350);
    const int arrows[] = {2113, 2123, 2133, 2143, 2153, 2163, 2173};
    const char* values[] = {"GenderVal",      "LabelHairVal",  "PanelHairColorVal", "LabelStyleVal",
                            "LabelStyle2Val", "LabelClazzVal", "LabelRegionVal"};
    for (int i = 0; i < 7; ++i) {
        const int top = 16 + 32 * i;
        create.child(with_ids(arrow("ArrowPrev" + std::to_string(i), false, 16, top), arrows[i], 0));
        if (i == 2) {
            create.child(group(values[i], 48, top + 2, 184, 20));
        } else {
            create.child(label(values[i], 48, top + 2, 184, 20));
        }
        create.child(with_ids(arrow("ArrowNext" + std::to_string(i), true, 240, top), arrows[i], 1));
    }
    create.child(edit("EditCreateName", 16, 248, 248, 26)).child(label("LabelNameErr", 16, 278, 248, 20));
    const char* create_buttons[] = {"Create", "Cancel", "Reset"};
    for (int tag = 0; tag < 3; ++tag)
        create.child(with_ids(button(std::string("Button") + create_buttons[tag], 16 + 84 * tag, 304, 80, 30,
                                     create_buttons[tag]),
                              2190, tag));
    DfmObject desc = panel("PanelDesc", 14, 100, 300, 150);
    desc.child(group("InfoDesc", 12, 12, 276, 126));
    DfmObject region = panel("PanelDescRegion", 14, 270, 300, 150);
    region.child(group("InfoDescRegion", 12, 12, 276, 126));
    return form("FormHeroSelect", 1024, 720)
        .child(select)
        .child(info)
        .child(create)
        .child(desc)
        .child(region);
}

DfmObject message_box_form() {
    return dialog("FormMessageBox", 320, 150)
        .child(label("Info1", 24, 22, 272, 60))
        .child(button("button1", 40, 100, 100, 30, "OK"))
        .child(button("button2", 180, 100, 100, 30, "Cancel"));
}

// The loading form: the title lines, the three tips and the progress bar.
DfmObject loading_form() {
    DfmObject f = form("FormLoading", 1024, 768);
    f.child(label("LabelLoadingArea", 362, 40, 300, 16))
        .child(label("LabelLoading", 362, 680, 300, 16))
        .child(label("LabelLoading2", 362, 700, 300, 16));
    for (int i = 1; i <= 3; ++i)
        f.child(label("LabelLoadingTip" + std::to_string(i), 112, 600 + 20 * (i - 1), 800, 16));
    DfmObject progress("LoadProgress", "GUIPROGRESSBAR");
    progress.bounds(362, 724, 300, 10);
    return f.child(progress);
}

// An option's box with its words beside it; the words are the box's caption,
// so a click on them ticks it.
void check_option(DfmObject& page, const std::string& name, int component_id, int tag, int top,
                  std::string_view words) {
    page.child(with_ids(check(name, 14, top, 22).boolean("AllowAllUp", true), component_id, tag));
    page.child(label("Label" + name, 44, top + 1, 340, 20, words).raw("FocusControl", name));
}

// A slider from 0 to 100 with its words before it.
void slider_option(DfmObject& page, const std::string& name, int component_id, int tag, int top,
                   std::string_view words) {
    page.child(label("Label" + name, 14, top, 150, 20, words));
    DfmObject track(name, "GUITRACKBAR");
    track.bounds(170, top, 220, 20).num("Min", 0).num("Max", 100);
    page.child(with_ids(track, component_id, tag));
}

// The options window as the options controller reads it: page buttons
// (100) over page panels (200, by tag), check boxes and sliders by the ids
// of the options they edit, presets (700), and OK (a close control) and
// Cancel (710). Only what this client honours is offered; the client adds
// the restart notice to page 0 and the FPS switch and cap to page 5.
DfmObject options_form() {
    DfmObject f = dialog("FormOptionPlus", 440, 410);
    f.child(label("LabelOptions", 24, 16, 392, 20, "Options"));
    const std::pair<int, const char*> pages[] = {{0, "Display"}, {1, "Sound"}, {5, "Performance"}};
    int left = 24;
    for (const auto& [tag, caption] : pages) {
        f.child(with_ids(button(std::string("ButtonPage") + caption, left, 44, 120, 26, caption).num("GroupIndex", 1),
                         100, tag));
        left += 126;
    }

    DfmObject display = group("PanelDisplay", 16, 78, 408, 250);
    check_option(display, "CheckWindowed", 500, 0, 42, "Play in a window (unticked: full screen)");
    check_option(display, "CheckCloak", 500, 2, 72, "Show my cloak");
    check_option(display, "CheckWind", 500, 5, 102, "Trees sway in the wind");
    check_option(display, "CheckCostume", 2000, 0, 132, "Show costumes over armour");
    slider_option(display, "TrackReflection", 1000, 2, 170, "Water reflections");
    display.child(label("LabelPresets", 14, 200, 380, 20, "Presets for the cloak, the wind and the water:"));
    const std::pair<int, const char*> presets[] = {{0, "Low"}, {2, "Standard"}, {1, "High"}};
    left = 14;
    for (const auto& [tag, caption] : presets) {
        display.child(with_ids(button(std::string("ButtonPreset") + caption, left, 222, 90, 26, caption), 700, tag));
        left += 96;
    }

    DfmObject sound = group("PanelSound", 16, 78, 408, 250);
    slider_option(sound, "TrackMusic", 1010, 0, 24, "Music volume");
    slider_option(sound, "TrackEffects", 1010, 1, 60, "Effects and ambience");

    DfmObject performance = group("PanelPerformance", 16, 78, 408, 250);
    performance.child(label("LabelCapHint", 200, 74, 208, 20, "A click picks the next cap.").num("FontSize", 11));

    return f.child(with_ids(display, 200, 0))
        .child(with_ids(sound, 200, 1))
        .child(with_ids(performance, 200, 5))
        .child(label("LabelSavedAtOnce", 24, 338, 392, 20, "Every change applies and is saved at once."))
        .child(with_ids(button("ButtonOptionsOk", 80, 366, 120, 30, "OK"), 9999))
        .child(with_ids(button("ButtonOptionsCancel", 220, 366, 140, 30, "Cancel changes"), 710));
}

// The compact hotbar, centred at the window's bottom: its first row of ten
// slots (the rows above it are copies the game makes), the key-set toggle
// and label of that row, and the add and remove row buttons.
DfmObject hotbar_form() {
    DfmObject row = group("PanelHK1", 40, 10, 364, 36);
    for (int tag = 0; tag < 10; ++tag) {
        DfmObject slot("Slot" + std::to_string(tag), "GUIBUTTON");
        slot.bounds(2 + 36 * tag, 0, 36, 36).command("BkImage", quoted(SLOT_SKIN) + ", 0, 0, 36, 36");
        row.child(with_ids(slot, 20, tag));
    }
    DfmObject toggle("ButtonKeySet", "GUIBUTTON");
    toggle.bounds(-20, 0, 16, 16).command("BkImage", quoted(KEY_SET_SKIN) + ", 16, 0, 16, 16");
    row.child(with_ids(toggle, 40, 0));
    DfmObject rows = group("PanelChangeRow", 408, 10, 22, 36);
    rows.child(with_ids(button("ButtonAddRow", 0, 0, 22, 17, "+"), 30, 0))
        .child(with_ids(button("ButtonRemoveRow", 0, 19, 22, 17, "-"), 30, 1));
    // Anchored to the bottom: the design Top (of a 768-row screen) keeps 6 rows below the bar.
    DfmObject f = form("FormNewHotkey", 440, 50);
    f.num("Left", 292).num("Top", 712).raw("AnchorKind", "[akHorizontal, akBottom]");
    f.command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    return f.child(row)
        // Left of the slots and under the key-set toggle (the client puts its top 21 below the
        // row's): which keys the row they stand by answers to.
        .child(with_ids(label("LabelFKeys", 2, 0, 38, 16, "F1-F10").num("FontSize", 10), 11, 2))
        .child(with_ids(label("LabelNumberKeys", 2, 0, 38, 16, "1-0").num("FontSize", 10), 11, 3))
        .child(rows);
}

// The menu bar at the bottom right: one button per main window, told apart by
// their tags (0 equipment, 1 backpack, 2 skills, 3 pets, 4 the escape menu,
// 5 quests, 6 the messenger).
DfmObject system_hotkey_form() {
    const char* buttons[][2] = {{"BtnProp", "Gear"},   {"BtnBackpack", "Bag"}, {"BtnSkill", "Skill"},
                                {"BtnPet", "Pet"},     {"BtnSystem", "Menu"},  {"BtnQuest", "Task"},
                                {"BtnRelation", "Msn"}};
    DfmObject f = form("FormSysHotkey", 288, 26);
    f.num("Left", 733).num("Top", 730).raw("AnchorKind", "[akRight, akBottom]");
    for (int tag = 0; tag < 7; ++tag)
        f.child(with_ids(button(buttons[tag][0], 2 + 41 * tag, 2, 40, 22, buttons[tag][1]), 21, tag));
    return f;
}

// The bar of further menu buttons on top of the menu bar's right end, clear
// of the compact hotbar, told apart by their tags as the game's bar is (2 the
// world map, 3 the summon panel, 4 watching a player, 5 the trade window);
// the game's bar has more, whose forms the sample lacks.
DfmObject misc_hotkey_form() {
    const char* buttons[][2] = {{"BtnWorldMap", "World"}, {"BtnSpCtrl", "Summon"}, {"BtnLook", "Watch"},
                                {"BtnTrade", "Trade"}};
    DfmObject f = form("FormMiscHotkey", 238, 26);
    f.num("Left", 783).num("Top", 702).raw("AnchorKind", "[akRight, akBottom]");
    for (int i = 0; i < 4; ++i)
        f.child(with_ids(button(buttons[i][0], 2 + 59 * i, 2, 58, 22, buttons[i][1]), 21, i + 2));
    return f;
}

// The status form the HUD spawns at start: the sample has nothing for it to
// show, so it is an empty, unskinned pixel in the corner.
DfmObject status_form() {
    return form("FormStatus", 1, 1).num("Left", 0).num("Top", 0);
}

// The channel menu the chat's current-channel button opens: one button per
// channel, stacked above that button. Its file is the one the button names;
// its root is the channel menu the chat controller serves, which hides it
// once a channel is chosen.
DfmObject channel_menu_form() {
    const char* channels[] = {"Tell",   "Say",  "Area",     "Party",  "Nation", "Family",
                              "Army",   "Precinct", "World", "Friend", "Career", "Rumor"};
    constexpr int ROW = 20, TOP = 6;
    DfmObject f = form("FormChangeChatMenu", 72, 2 * TOP + 12 * ROW);
    // Its foot on the top of the channel button (the chat's top + 210).
    f.num("Left", 4).num("Top", 684 - (2 * TOP + 12 * ROW)).raw("AnchorKind", "[akBottom]");
    f.command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    for (int i = 0; i < 12; ++i)
        f.child(button(std::string("BtnChannel") + channels[i], 4, TOP + ROW * i, 64, ROW));
    return f;
}

// The chat window at the bottom left: the log (the chat screen sizes it,
// 250 or 450 wide and 185 or 285 tall), and under it the row of small
// buttons and the input line with its channel button. Both belong to the
// input panel, which the chat screen moves to the log's foot, so a taller
// log never runs over the buttons; the line is last, so the palettes that
// open above the buttons leave it in view.
DfmObject chat_form() {
    DfmObject input = group("PanelInput", 0, 185, 450, 49);
    input.child(button("BtnChannel", 0, 25, 56, 24)).child(edit("EditChat", 58, 25, 392, 24));
    DfmObject tools = group("PanelChatButtons", 0, 1, 450, 22);
    const char* buttons[][2] = {{"BtnClear", "C"},       {"BtnZoomH", "H"},       {"BtnZoomW", "W"},
                                {"BtnBackground", "B"},  {"BtnChatWindowR", ">"}, {"BtnChatWindowW", "="},
                                {"BtnChatWindowL", "<"}, {"BtnEmote", ":)"},      {"BtnFeeling", "!"}};
    for (int i = 0; i < 9; ++i) {
        // The three window-mode buttons share one place: the chat screen shows one.
        const int slot = i < 4 ? i : i < 7 ? 4 : i - 2;
        tools.child(button(buttons[i][0], 24 * slot, 0, 22, 22, buttons[i][1]));
    }
    DfmObject f = form("FormChat", 450, 234);
    f.num("Left", 4).num("Top", 474).raw("AnchorKind", "[akBottom]");  // 60 rows above the bottom
    return f.child(group("PanelFrame", 0, 0, 450, 234))
        .child(group("LayoutChat", 0, 0, 250, 185))
        .child(input.child(tools));
}

// What entering the world shows besides its form: the spinning emblem, the
// two halves of each sample scene's loading picture, and the prologue's pages.
void add_world_entry_pictures(Archives& archives) {
    RgbaCanvas emblem(64, 64);
    emblem.fill(8, 8, 48, 48, {230, 200, 90, 255}).fill(20, 20, 24, 24, {90, 60, 20, 255});
    archives.add(UI, "INTERFACE\\GCGENERAL\\gcLoadingCircle.dds", emblem.dds());
    // 10100 and 10300 take pictures 6 and 5, the login scene's 31.
    for (const char* number : {"005", "006", "031"}) {
        RgbaCanvas left(256, 256), right(256, 256);
        left.gradient(0, 0, 256, 256, {70, 90, 130, 255}, {20, 30, 50, 255});
        right.gradient(0, 0, 256, 256, {90, 70, 130, 255}, {30, 20, 50, 255});
        archives.add(UI, std::string("INTERFACE\\GCGENERAL\\LoadingL") + number + ".dds", left.dds());
        archives.add(UI, std::string("INTERFACE\\GCGENERAL\\LoadingR") + number + ".dds", right.dds());
    }
    add_prologue_pages(archives);
}

}  // namespace

void add_forms(Archives& archives) {
    add_skins(archives);
    add_form(archives, "FORMLOGIN.DFM", login_form());
    add_form(archives, "FORMHEROSELECT.DFM", hero_select_form());
    add_form(archives, "FORMMESSAGEBOX.DFM", message_box_form());
    add_form(archives, "FORMLOADING.DFM", loading_form());
    add_form(archives, "FORMOPTIONPLUS.DFM", options_form());
    add_form(archives, "FORMNEWHOTKEY.DFM", hotbar_form());
    add_form(archives, "FORMSYSHOTKEY.DFM", system_hotkey_form());
    add_form(archives, "FORMCHAT.DFM", chat_form());
    add_form(archives, "FORMCHECKCHATMENU.DFM", channel_menu_form());
    add_form(archives, "FORMMISCHOTKEY.DFM", misc_hotkey_form());
    add_form(archives, "FORMSTATUS.DFM", status_form());
    add_world_entry_pictures(archives);
}

}  // namespace yeln_sample
