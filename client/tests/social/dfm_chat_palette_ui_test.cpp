// The rich chat log, its scrollbar, the palette icons and the overhead
// feeling in a headless app with a small chat form and synthetic sheets.

#include <gtest/gtest.h>

#include <yeln_fixture/canvas.hpp>

#include "../forms/screen_test_kit.hpp"
#include "core/client_state.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "skills/dfm_hotkey_ui.hpp"
#include "social/dfm_chat_palette_ui.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_chat_palette_ui;
namespace chat = yeln_dfm_client::controller::chat;
using form_test_kit::DfmObject;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;

namespace {

// Built from the iterator range, so zero bytes inside the image data are kept; a C string
// constructor would stop at the first one.
std::string bytes(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// A 72-pixel emote strip whose third frame is empty.
std::string two_frame_strip() {
    // The strip is three 24-pixel frames wide. The squares start at x = 2 and x = 30, that is in
    // frames 0 and 1, and nothing is painted from x = 48 on, so the icon should count two frames.
    yeln_fixture::RgbaCanvas c(72, 24);
    c.fill(2, 2, 10, 10, {255, 0, 0, 255}).fill(30, 2, 10, 10, {0, 255, 0, 255});
    return bytes(c.dds());
}

DfmObject panel(std::string name, int left, int top, int width, int height) {
    DfmObject o(std::move(name), "GUIPANEL");
    return o.num("Left", left).num("Top", top).num("Width", width).num("Height", height);
}

// A started app with the chat, emote and feeling forms. Forms, files, plugins and the InGame state
// all go in before start(), and the frames after it let the chat form spawn and be laid out before
// a test sends its first line.
struct ChatApp {
    screen_test_kit::ScreenApp app;
    // Without the skin the scrollbar's texture file is left out, which is how a test gets a log
    // that has no bar.
    explicit ChatApp(bool with_skin = true) {
        DfmObject f("FormChat", "TFORM");
        // The parts of the chat window that lie over and around the log.
        DfmObject edit("EditChat", "GUIEDIT"), channel("BtnChannel", "GUIBUTTON");
        // The log's layout control is 250 by 185 and the input panel begins at 185, right below
        // it. A newest row that reached past the layout's lower edge would therefore lie under the
        // input line.
        f.num("Width", 450).num("Height", 234)
            .child(panel("PanelFrame", 0, 0, 450, 234))
            .child(panel("LayoutChat", 0, 0, 250, 185))
            .child(panel("PanelInput", 0, 185, 450, 24)
                       .child(channel.num("Left", 0).num("Top", 0).num("Width", 56).num("Height", 24))
                       .child(edit.num("Left", 58).num("Top", 0).num("Width", 392).num("Height", 24)));
        app.add_form(std::move(f), "FORMCHAT.DFM");
        DfmObject emote("FormEmote", "TFORM");
        emote.num("Width", 100).num("Height", 40);
        // Two buttons whose names differ only in the case of the first letter. The palette test
        // expects a single icon, so the name prefix has to be matched with its case.
        DfmObject b7("Emote7", "GUIBUTTON"), lower("emote7", "GUIBUTTON");
        emote.child(b7.num("Left", 0).num("Top", 0).num("Width", 24).num("Height", 24))
            .child(lower.num("Left", 30).num("Top", 0).num("Width", 24).num("Height", 24));
        app.add_form(std::move(emote), "FORMEMOTE.DFM");
        DfmObject feeling("FormFeeling", "TFORM");
        DfmObject f12("Feeling12", "GUIBUTTON");
        feeling.num("Width", 100).num("Height", 40).child(f12.num("Left", 0).num("Top", 0).num("Width", 32).num("Height", 32));
        app.add_form(std::move(feeling), "FORMFEELING.DFM");
        if (with_skin) {
            yeln_fixture::RgbaCanvas skin(96, 36, {90, 70, 40, 255});
            app.add_file("INTERFACE\\GCGENERAL\\GCSBV.DDS", bytes(skin.dds()));
        }
        app.add_file("INTERFACE\\GCGENERAL\\EM07.DDS", two_frame_strip());
        // Filled edge to edge, the sheet has 256 / 64 = 4 cells a side, sixteen in all. The test
        // still expects ten frames, so the count cannot come from looking for empty cells as it
        // does for the emote strip.
        yeln_fixture::RgbaCanvas sheet(256, 256, {200, 200, 0, 255});
        app.add_file("INTERFACE\\GCGENERAL\\F0012.DDS", bytes(sheet.dds()));
        app.app().add_plugins(dfm_chat_palette_ui::plugin);
        // The scrollbar's drag state and its system are registered here next to the chat plugin,
        // because the wheel test also clicks one of the bar's line buttons.
        app.app().init_resource<dfm_scrollbar::VerticalScrollDragState>();
        app.app().add_systems(engine::Update, dfm_scrollbar::tick_vertical_scrollbars);
        // The chat window is a HUD form: spawned with the others at start-up
        // and shown by the HUD's rule once in the world, as in the client
        // (toggling it would hide it, and nothing under it would be laid out).
        app.app().insert_state(client_state::ClientState::InGame);
        dfm_hotkey_ui::add_systems(app.app());
        app.start();
        app.frames(3);
    }
    engine::World& world() { return app.world(); }
    chat::DfmChatState& chat_state() { return *world().get_resource_mut<chat::DfmChatState>(); }
    // Puts the line straight into the chat state, with no network message between. The rows follow
    // when frames run, so a test must call app.frames() before it reads them.
    void say(std::string channel, std::string text, std::uint8_t flags = 0) {
        chat_state().push_incoming_message_with_flags(channel, std::move(text), 0.0, flags);
    }
    template <class Marker>
    std::vector<engine::Entity> all() {
        // The entities are copied out before they are returned, so a caller may run frames or
        // change the world while it holds the list. Their order is the query's and says nothing
        // about the order on screen.
        std::vector<engine::Entity> out;
        for (const engine::Entity e : engine::query<engine::Entity, engine::With<Marker>>(world())) out.push_back(e);
        return out;
    }
    // The rows in the column's order.
    std::vector<engine::Entity> rows() {
        const auto content = all<ChatContent>();
        // A missing or doubled log column gives no rows, so the size checks in the tests fail
        // instead of reading one column by chance.
        if (content.size() != 1) return {};
        std::vector<engine::Entity> out;
        for (const auto e : world().children(content[0]))
            if (world().get<RichChatItem>(e)) out.push_back(e);
        return out;
    }
    // A row's pieces: unit texts, "<spacer h>" for breaks, "<emote>" and "<badge>".
    std::vector<std::string> pieces(engine::Entity row) {
        // The order of the checks matters. An animated emote can carry an ImageNode too, as the
        // palette icons do, so it is tested for first or it would be taken for a badge. A
        // childless node that is none of these counts as a break, and any other node gives the
        // texts of its children.
        std::vector<std::string> out;
        for (const auto unit : world().children(row)) {
            if (const auto* t = world().get<engine::Text>(unit)) {
                out.push_back(t->text);  // a plain word is its own text node
            } else if (world().get<ChatPaletteAnimatedIcon>(unit)) {
                out.push_back("<emote>");
            } else if (world().get<engine::ImageNode>(unit)) {
                out.push_back("<badge>");
            } else if (world().children(unit).empty()) {
                out.push_back("<spacer " + std::to_string(int(world().get<engine::Node>(unit)->height.value)) + ">");
            } else {
                for (const auto child : world().children(unit))
                    if (const auto* t = world().get<engine::Text>(child)) out.push_back(t->text);
            }
        }
        return out;
    }
    float scroll() {
        // at(0) throws when there is no viewport, so a missing log fails the test instead of
        // reading past the end of the list.
        return world().get<engine::ScrollPosition>(all<ChatViewport>().at(0))->offset.y;
    }
    // A node's top and bottom edge from the last layout, logical pixels.
    std::pair<float, float> span(engine::Entity e) {
        // The kit gives centre and size, so the edges are half a height away: a centre at 100 with
        // a height of 20 gives 90 and 110.
        const glm::vec2 c = app.centre_of(e), size = app.size_of(e);
        return {c.y - size.y / 2, c.y + size.y / 2};
    }
};

}  // namespace

// Sixty "say" lines, with a "world" line after every sixth, make seventy entries. If hidden lines
// used up places, the last fifty entries would give 42 rows; skipping them gives the full fifty,
// P10 to P59.
TEST(RichChatLog, NewestFiftyVisibleMessagesOldestFirst) {
    ChatApp c;
    for (int i = 0; i < 60; ++i) {
        c.say("say", "P" + std::to_string(i) + ": line");
        if (i % 6 == 5) c.say("world", "hidden");  // skipped without counting
    }
    // Switched off after the lines are in, so the filter has to work on lines the log already
    // holds and not just on new ones.
    c.chat_state().set_channel_enabled("world", false);
    c.app.frames(2);
    const auto rows = c.rows();
    ASSERT_EQ(rows.size(), MAX_ROWS);
    // Piece 0 is the channel label and piece 1 the sender with its colon, hence the index.
    EXPECT_EQ(c.pieces(rows.front())[1], "P10:");
    EXPECT_EQ(c.pieces(rows.back())[1], "P59:");
    for (const auto row : rows) EXPECT_EQ(c.pieces(row)[0], "[Say]");
}

// The lines of the social menus' results go on the client's own "system"
// channel, which no filter button can hide: they show, labelled as chat.
TEST(RichChatLog, LinesOfAChannelNoFilterHidesShow) {
    ChatApp c;
    for (const auto& [channel, enabled] : {std::pair{"world", false}, {"say", true}}) c.chat_state().set_channel_enabled(channel, enabled);
    c.say("system", "System: Rowan was added to your friends list.");
    // A line on the disabled channel goes in as well. The single row expected below then shows
    // that the filter is at work while the system line passes it.
    c.say("world", "W: hidden");
    c.app.frames(2);
    const auto rows = c.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(c.pieces(rows[0])[0], "[Chat]");
    EXPECT_EQ(c.pieces(rows[0])[1], "System:");
}

TEST(RichChatLog, RowPiecesSenderBreaksEmotesAndBadge) {
    ChatApp c;
    // Two line breaks make three text lines. The break right after the emote has height 0 and the
    // one after a word 23, and the "family" channel is labelled "[Guild]". The flag 1 asks for the
    // badge.
    c.say("family", "Bob: hi [emote:7]\nthere\nend", 1);
    // An empty message still gets a row, made of its label alone with no empty text piece after
    // it.
    c.say("say", "");
    c.app.frames(2);
    const auto rows = c.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(c.pieces(rows[0]), (std::vector<std::string>{"[Guild]", "Bob:", " ", "hi", " ", "<emote>", "<spacer 0>",
                                                           "there", "<spacer 23>", "end"}));
    EXPECT_EQ(c.pieces(rows[1]), (std::vector<std::string>{"[Say]"}));
    // The badge's texture is missing: it is left out, and not read again.
    EXPECT_TRUE(c.world().get_resource<DfmChatPaletteTextureCache>()->failed.contains("peerage:gm"));
    // Three text lines give 75, or 25 a line, which is also the distance one wheel step scrolls.
    EXPECT_EQ(c.world().get<engine::Node>(rows[0])->min_height, engine::px(75));
}

// The panel follows the newest line as lines come in one by one, shows it
// whole, and the layout control around it never scrolls the log away.
TEST(RichChatLog, FollowsTheNewestLineAndShowsItWhole) {
    ChatApp c;
    const auto layout = *c.app.control("FORMCHAT.DFM", "LayoutChat");
    // Every third line is long enough to wrap in the narrow log, so rows of different heights
    // follow each other. The scroll has to go by the laid-out height of the new row, not by a
    // fixed step per message.
    for (int i = 0; i < 14; ++i) {
        c.say("say", i % 3 == 0 ? "Gatekeeper: Welcome, traveller. The gate ahead leads to the hills, line " +
                                      std::to_string(i) + "."
                                : "Hero: hello " + std::to_string(i));
        c.app.frames(3);
        const auto rows = c.rows();
        ASSERT_FALSE(rows.empty());
        const auto view = c.span(c.all<ChatViewport>().at(0));
        const auto newest = c.span(rows.back());
        // Half a pixel of slack absorbs rounding in the layout. Both edges are checked, so the row
        // must lie wholly inside the viewport.
        EXPECT_GE(newest.first, view.first - 0.5f) << "line " << i;
        EXPECT_LE(newest.second, view.second + 0.5f) << "line " << i << ": the newest row is cut";
        const auto panel = c.span(layout);
        EXPECT_GE(view.first, panel.first) << "line " << i;
        EXPECT_LE(view.second, panel.second) << "line " << i;
        // Compared exactly, because the outer control must not scroll at all: any offset there
        // would shift the whole viewport, even with the log's own scroll position right.
        EXPECT_EQ(c.world().get<engine::ScrollPosition>(layout)->offset.y, 0.0f) << "line " << i;
    }
}

TEST(RichChatLog, WheelAndLineButtonScrollTheLog) {
    ChatApp c;
    for (int i = 0; i < 30; ++i) c.say("say", "line " + std::to_string(i));
    c.app.frames(4);
    // The resting position once the new lines have been followed. The later checks are offsets
    // from it, so they do not depend on how tall the rows turn out.
    const float bottom = c.scroll();
    ASSERT_GT(bottom, 100.0f) << "new messages scroll the log to the bottom";
    const auto viewport = c.all<ChatViewport>().at(0);
    c.app.move_cursor(c.app.centre_of(viewport));
    c.world().get_resource_mut<engine::Messages<engine::MouseWheel>>()->write(
        {engine::MouseScrollUnit::Line, 0, 1, c.app.window()});
    c.app.frames(1);
    // A wheel value of +1 goes up, towards older lines, and lowers the offset by one step of 25.
    EXPECT_FLOAT_EQ(c.scroll(), bottom - 25);
    engine::Entity up{};
    // A negative direction marks the button that scrolls up. Its click takes another 25, so wheel
    // and button together make 50.
    for (auto [e, b] : engine::query<engine::Entity, const dfm_scrollbar::VerticalScrollLineButton&>(c.world()))
        if (b.direction < 0) up = e;
    c.app.click(up);
    EXPECT_FLOAT_EQ(c.scroll(), bottom - 50);
    // The wheel outside the log does nothing.
    c.app.move_cursor(glm::vec2(1000, 600));
    c.world().get_resource_mut<engine::Messages<engine::MouseWheel>>()->write(
        {engine::MouseScrollUnit::Line, 0, 1, c.app.window()});
    c.app.frames(1);
    EXPECT_FLOAT_EQ(c.scroll(), bottom - 50);
}

TEST(RichChatLog, WithoutTheSkinNoBarButStillScrollsToTheBottom) {
    ChatApp c(false);
    for (int i = 0; i < 30; ++i) c.say("say", "line " + std::to_string(i));
    c.app.frames(4);
    EXPECT_TRUE(c.all<ChatScrollBarTrack>().empty());
    // The offset still passes 100 with no bar present, so following the newest line must not
    // depend on the scrollbar's entities.
    EXPECT_GT(c.scroll(), 100.0f);
}

TEST(ChatPalettes, EmoteIconsAnimateAndAFeelingReplacesTheLast) {
    ChatApp c;
    c.app.open("FORMEMOTE.DFM");
    c.app.frames(2);
    const auto icons = c.all<ChatPaletteIcon>();
    ASSERT_EQ(icons.size(), 1u) << "only the exact prefix gets an icon";
    EXPECT_EQ(c.world().get<ChatPaletteAnimatedIcon>(icons[0])->frame_count, 2u);
    // At 0.15 seconds the icon has moved to frame 1, whose cut-out runs from x = 24 to x = 48 of
    // the strip.
    c.app.set_time(0.15);
    c.app.frames(1);
    EXPECT_EQ(c.world().get<engine::ImageNode>(icons[0])->rect, (engine::ImageRect{{24, 0}, {48, 24}}));

    c.app.open("FORMFEELING.DFM");
    const auto form = *c.app.instance("FORMFEELING.DFM");
    const auto button = *c.app.control("FORMFEELING.DFM", "Feeling12");
    // Writes the activation message itself instead of clicking, so it also works the second time,
    // when the first choice has already closed the palette.
    const auto feel = [&] {
        c.world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
            DfmControlActivated{"FORMFEELING", "GUIButton", "Feeling12", std::nullopt, std::nullopt, form, button});
        c.app.frames(1);
    };
    feel();
    ASSERT_EQ(c.all<OverheadFeelingEffect>().size(), 1u);
    const auto first = c.all<OverheadFeelingEffect>()[0];
    EXPECT_EQ(c.world().get<engine::Node>(form)->display, engine::Display::None);
    const auto* icon = c.world().get<ChatPaletteAnimatedIcon>(first);
    EXPECT_EQ(icon->frame_count, 10u);
    EXPECT_EQ(icon->frame_size, glm::vec2(64, 64));
    // Lets the first feeling age by a second, so that its replacement can be told from a mere
    // restart: a new entity is expected, with its own clock at zero.
    c.app.advance_time(1.0);
    c.app.frames(1);
    c.app.advance_time(0.0);  // the manual clock keeps its last step otherwise
    feel();
    const auto now = c.all<OverheadFeelingEffect>();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], first);
    // Exactly zero, which holds because the clock's step was set to 0 before the frame that made
    // the effect.
    EXPECT_EQ(c.world().get<OverheadFeelingEffect>(now[0])->elapsed, 0.0);
    // The step applies to each frame, so two frames make five seconds, enough for the feeling to
    // end by itself.
    c.app.advance_time(2.5);
    c.app.frames(2);
    EXPECT_TRUE(c.all<OverheadFeelingEffect>().empty());
}
