// A fast player talking in the world: lines typed into the chat box reach the
// server and come back with an answer, the log follows the newest line and
// shows it whole, the wheel and the scrollbar arrows scroll back without
// zooming the camera, the log's edges cut no line in half, and letters typed
// into a text box are text only, never game keys. Escape in the box neither
// leaves it nor opens the menu. The current-channel button opens the channel
// menu, whose choice the next line is said on and the button then names.
// After Logout, the next account's world shows none of the last session's
// lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/core/atomic_file.hpp"
#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"

namespace {

std::size_t frames_holding(journey::Run& run, const std::string& type, const std::string& text = "") {
    const auto frames = run.server().world_frames();
    return static_cast<std::size_t>(std::ranges::count_if(frames, [&](const std::string& f) {
        return f.find("\"type\":\"" + type + "\"") != std::string::npos && f.find(text) != std::string::npos;
    }));
}

// Every window a letter of "bcnmol" opens outside a text box stays shut.
const std::string NO_LETTER_WINDOW = R"(expect_hidden FORMEQUIP.DFM
expect_hidden FORMBACKPACK.DFM
expect_hidden FORMPET.DFM
expect_hidden FORMMAP.DFM
expect_hidden FORMQUEST.DFM
)";

}  // namespace

TEST(ChatJourney, LinesComeBackAnsweredTheLogFollowsScrollsBackAndLettersInBoxesAreText) {
    const std::string reply = yeln_test_game::CHAT_REPLY;
    std::string script = journey::LOG_IN_AND_PLAY + R"(wait_chat_line Welcome, traveller.
keys Enter
fast_type Hello gate one
keys Enter
wait_chat_line Wanderer: Hello gate one
wait_chat_line )" + reply + R"(
click_and_type FORMCHAT.DFM EditChat bcnmolt are letters here
)" + NO_LETTER_WINDOW + R"(expect_hidden FORMMSN.DFM
keys Enter
wait_chat_line Wanderer: bcnmolt are letters here
keys Enter
fast_type Line three
keys Escape
wait_frames 2
expect_hidden FORMESCMENU.DFM
fast_type !
keys Enter
wait_chat_line Wanderer: Line three!
tap_and_type Enter Line four bcnmol
)" + NO_LETTER_WINDOW + R"(expect_hidden FORMMSN.DFM
keys Enter
wait_chat_line Wanderer: Line four bcnmol
wait_chat_line )" + reply + R"(
expect_chat_line_out Welcome, traveller.
wheel FORMCHAT.DFM LayoutChat 20
wait_chat_line Welcome, traveller.
expect_chat_line_out )" + reply + R"(
expect_camera_distance 8
wait_frames 3
dump_layout scrolled-back
quick_click CHATBAR down
wait_frames 2
expect_chat_line_out Welcome, traveller.
quick_click CHATBAR up
wait_chat_line Welcome, traveller.
wheel FORMCHAT.DFM LayoutChat -20
wait_chat_line )" + reply + R"(
wheel FORMCHAT.DFM LayoutChat 20
wait_chat_line Welcome, traveller.
expect_camera_distance 8
keys Enter
fast_type Back at the end
keys Enter
wait_chat_line Wanderer: Back at the end
wait_chat_line )" + reply + R"(
keys o
wait_shown FORMMSN.DFM
quick_click FORMMSN.DFM BtnGuild
quick_click FORMMSN.DFM BtnGuildSend
wait_shown FORMINPUT.DFM
fast_type bcnmolt guild news
)" + NO_LETTER_WINDOW + R"(expect_shown FORMMSN.DFM
quick_click FORMINPUT.DFM BtnOK
wait_hidden FORMINPUT.DFM
wait_frames 10
keys t
wait_frames 30
quick_click FORMCHAT.DFM BtnChannel
wait_shown FORMCHECKCHATMENU.DFM
quick_click FORMCHECKCHATMENU.DFM BtnChannelParty
wait_hidden FORMCHECKCHATMENU.DFM
wait_caption FORMCHAT.DFM BtnChannel Party
keys Enter
fast_type To the party
keys Enter
wait_frames 10
quick_click FORMCHAT.DFM BtnChannel
wait_shown FORMCHECKCHATMENU.DFM
quick_click FORMCHECKCHATMENU.DFM BtnChannelSay
wait_hidden FORMCHECKCHATMENU.DFM
wait_caption FORMCHAT.DFM BtnChannel Say
quick_click FORMCHAT.DFM BtnZoomH
wait_frames 5
dump_layout chat-tall
shot chat-tall
quick_click FORMCHAT.DFM BtnClear
wait_frames 5
expect_no_chat_line Wanderer: Back at the end
keys Enter
fast_type Last words here
keys Enter
wait_chat_line Wanderer: Last words here
wait_chat_line )" + reply + R"(
keys o
wait_hidden FORMMSN.DFM
keys Escape
wait_shown FORMESCMENU.DFM
quick_click FORMESCMENU.DFM BtnLogin
wait_state LoginScreen
wait_control FORMLOGIN.DFM EditID
quick_click FORMLOGIN.DFM EditID
keys Delete
fast_type stranger@example.test
quick_click FORMLOGIN.DFM EditPassword
keys Delete
fast_type yeln-stranger
quick_click FORMLOGIN.DFM ButtonLogin
wait_state CharacterSelect
wait_control FORMHEROSELECT.DFM ButtonPlay
quick_click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
wait_chat_line Welcome, traveller.
wait_frames 10
expect_no_chat_line Wanderer:
expect_no_chat_line )" + reply + R"(
)";
    journey::Options options;
    options.server.chat_echo = true;
    options.server.chat_every = std::chrono::milliseconds{0};
    options.server.mount_roster = true;
    options.accounts = [](yeln_test_game::GameServer& server) {
        screens_fixture::add_newcomer(server);
        yeln_test_game::Account stranger{"stranger@example.test", "Stranger", "yeln-stranger", {}, {}};
        auto drifter = yeln_test_game::make_character("3c2b1a09-8f7e-4d6c-9b5a-4f3e2d1c0b0a", "Drifter");
        drifter.has_seen_prologue = true;
        stranger.characters.push_back(drifter);
        server.add_account(stranger);
    };
    journey::Run run("chat", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;
    EXPECT_EQ(frames_holding(run, "chat", "\"text\":\"Hello gate one\""), 1u);
    // Clicked and typed in one frame: the box had every letter.
    EXPECT_EQ(frames_holding(run, "chat", "\"text\":\"bcnmolt are letters here\""), 1u);
    // Escape in the box kept it and its text: the line went on after it, and no menu opened.
    EXPECT_EQ(frames_holding(run, "chat", "\"text\":\"Line three!\""), 1u);
    // The letters that came with the Enter opening the box, in its frame, were text.
    EXPECT_EQ(frames_holding(run, "chat", "\"text\":\"Line four bcnmol\""), 1u);
    EXPECT_EQ(frames_holding(run, "guildUpdateBulletin", "bcnmolt guild news"), 1u);
    // The channel menu of the "Say" button chose the party for the line typed next.
    EXPECT_EQ(frames_holding(run, "chat", "\"channelKey\":\"party\",\"text\":\"To the party\""), 1u);
    // Only the "t" pressed outside any box mounts.
    EXPECT_EQ(frames_holding(run, "rideMount"), 1u) << run.stderr_text;

    // H makes the log taller; the small buttons and the input line move with
    // its foot, the buttons right over the line, none over the log.
    const auto layout = screens_fixture::read_layout(run.shots / "chat-tall.layout");
    ASSERT_TRUE(layout);
    const auto top_of = [&](const std::string& control) {
        float top = 1e9f;
        for (const auto& n : *layout)
            if (n.form == "FORMCHAT.DFM" && n.control == control) top = std::min(top, n.top);
        return top;
    };
    const float line_top = top_of("EditChat");
    ASSERT_LT(line_top, 1e9f);
    for (const char* button : {"BtnClear", "BtnZoomH", "BtnZoomW", "BtnEmote"}) {
        EXPECT_GE(top_of(button), line_top - 30) << button << " stands over the chat";
        EXPECT_LT(top_of(button), line_top) << button << " is not above the input line";
    }

    // The log reads over any ground: its backing lets at most a sixth of the
    // light of the ground above it through (at half cover, snow washed the
    // letters out), and its letters stand out from it. Light adds up in
    // linear terms; the backing's own colour (about 23) is taken off.
    const auto shot = screens_fixture::read_shot(run.shots / "chat-tall.rgba");
    ASSERT_TRUE(shot);
    const auto log = std::ranges::find_if(*layout, [](const auto& n) {
        return n.form == "FORMCHAT.DFM" && n.control == "LayoutChat" && n.kind == "fill";
    });
    ASSERT_NE(log, layout->end()) << "the log has no backing";
    const auto linear = [](double v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto luma = [&](screens_fixture::Rgb c) {
        return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
    };
    const auto inside = [](const auto& n, int x, int y, float margin) {
        return x >= n.left - margin && x < n.left + n.width + margin && y >= n.top - margin && y < n.top + n.height + margin;
    };
    const auto is_letter = [&](int x, int y) {
        return std::ranges::any_of(*layout, [&](const auto& n) {
            return n.form == "FORMCHAT.DFM" && n.text_run() && inside(n, x, y, 1.0f);
        });
    };
    const auto on_a_panel = [&](int x, int y) {
        return std::ranges::any_of(*layout, [&](const auto& n) { return n.on_form() && inside(n, x, y, 0.0f); });
    };
    double backing = 0, ground = 0, letters = 0;
    std::size_t backing_n = 0, ground_n = 0;
    for (int y = int(log->top) + 8; y < int(log->top + log->height) - 8; ++y)
        for (int x = int(log->left) + 24; x < int(log->left + log->width) - 8; ++x)
            if (!is_letter(x, y)) backing += luma(shot->at(x, y)), ++backing_n;
            else letters = std::max(letters, luma(shot->at(x, y)));
    for (int y = std::max(int(log->top) - 60, 0); y < int(log->top) - 4; ++y)
        for (int x = int(log->left) + 24; x < int(log->left + log->width) - 8; ++x)
            if (!on_a_panel(x, y)) ground += luma(shot->at(x, y)), ++ground_n;
    ASSERT_GT(backing_n, 0u);
    ASSERT_GT(ground_n, 100u) << "no ground in view above the log";
    backing /= double(backing_n);
    ground /= double(ground_n);
    EXPECT_LE(backing - linear(23.0), ground / 6.0) << "backing " << backing << " over ground " << ground;
    EXPECT_GE((letters + 0.05) / (backing + 0.05), 4.5) << "letters " << letters << " on backing " << backing;

    // Scrolled back to the first lines, and made taller: the log's edges cut
    // no line in half; a line is shown whole or not at all.
    const auto scrolled = screens_fixture::read_layout(run.shots / "scrolled-back.layout");
    ASSERT_TRUE(scrolled);
    for (const auto& [name, nodes] : {std::pair{"scrolled back", &*scrolled}, {"taller", &*layout}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::ranges::any_of(*nodes, [](const auto& n) { return n.form == "FORMCHAT.DFM" && n.text_run(); }))
            << "no line shown";
        for (const auto& fault : screens_fixture::cut_texts(*nodes)) ADD_FAILURE() << fault;
    }
}

// The messenger by the mouse and the keyboard: O shows the friends the server
// keeps, Add asks for a name in the input box and the new friend is listed,
// a right click on a friend and "Private Message" start a whisper in the chat
// box, and a selected friend goes with Remove. A line of a mebibyte from the
// server breaks inside the log, and an emote picked from the palette goes
// with the next line sent, which puts the palette away.
TEST(ChatJourney, MessengerListsFriendsAddsOneWhispersFromTheListAndRemovesOne) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 30
wait_text aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
wait_frames 5
dump_layout long-line
keys o
wait_shown FORMMSN.DFM
wait_control PANEL Aldric
wait_control PANEL Brena
shot friends
quick_click FORMMSN.DFM BtnAddFriend
wait_shown FORMINPUT.DFM
fast_type Corvin
quick_click FORMINPUT.DFM BtnOK
wait_hidden FORMINPUT.DFM
wait_control PANEL Corvin
quick_click PANEL Aldric right
wait_control PANEL Private
quick_click PANEL Private
wait_frames 2
fast_type meet me at the gate
keys Enter
wait_chat_line meet me at the gate
quick_click PANEL Brena
quick_click FORMMSN.DFM BtnDelFriend
wait_frames 30
dump_layout removed
shot removed
quick_click FORMCHAT.DFM BtnEmote
wait_shown FORMEMOTE.DFM
quick_click FORMEMOTE.DFM Emote3
quick_click FORMCHAT.DFM EditChat
fast_type  waves
keys Enter
wait_hidden FORMEMOTE.DFM
wait_chat_line waves
)";
    journey::Options options;
    options.server.chat_echo = true;
    // A line of a mebibyte, one word, after the greeting.
    options.server.oversized_chat_bytes = std::size_t{1} << 20;
    journey::Run run("messenger", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    EXPECT_EQ(run.posted("/api/game/social/relations", {"\"targetName\":\"Corvin\"", "\"type\":\"friend\""}), 1u);
    EXPECT_EQ(run.posted("/api/game/social/relations/remove", {"\"targetCharacterId\"", "\"type\":\"friend\""}), 1u);
    EXPECT_EQ(run.posted("/api/game/social/relations/remove", {"Brena"}), 0u) << "ids only, never names";
    // The whisper goes to the friend clicked, with the words typed after the name.
    EXPECT_EQ(run.frames_with({"\"type\":\"chat\"", "\"channelKey\":\"tell\"", "\"text\":\"/Aldric meet me at the gate\""}), 1u);

    // What the list shows at the end: the friend added, not the one removed.
    const auto layout = engine::read_file(run.shots / "removed.layout").value_or("");
    const auto listed = [&](std::string_view name) { return layout.find("\t" + std::string(name) + "\n") != std::string::npos; };
    EXPECT_TRUE(listed("Aldric"));
    EXPECT_TRUE(listed("Corvin"));
    EXPECT_FALSE(listed("Brena"));
    // Wider than the room the HUD leaves in the middle, it still opens clear of the chat and the radar.
    const auto nodes = screens_fixture::read_layout(run.shots / "removed.layout");
    ASSERT_TRUE(nodes);
    for (const auto& fault : screens_fixture::dialog_off_the_hud(*nodes, "FORMMSN.DFM", 1024, 768)) ADD_FAILURE() << fault;

    // The sent line with its emote put the palette away (waited for above).
    EXPECT_EQ(run.frames_with({"\"type\":\"chat\"", "[emote:3]waves"}), 1u);
    // The mebibyte line (cut to the log's longest, one word) breaks at the
    // log's edge: every piece of it stays inside the log, none runs on
    // across the screen.
    const auto long_line = screens_fixture::read_layout(run.shots / "long-line.layout");
    ASSERT_TRUE(long_line);
    const auto log = std::ranges::find_if(*long_line, [](const auto& n) {
        return n.form == "FORMCHAT.DFM" && n.control == "LayoutChat" && n.kind == "fill";
    });
    ASSERT_NE(log, long_line->end()) << "no chat log drawn";
    std::size_t pieces = 0;
    for (const auto& n : *long_line) {
        if (n.form != "FORMCHAT.DFM" || !n.text_run() || !n.text.starts_with("aaaa")) continue;
        ++pieces;
        EXPECT_GE(n.left, log->left) << n.where();
        EXPECT_LE(n.left + n.width, log->left + log->width + 0.5f) << n.where() << " runs out of " << log->where();
    }
    EXPECT_GT(pieces, 0u) << "the long line is not shown";
    for (const auto& fault : screens_fixture::overlapping_forms(*long_line)) ADD_FAILURE() << "overlap: " << fault;
}
