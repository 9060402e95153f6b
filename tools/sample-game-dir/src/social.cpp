// The messenger, input and emote forms and the emote and feeling sheets.

#include <cstdio>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;

// A list host: the report control the messenger spawns its rows under.
DfmObject report(int component_id, int left, int top, int width, int height) {
    return with_ids(DfmObject("Report" + std::to_string(component_id), "GUIREPORT").bounds(left, top, width, height),
                    component_id);
}

DfmObject page(int tag) {
    return with_ids(group("Page" + std::to_string(tag), 10, 40, 680, 300), 5, tag);
}

// The messenger: seven tab buttons over seven pages; the friend, blacklist,
// guild and legion pages hold their lists, buttons and figures.
DfmObject messenger_form() {
    // Wider than the room between the chat and the radar, so it stands below
    // the radar, right of the chat, instead of in the middle over the chat.
    DfmObject f = placed_dialog("FormMsn", 700, 350, 270, 240);
    const char* tabs[] = {"BtnFriend", "BtnEnemy", "BtnBlack", "BtnGuild", "BtnMercenary", "BtnKingdom", "BtnRegion"};
    for (int i = 0; i < 7; ++i) f.child(with_ids(button(tabs[i], 10 + 96 * i, 10, 92, 24), 10, i));
    DfmObject friends = page(0);
    friends.child(report(21, 0, 0, 680, 240))
        .child(with_ids(button("BtnAddFriend", 0, 250, 100, 24, "Add"), 22, 0))
        .child(with_ids(button("BtnDelFriend", 110, 250, 100, 24, "Remove"), 22, 1));
    DfmObject blocked = page(2);
    blocked.child(report(41, 0, 0, 680, 240))
        .child(with_ids(button("BtnAddBlock", 0, 250, 100, 24, "Add"), 42, 0))
        .child(with_ids(button("BtnDelBlock", 110, 250, 100, 24, "Remove"), 42, 1));
    DfmObject guild = page(3);
    // The name's label is widened to 160 by the messenger; the figures follow it.
    for (int t = 0; t < 6; ++t)
        guild.child(with_ids(label("LabelGuildFig" + std::to_string(t), t == 0 ? 10 : 100 + 90 * t, 0, t == 0 ? 160 : 80, 18), 72, t));
    guild.child(with_ids(group("GuildBar", 10, 22, 490, 15), 74, 0))
        .child(report(71, 0, 42, 660, 147))
        .child(with_ids(label("LabelGuild11", 0, 192, 120, 16), 1, 11))
        .child(with_ids(group("GuildMessage", 0, 210, 660, 60), 75))
        .child(with_ids(button("BtnGuildAdd", 0, 274, 95, 24), 73, 0))
        .child(with_ids(button("BtnGuildSend", 100, 274, 95, 24), 73, 3))
        .child(with_ids(button("BtnGuildLeave", 200, 274, 95, 24), 73, 5))
        .child(with_ids(check("CheckOffline", 300, 278), 73, 6));
    DfmObject legion = page(4);
    for (int t = 0; t < 6; ++t)
        legion.child(with_ids(label("LabelLegionFig" + std::to_string(t), t == 0 ? 10 : 120 + 90 * t, 0, t == 0 ? 180 : 80, 18), 92, t));
    legion.child(with_ids(group("LegionBar", 10, 22, 490, 15), 94, 0))
        .child(report(91, 0, 42, 660, 147))
        .child(with_ids(group("LegionBulletin", 0, 192, 660, 80), 95))
        .child(with_ids(button("BtnLegionManage", 0, 274, 120, 24), 93, 3));
    f.child(friends).child(page(1)).child(blocked).child(guild).child(legion).child(page(5)).child(page(6));
    return f;
}

// The shared text-input box.
DfmObject input_form() {
    return dialog("FormInput", 300, 140)
        .child(label("LabelTitle", 20, 12, 260, 20))
        .child(edit("EditString", 20, 42, 260, 24))
        .child(edit("EditDigit", 20, 42, 260, 24))
        .child(label("InfoMsg", 20, 70, 260, 18))
        .child(button("BtnOK", 40, 96, 100, 30, "OK"))
        .child(button("BtnCancel", 160, 96, 100, 30, "Cancel"));
}

// Emote strips of three 24 x 24 frames, the last one empty on every other
// emote, and feeling sheets of 4 x 4 cells; colours step with the number.
void add_sheets(Archives& archives) {
    char name[64];
    for (int n = 1; n <= 50; ++n) {
        RgbaCanvas strip(72, 24);
        const std::uint8_t shade = static_cast<std::uint8_t>(80 + 3 * n);
        strip.fill(4, 4, 16, 16, {255, shade, 40, 255}).fill(28, 6, 16, 12, {shade, 255, 60, 255});
        if (n % 2 == 0) strip.fill(52, 4, 16, 16, {60, 120, shade, 255});
        std::snprintf(name, sizeof name, "INTERFACE\\GCGENERAL\\EM%02d.DDS", n);
        archives.add(UI, name, strip.dds());
    }
    for (int n = 1; n <= 43; ++n) {
        RgbaCanvas sheet(128, 128);
        for (int cell = 0; cell < 16; ++cell) {
            const std::uint8_t step = static_cast<std::uint8_t>(12 * cell);
            sheet.fill(32 * (cell % 4) + 6, 32 * (cell / 4) + 6, 20, 20, {255, step, static_cast<std::uint8_t>(4 * n), 255});
        }
        std::snprintf(name, sizeof name, "INTERFACE\\GCGENERAL\\F%04d.DDS", n);
        archives.add(UI, name, sheet.dds());
    }
    // The list icons and the progress housing.
    RgbaCanvas leader(16, 16), deputy(16, 16), shrink(48, 48), expand(48, 48), bar(16, 18);
    leader.fill(2, 2, 12, 12, {250, 210, 60, 255});
    deputy.fill(2, 2, 12, 12, {200, 200, 220, 255});
    shrink.fill(4, 10, 16, 4, GOLD).fill(28, 10, 16, 4, GOLD).fill(4, 34, 16, 4, GOLD);
    expand.fill(10, 4, 4, 16, GOLD).fill(4, 10, 16, 4, GOLD);
    bar.frame(0, 0, 16, 18, 2, BRONZE);
    archives.add(UI, "INTERFACE\\GCGENERAL\\TITLE0501.DDS", leader.dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\TITLE0601.DDS", deputy.dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCREPORTCHECK_SHRINK.DDS", shrink.dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCREPORTCHECK_EXPEND.DDS", expand.dds());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCPBH.DDS", bar.dds());
}

}  // namespace

void add_social(Archives& archives) {
    add_form(archives, "FORMMSN.DFM", messenger_form());
    add_form(archives, "FORMINPUT.DFM", input_form());
    // The palettes' buttons are made by the chat controller.
    add_form(archives, "FORMEMOTE.DFM", dialog("FormEmote", 244, 124));
    add_form(archives, "FORMFEELING.DFM", dialog("FormFeeling", 356, 132));
    add_sheets(archives);
}

}  // namespace yeln_sample
