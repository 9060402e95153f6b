// The chat form: Enter focuses the chat box and sends what was typed, the
// plain log shows the newest twelve lines of the enabled channels, and the
// channel menu picks the channel and closes.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "engine/ui/text.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/controller/chat_form.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace {

using screen_test_kit::DfmObject;
using screen_test_kit::ScreenApp;
namespace chat = yeln_dfm_client::controller::chat;
namespace chat_form = yeln_dfm_client::controller::chat_form;
using yeln_dfm_client::widget::DfmButton;
using yeln_dfm_client::widget::DfmEdit;

// Covers the three rules of the log text: channels are filtered before the twelve are counted,
// each line carries its channel's tag, and the whole log takes the colour of its newest shown
// line.
TEST(ChatLog, NewestTwelveEnabledLinesAndTheNewestColour) {
    chat::DfmChatState s;
    // Thirteen lines, 0 to 12, are one more than the log holds, so the limit already shows before
    // other channels join in.
    for (int i = 0; i < 13; ++i) s.push_incoming_message_with_flags("say", "line " + std::to_string(i), 0.0, 0);
    s.push_incoming_message_with_flags("system", "hidden", 0.0, 0);
    // The line is sent under "nation", but the log tags it KINGDOM and the switch below calls the
    // channel "kingdom"; both names must lead to the same channel.
    s.push_incoming_message_with_flags("nation", "for the realm", 0.0, 0);

    auto log = chat_form::build_chat_log(s);
    EXPECT_EQ(log.text.find("line 0\n"), std::string::npos);
    EXPECT_EQ(log.text.find("line 1\n"), std::string::npos);  // twelve lines: 2..12 and the kingdom line
    EXPECT_NE(log.text.find("[SAY] line 2\n"), std::string::npos);
    EXPECT_TRUE(log.text.ends_with("[SAY] line 12\n[KINGDOM] for the realm"));
    EXPECT_EQ(log.text.find("hidden"), std::string::npos);
    EXPECT_EQ(log.color, chat::chat_channel_color("kingdom"));

    s.set_channel_enabled("kingdom", false);
    log = chat_form::build_chat_log(s);
    EXPECT_TRUE(log.text.ends_with("[SAY] line 12"));
    EXPECT_NE(log.text.find("[SAY] line 1\n"), std::string::npos);
    EXPECT_EQ(log.color, chat::chat_channel_color("say"));

    // With every channel off there is no newest line to take a colour from, so the result is empty
    // text in white.
    for (const auto& channel : chat::CHAT_CHANNELS) s.set_channel_enabled(channel.key, false);
    log = chat_form::build_chat_log(s);
    EXPECT_EQ(log.text, "");
    EXPECT_EQ(log.color, (engine::gpu::Color{1.0, 1.0, 1.0, 1.0}));
}

// Takes the object by value, sets its place and size, and hands it back so that it can be used
// inside a child() chain. Most buttons use the default size of 40 by 20.
DfmObject at(DfmObject o, int left, int top, int width = 40, int height = 20) {
    o.num("Left", left).num("Top", top).num("Width", width).num("Height", height);
    return o;
}

// Fixture with a cut-down chat form and channel menu. The control names are what the tests and the
// chat code look them up by, so a renamed child here would not be found.
struct ChatScreen : ::testing::Test {
    ScreenApp app;
    void SetUp() override {
        app.add_form(DfmObject("FormChat", "TFORM").num("Width", 460).num("Height", 240)
                         .child(at(DfmObject("EditChat", "GUIEDIT"), 10, 200, 200))
                         .child(at(DfmObject("LayoutChat", "GUIPANEL"), 0, 0, 250, 185))
                         .child(at(DfmObject("BtnChannelSay", "GUIBUTTON"), 300, 10))
                         .child(at(DfmObject("BtnChannelNation", "GUIBUTTON"), 350, 10))
                         .child(at(DfmObject("PanelInput", "GUIPANEL"), 0, 190, 250, 30))
                         .child(at(DfmObject("BtnChannel", "GUIBUTTON"), 250, 200))
                         .child(at(DfmObject("BtnChatWindowR", "GUIBUTTON"), 300, 40))
                         .child(at(DfmObject("BtnChatWindowW", "GUIBUTTON"), 350, 40))
                         .child(at(DfmObject("BtnChatWindowL", "GUIBUTTON"), 400, 40)),
                     "FORMCHAT.DFM");
        app.add_form(DfmObject("FormChangeChatMenu", "TFORM").num("Width", 100).num("Height", 60)
                         .child(at(DfmObject("BtnChannelNation", "GUIBUTTON"), 10, 10)),
                     "FORMCHANGECHATMENU.DFM");
        // Both forms must be added before the app starts. The frames that follow let the systems
        // run on them before a test begins.
        app.start();
        app.frames(2);
    }
    chat::DfmChatState& state() { return *app.world().get_resource_mut<chat::DfmChatState>(); }
    // An empty result means that no control has the focus. The dereference relies on the focus
    // resource being present once the app has started.
    std::optional<engine::Entity> focus() {
        return app.world().get_resource<yeln_dfm_client::focus::DfmFocusTarget>()->entity;
    }
    engine::Entity edit() { return *app.control("FORMCHAT.DFM", "EditChat"); }
    // Writes the text straight into the edit component without key events, so the tests can choose
    // blanks and emoticons exactly. The chat state sees the new text only after a frame.
    void set_edit(std::string text) { app.world().get_mut<DfmEdit>(edit()).write().text = std::move(text); }
    std::string edit_text() { return app.world().get<DfmEdit>(edit())->text; }
};

