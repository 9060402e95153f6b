// The messenger, input and emote forms and the emote and feeling sheets.

#include <cstdio>
#include <utility>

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

constexpr int PAGE_HEIGHT = 364;

DfmObject page(int tag) {
    return with_ids(group("Page" + std::to_string(tag), 10, 40, 680, PAGE_HEIGHT), 5, tag);
}

// A row of figures and their labels; the messenger puts its own figures and
// labels on the row's top line.
DfmObject row(std::string name, int top) { return group(std::move(name), 0, top, 680, 28); }

DfmObject figure(std::string name, int id, int tag, int left, int width) {
    return with_ids(label(std::move(name), left, 7, width, 18), id, tag);
}

// The organisation pages share their frame: two rows of figures, the list,
// the message with its title, and a row of buttons. The list and the message
// are as wide as the messenger draws them, with their scroll bars beside.
constexpr int LIST_TOP = 58, TITLE_TOP = 208, MESSAGE_TOP = 228, BUTTONS_TOP = 336, HOST_WIDTH = 665;

// The messenger: seven tab buttons over seven pages and the close button
// beside them; the friend, blacklist, guild and legion pages hold their
// lists, buttons and figures.
DfmObject messenger_form() {
    // Wider than the room between the chat and the radar, so it stands below
    // the radar, right of the chat, instead of in the middle over the chat.
    DfmObject f = placed_dialog("FormMsn", 700, 40 + PAGE_HEIGHT + 10, 270, 240);
    const char* tabs[] = {"BtnFriend", "BtnEnemy", "BtnBlack", "BtnGuild", "BtnMercenary", "BtnKingdom", "BtnRegion"};
    for (int i = 0; i < 7; ++i) f.child(with_ids(button(tabs[i], 10 + 92 * i, 10, 88, 24), 10, i));
    f.child(button("BtnExit", 662, 11, 22, 22, "x"));
    DfmObject friends = page(0);
    friends.child(report(21, 0, 0, 680, 240))
        .child(with_ids(button("BtnAddFriend", 0, 250, 100, 24, "Add"), 22, 0))
        .child(with_ids(button("BtnDelFriend", 110, 250, 100, 24, "Remove"), 22, 1));
    DfmObject blocked = page(2);
    blocked.child(report(41, 0, 0, 680, 240))
        .child(with_ids(button("BtnAddBlock", 0, 250, 100, 24, "Add"), 42, 0))
        .child(with_ids(button("BtnDelBlock", 110, 250, 100, 24, "Remove"), 42, 1));
    // Name, daily quests, prestige and members of the maximum; then the level
    // beside the progress bar. The messenger names the labels of component 1.
    DfmObject guild_figures = row("GuildFigures", 0);
    guild_figures.child(figure("LabelGuildFig0", 72, 0, 10, 160))
        .child(figure("LabelGuildQuests", 1, 4, 176, 50).str("Caption", "Quests"))
        .child(figure("LabelGuildFig1", 72, 1, 228, 30))
        .child(figure("LabelGuildPrestige", 1, 5, 262, 65))
        .child(figure("LabelGuildFig2", 72, 2, 330, 50))
        .child(figure("LabelGuildMembers", 1, 6, 384, 65))
        .child(figure("LabelGuildFig3", 72, 3, 452, 24))
        .child(figure("LabelGuildOf", 1, 9, 476, 10).str("Caption", "/"))
        .child(figure("LabelGuildFig4", 72, 4, 488, 30));
    DfmObject guild_level = row("GuildLevel", 28);
    guild_level.child(figure("LabelGuildLevel", 1, 8, 10, 78))
        .child(figure("LabelGuildFig5", 72, 5, 88, 30))
        .child(with_ids(group("GuildBar", 124, 9, 490, 15), 74, 0));
    DfmObject guild_buttons = row("GuildButtons", BUTTONS_TOP);
    guild_buttons.child(with_ids(button("BtnGuildAdd", 0, 2, 95, 24), 73, 0))
        .child(with_ids(button("BtnGuildSend", 100, 2, 95, 24), 73, 3))
        .child(with_ids(button("BtnGuildLeave", 200, 2, 95, 24), 73, 5))
        .child(with_ids(check("CheckOffline", 305, 6), 73, 6))
        .child(with_ids(label("LabelGuildOffline", 325, 8, 80, 16).raw("FocusControl", "CheckOffline"), 1, 10));
    DfmObject guild = page(3);
    guild.child(guild_figures)
        .child(guild_level)
        .child(report(71, 0, LIST_TOP, HOST_WIDTH, 147))
        .child(with_ids(label("LabelGuild11", 0, TITLE_TOP, 120, 18), 1, 11))
        .child(with_ids(group("GuildMessage", 0, MESSAGE_TOP, HOST_WIDTH, 104), 75))
        .child(guild_buttons);
    // The legion's name, prestige and guilds of the maximum, then its level;
    // these labels are the form's own.
    DfmObject legion_figures = row("LegionFigures", 0);
    legion_figures.child(figure("LabelLegionFig0", 92, 0, 10, 180))
        .child(label("LabelLegionPrestige", 196, 7, 60, 18, "Prestige"))
        .child(figure("LabelLegionFig2", 92, 2, 258, 50))
        .child(label("LabelLegionGuilds", 312, 7, 50, 18, "Guilds"))
        .child(figure("LabelLegionFig3", 92, 3, 364, 24))
        .child(label("LabelLegionOf", 388, 7, 10, 18, "/"))
        .child(figure("LabelLegionFig4", 92, 4, 400, 30));
    DfmObject legion_level = row("LegionLevel", 28);
    legion_level.child(label("LabelLegionLevel", 10, 7, 90, 18, "Legion Level"))
        .child(figure("LabelLegionFig5", 92, 5, 100, 30))
        .child(with_ids(group("LegionBar", 136, 9, 478, 15), 94, 0));
    DfmObject legion = page(4);
    legion.child(legion_figures)
        .child(legion_level)
        .child(report(91, 0, LIST_TOP, HOST_WIDTH, 147))
        .child(label("LabelMer11", 0, TITLE_TOP, 220, 18))
        .child(with_ids(group("LegionBulletin", 0, MESSAGE_TOP, HOST_WIDTH, 104), 95))
        .child(with_ids(button("BtnLegionManage", 0, BUTTONS_TOP + 2, 160, 24), 93, 3));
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
    // The list icons and the progress housing. A legion guild's row shows
    // "+" while its members are folded away (the shrunk list) and "-" while
    // they are shown, each in its three cells: as it is, hovered (brighter)
    // and pressed.
    RgbaCanvas leader(16, 16), deputy(16, 16), shrink(48, 48), expand(48, 48), bar(16, 18);
    leader.fill(2, 2, 12, 12, {250, 210, 60, 255});
    deputy.fill(2, 2, 12, 12, {200, 200, 220, 255});
    constexpr Rgba BRIGHT{255, 230, 160, 255};
    const std::pair<int, int> cells[] = {{0, 0}, {24, 0}, {0, 24}};
    for (const auto& [x, y] : cells) {
        const Rgba ink = x == 24 ? BRIGHT : GOLD;
        shrink.fill(x + 4, y + 10, 16, 4, ink).fill(x + 10, y + 4, 4, 16, ink);
        expand.fill(x + 4, y + 10, 16, 4, ink);
    }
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
