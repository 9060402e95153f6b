// Typed emote shortcuts rewritten into the stored "[emote:N]" form, and the
// palettes whose buttons type them.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/controller/emote.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace {

namespace emote = yeln_dfm_client::controller::emote;

// A shortcut may start right after other text, as "abc/bye" shows, but a letter or digit directly
// behind it blocks the rewrite: ":Dx" and ":|5" stay as typed.
TEST(EmoteShortcuts, RewritesShortcutsOnlyWhereTheyEndCleanly) {
    struct Case {
        std::string_view typed, sent;
    };
    // Symbol shortcuts are case-sensitive, while the words emote and emoji are not. Numbers run
    // from 1 to 50, so 0, 51 and 123 stay plain text, and the leading zero of "emote07" is
    // dropped. In the row ending ":)]" the bracket disappears too: the three-character shortcut
    // wins over a shorter match that would leave "]" behind.
    const Case cases[] = {
        {"", ""},
        {"hi :D", "hi [emote:2]"},
        {":Dx", ":Dx"},
        {":D!", "[emote:2]!"},
        {":p :P", "[emote:18] [emote:44]"},  // byte for byte
        {":|5", ":|5"},
        {"abc/bye now", "abc[emote:45] now"},
        {"emote50", "[emote:50]"},
        {"emote51 emote0 emote123", "emote51 emote0 emote123"},
        {"EMOJI7", "[emote:7]"},
        {"emote07", "[emote:7]"},
        {"[emote:12]", "[emote:12]"},  // already stored form stays
        {"\xe4\xbd\xa0:)]", "\xe4\xbd\xa0[emote:35]"},
        {":-D", "[emote:43]"},
    };
    for (const auto& c : cases) EXPECT_EQ(emote::normalize_chat_emote_shortcuts(c.typed), c.sent) << c.typed;
}

TEST(EmoteShortcuts, NumberedWordsReportTheirLength) {
    // The match holds the emote number and the bytes used up: "Emote9" is 6 long, without the
    // space after it.
    EXPECT_EQ(emote::numeric_emote_shortcut_at("Emote9 x", "emote"), (emote::EmoteMatch{9, 6}));
    EXPECT_EQ(emote::numeric_emote_shortcut_at("emoji42", "emoji"), (emote::EmoteMatch{42, 7}));
    EXPECT_EQ(emote::numeric_emote_shortcut_at("emote", "emote"), std::nullopt);
    EXPECT_EQ(emote::numeric_emote_shortcut_at("emote9a", "emote"), std::nullopt);
    EXPECT_EQ(emote::chat_emote_shortcut_at("x:D"), std::nullopt);  // only at the first byte
}

}  // namespace

namespace {

using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;

TEST(EmotePalettes, GridsAreBuiltOnceAndClicksTypeTheEmote) {
    ScreenApp app;
    // The palettes start with no children, so the buttons found below were built at run time. At
    // 24 a cell, 240 by 120 gives 10 columns and 5 rows; at 32, 352 by 128 gives 11 columns and 4
    // rows.
    app.add_form(DfmObject("FormEmote", "TFORM").num("Width", 240).num("Height", 120), "FORMEMOTE.DFM");
    app.add_form(DfmObject("FormFeeling", "TFORM").num("Width", 352).num("Height", 128), "FORMFEELING.DFM");
    app.add_form(DfmObject("FormChat", "TFORM").num("Width", 300).num("Height", 60)
                     .child(DfmObject("EditChat", "GUIEDIT").num("Left", 0).num("Top", 0).num("Width", 200).num("Height", 20)),
                 "FORMCHAT.DFM");
    app.start();
    // Palettes open next to the control that asked for them.
    const auto edit = *app.control("FORMCHAT.DFM", "EditChat");
    app.toggle("FORMEMOTE.DFM", edit);
    app.toggle("FORMFEELING.DFM", edit);
    app.frames(4);

    struct Cell {
        std::string_view form, control;
        float left, top, size;
    };
    // Cells fill row by row from number 1. Emote50 has index 49, so column 9 and row 4: left 216,
    // top 96. Feeling43 has index 42, so column 9 and row 3: left 288, top 96.
    const Cell cells[] = {
        {"FORMEMOTE.DFM", "Emote1", 0, 0, 24},      {"FORMEMOTE.DFM", "Emote50", 216, 96, 24},
        {"FORMFEELING.DFM", "Feeling12", 0, 32, 32}, {"FORMFEELING.DFM", "Feeling43", 288, 96, 32},
    };
    for (const auto& c : cells) {
        const auto button = app.control(c.form, c.control);
        // Stops the test here, since the lines below dereference the lookup.
        ASSERT_TRUE(button) << c.control;
        const engine::Node& node = app.node(*button);
        EXPECT_FLOAT_EQ(node.left.value, c.left) << c.control;
        EXPECT_FLOAT_EQ(node.top.value, c.top) << c.control;
        EXPECT_FLOAT_EQ(node.width.value, c.size) << c.control;
    }
    EXPECT_FALSE(app.control("FORMEMOTE.DFM", "Emote51"));
    EXPECT_FALSE(app.control("FORMFEELING.DFM", "Feeling44"));
    EXPECT_EQ(app.world().get<engine::ZIndex>(*app.instance("FORMEMOTE.DFM"))->value, 650);
    // Building the grid again on a later frame would raise this count.
    const std::size_t children = app.world().get<engine::Children>(*app.instance("FORMEMOTE.DFM"))->size();
    app.frames(2);
    EXPECT_EQ(app.world().get<engine::Children>(*app.instance("FORMEMOTE.DFM"))->size(), children);

    app.toggle("FORMFEELING.DFM");  // out of the way of the emote palette
    app.frames(2);
    // The text is set directly, so the click must append to what the box holds, and in the stored
    // form rather than as a typed shortcut.
    app.world().get_mut<yeln_dfm_client::widget::DfmEdit>(edit).write().text = "hi ";
    app.click(*app.control("FORMEMOTE.DFM", "Emote12"));
    app.frame();
    EXPECT_EQ(app.world().get<yeln_dfm_client::widget::DfmEdit>(edit)->text, "hi [emote:12]");
}

}  // namespace