// Follows the two roles of Enter. Without focus it moves the focus to the box; with focus it sends
// the text if anything is left after trimming, then empties the box and releases it in either
// case.
TEST_F(ChatScreen, EnterFocusesTheBoxThenSendsTheTrimmedLine) {
    app.tap(engine::KeyCode::Enter);
    EXPECT_EQ(focus(), edit());
    EXPECT_TRUE(state().outgoing.empty());

    set_edit("   ");
    app.tap(engine::KeyCode::Enter);  // blanks: nothing sent, the box released
    EXPECT_TRUE(state().outgoing.empty());
    EXPECT_EQ(edit_text(), "");
    EXPECT_EQ(focus(), std::nullopt);

    // The numpad key must act as the main Enter key does, here to give the box the focus again.
    app.tap(engine::KeyCode::NumpadEnter);
    set_edit("  hi :D ");
    // The frame copies the box into the state as typed, outer blanks included. Trimming happens
    // only on sending.
    app.frame();
    EXPECT_EQ(state().input_text, "  hi :D ");
    app.tap(engine::KeyCode::Enter);
    ASSERT_EQ(state().outgoing.size(), 1u);
    // Sending trims the line and turns the emoticon into its token, so "  hi :D " leaves as "hi
    // [emote:2]". The channel is "say" because nothing has picked another.
    EXPECT_EQ(state().outgoing[0], (chat::DfmOutgoingChat{"say", "hi [emote:2]"}));
    EXPECT_EQ(edit_text(), "");
    EXPECT_EQ(state().input_text, "");
    EXPECT_EQ(focus(), std::nullopt);
}

// Two separate gates keep Enter from taking the focus: a chat form that is not displayed, and a
// keyboard captured by something else. Each is tested with the other one open.
TEST_F(ChatScreen, EnterLeavesAHiddenChatBoxAlone) {
    app.world().get_mut<engine::Node>(*app.instance("FORMCHAT.DFM")).write().display = engine::Display::None;
    app.tap(engine::KeyCode::Enter);
    EXPECT_EQ(focus(), std::nullopt);
    app.world().get_resource_mut<yeln_dfm_client::focus::DfmKeyboardCaptured>()->captured = true;
    app.world().get_mut<engine::Node>(*app.instance("FORMCHAT.DFM")).write().display = engine::Display::Flex;
    app.tap(engine::KeyCode::Enter);
    EXPECT_EQ(focus(), std::nullopt);
}

// Goes from a stored message to the text on screen, then from a click in the menu to the channel,
// the menu's closing and the look of the buttons.
TEST_F(ChatScreen, LogNodeShowsTheLinesAndTheMenuPicksTheChannel) {
    state().push_incoming_message_with_flags("say", "hello", 0.0, 0);
    app.frames(2);
    // The log text sits in a child of the panel, told apart by its DfmChatLogText marker. If no
    // child has it, shown stays empty and the comparison fails.
    const auto* kids = app.world().get<engine::Children>(*app.control("FORMCHAT.DFM", "LayoutChat"));
    ASSERT_TRUE(kids);
    std::optional<std::string> shown;
    for (engine::Entity child : *kids)
        if (app.world().get<chat::DfmChatLogText>(child)) shown = app.world().get<engine::Text>(child)->text;
    EXPECT_EQ(shown, "[SAY] hello");
    EXPECT_TRUE(app.world().get<DfmButton>(*app.control("FORMCHAT.DFM", "BtnChannelSay"))->down);

    app.open("FORMCHANGECHATMENU.DFM");
    // The button carries the nation name while the state stores "kingdom", the same pairing as for
    // messages.
    app.click(*app.control("FORMCHANGECHATMENU.DFM", "BtnChannelNation"));
    app.frame();
    EXPECT_EQ(state().channel, "kingdom");
    EXPECT_EQ(app.node(*app.instance("FORMCHANGECHATMENU.DFM")).display, engine::Display::None);
    EXPECT_TRUE(app.world().get<DfmButton>(*app.control("FORMCHAT.DFM", "BtnChannelNation"))->down);
    EXPECT_FALSE(app.world().get<DfmButton>(*app.control("FORMCHAT.DFM", "BtnChannelSay"))->down);
    app.frame();
    // The current-channel button names the channel in its colour, and the
    // channel's own button keeps its one caption.
    auto caption_of = [&](std::string_view control) -> const yeln_dfm_client::widget::DfmCaption* {
        const yeln_dfm_client::widget::DfmCaption* found = nullptr;
        int count = 0;
        if (const auto* kids = app.world().get<engine::Children>(*app.control("FORMCHAT.DFM", control)))
            for (engine::Entity child : *kids)
                if (const auto* c = app.world().get<yeln_dfm_client::widget::DfmCaption>(child)) {
                    // Keeps the first caption but goes on counting, so a second caption added
                    // beside the old one fails the test instead of passing unseen. A control
                    // without captions gives null.
                    if (!found) found = c;
                    ++count;
                }
        EXPECT_EQ(count, 1) << control;
        return found;
    };
    const auto* current = caption_of("BtnChannel");
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text, "Kingdom");
    EXPECT_EQ(current->color, yeln_dfm_client::widget::pack_caption_color(255, 153, 204, 255));
    ASSERT_TRUE(caption_of("BtnChannelNation"));
    EXPECT_EQ(caption_of("BtnChannelNation")->text, "Kingdom");
}

// Checks the layout for each window mode. Mode 1 depends on the two flags, and only the button for
// the next step is displayed: R in mode 0, W in mode 1, L in mode 2.
TEST_F(ChatScreen, PanelFollowsTheWindowModeAndSize) {
    struct Case {
        std::uint8_t mode;
        bool wide, tall;
        float left, width, height;
        std::string_view next_button;
    };
    // In mode 1 the tall panel is 250 wide and starts at 200, the wide one is 450 wide and starts
    // at 0; both end at 450.
    const Case cases[] = {
        {0, false, false, 0, 250, 185, "BtnChatWindowR"},
        {1, false, true, 200, 250, 285, "BtnChatWindowW"},
        {1, true, false, 0, 450, 185, "BtnChatWindowW"},
        {2, false, false, 0, 450, 185, "BtnChatWindowL"},
    };
    const auto panel = *app.control("FORMCHAT.DFM", "LayoutChat");
    for (const auto& c : cases) {
        state().window_mode = c.mode;
        state().wide = c.wide;
        state().tall = c.tall;
        app.frames(2);
        const engine::Node& node = app.node(panel);
        EXPECT_FLOAT_EQ(node.left.value, c.left) << int(c.mode);
        EXPECT_FLOAT_EQ(node.width.value, c.width) << int(c.mode);
        EXPECT_FLOAT_EQ(node.height.value, c.height) << int(c.mode);
        // The input panel is moved to sit directly below the log. The fixture puts it at 190, so a
        // match at 185 or 285 shows that the layout has run.
        EXPECT_FLOAT_EQ(app.node(*app.control("FORMCHAT.DFM", "PanelInput")).top.value, c.height);
        // The form is 49 higher than the log panel: 234 for a panel of 185 and 334 for one of 285.
        EXPECT_FLOAT_EQ(app.node(*app.instance("FORMCHAT.DFM")).height.value, c.height + 49);
        for (std::string_view button : {"BtnChatWindowR", "BtnChatWindowW", "BtnChatWindowL"})
            EXPECT_EQ(app.node(*app.control("FORMCHAT.DFM", button)).display == engine::Display::Flex,
                      button == c.next_button)
                << button << " " << int(c.mode);
    }
    EXPECT_TRUE(app.world().get<engine::ScrollPosition>(panel));
}

}  // namespace
