// A player leaves the game every way a player can, and the server hears it
// each time: Alt+F4 in a world a hostile server floods with monsters (Tab
// still targets the one beside the player first, and F attacks it through
// the flood), the escape menu's Logout (back at the login
// screen, and in again) and its Close Game, the desktop's end of the program
// at each point of the world entry; and a world connection the server
// breaks drops the player at the login screen with a sentence that says so,
// from where the player logs in again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "journey.hpp"
#include "layout_reader.hpp"

namespace {

constexpr const char* LEAVE_WORLD = R"({"type":"leaveWorld"})";

// Back at the login screen the fields still hold what was typed: each is
// cleared (Delete) before it is typed anew, up to the character screen.
const std::string LOG_IN_AGAIN = R"(wait_control FORMLOGIN.DFM EditID
quick_click FORMLOGIN.DFM EditID
keys Delete
fast_type newcomer@example.test
quick_click FORMLOGIN.DFM EditPassword
keys Delete
fast_type yeln-newcomer
quick_click FORMLOGIN.DFM ButtonLogin
wait_state CharacterSelect
wait_control FORMHEROSELECT.DFM ButtonPlay
)";

std::size_t logouts(journey::Run& run) {
    const auto requests = run.server().requests();
    return static_cast<std::size_t>(std::ranges::count_if(requests, [](const yeln_test_game::LoggedRequest& r) {
        return r.method == "POST" && r.target == "/api/game/logout";
    }));
}

std::size_t leave_frames(journey::Run& run) {
    return static_cast<std::size_t>(std::ranges::count(run.server().world_frames(), std::string(LEAVE_WORLD)));
}

// Each of `visits` to the world ended with one "leaveWorld", one close frame
// and one logout, the farewell within its bound.
void expect_goodbyes(journey::Run& run, int visits) {
    EXPECT_EQ(run.count("did not stop in time"), 0u) << "the goodbye was cut short";
    // The server's side of a goodbye lags a little behind the client's exit.
    const auto n = static_cast<std::size_t>(visits);
    test_support::polls_until([&] { return run.server().world_close_frames() >= visits && logouts(run) >= n; });
    EXPECT_EQ(leave_frames(run), n);
    EXPECT_EQ(run.server().world_close_frames(), visits);
    EXPECT_EQ(logouts(run), n);
}

TEST(QuitJourney, AltF4InAFloodedWorldEndsTheGameWithItsGoodbyes) {
    // A thousand monsters at once, away from the arrival spot, then five
    // hundred more a second, far past what the client keeps: the client stays
    // in the world and responsive, Tab still finds the monster beside the
    // player, and through the flood it stays the target that F attacks.
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait 3
wait_state InGame
keys Tab
wait_shown FORMTARGET.DFM
wait_caption_has FORMTARGET.DFM LabelName Shapeless Thing
wait 3
expect_shown FORMTARGET.DFM
expect_caption FORMTARGET.DFM LabelName Shapeless Thing
keys F
wait 1
keys Alt F4
wait_frames 600
)";
    journey::Options options;
    options.server.living.flood_mobs = 1000;
    options.server.living.steady_flood_per_second = 500;
    options.server.living.steady_flood_seconds = 20;
    options.server.unknown_content = true;
    journey::Run run("quit-alt-f4", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(22)) << run.stderr_text;
    EXPECT_FALSE(run.done(23)) << "Alt+F4 did not end the game:\n" << run.stderr_text;
    EXPECT_EQ(run.count("monsters at once"), 1u) << "the flood went past the bound";
    EXPECT_GE(run.sent("basicAttack", {"\"mob-shapeless\""}), 1u) << "F attacked the kept target";
    expect_goodbyes(run, 1);
}

TEST(QuitJourney, TheEscapeMenuLogsOutToTheLoginScreenAndClosesTheGame) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 30
keys Escape
wait_shown FORMESCMENU.DFM
quick_click FORMESCMENU.DFM BtnLogin
wait_state LoginScreen
)" + LOG_IN_AGAIN + R"(quick_click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
wait_frames 30
keys Escape
wait_shown FORMESCMENU.DFM
quick_click FORMESCMENU.DFM BtnQuitGame
wait_frames 600
)";
    journey::Run run("quit-esc-menu", script);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(16)) << "never back at the login screen:\n" << run.stderr_text;
    ASSERT_TRUE(run.done(32)) << "not in the world again:\n" << run.stderr_text;
    EXPECT_FALSE(run.done(33)) << "Close Game did not end the game:\n" << run.stderr_text;
    // The logout asked the server first, then logged out; Close Game said
    // goodbye as it went.
    expect_goodbyes(run, 2);
}

// The world frames of one kind or the other, in the order the server got them.
std::vector<std::string> entry_and_leave(journey::Run& run) {
    std::vector<std::string> out;
    for (const std::string& frame : run.server().world_frames()) {
        if (frame == LEAVE_WORLD) out.push_back("leaveWorld");
        if (frame.starts_with(R"({"type":"sceneReady")")) out.push_back("sceneReady");
    }
    return out;
}

// The desktop ends the game (SIGTERM) at each point of the world entry: as
// Play is clicked, as the world starts to load, and once the scene is
// announced (the server greets a session only after its "sceneReady"). The
// game ends at once every time, and the server never hears a "leaveWorld"
// before the "sceneReady" of its session.
TEST(QuitJourney, ASignalDuringTheWorldEntryEndsTheGameInTheSessionsOrder) {
    struct Case {
        const char* name;  // also the run's folder
        std::string script;
        bool announced;  // the scene was surely announced before the signal
    };
    const Case cases[] = {
        {"quit-at-play", journey::LOG_IN + "quick_click FORMHEROSELECT.DFM ButtonPlay\nterminate\n", false},
        {"quit-as-the-world-loads", journey::LOG_IN_AND_PLAY + "terminate\n", false},
        {"quit-once-announced", journey::LOG_IN_AND_PLAY + "wait_chat_line Welcome, traveller.\nterminate\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = c.script + "wait_frames 600\n";
        const std::size_t signal_line = journey::last_line(c.script);
        journey::Run run(c.name, script);
        ASSERT_EQ(run.status, 0) << run.stderr_text;
        ASSERT_TRUE(run.done(signal_line)) << run.stderr_text;
        EXPECT_FALSE(run.done(signal_line + 1)) << "the signal did not end the game:\n" << run.stderr_text;
        EXPECT_EQ(run.count("did not stop in time"), 0u) << "the goodbye was cut short";
        // The account logs out as the game ends, whatever became of the world.
        test_support::polls_until([&] { return logouts(run) >= 1; });
        EXPECT_EQ(logouts(run), 1u);
        const auto frames = entry_and_leave(run);
        if (c.announced) {
            test_support::polls_until([&] { return run.server().world_close_frames() >= 1; });
            EXPECT_EQ(frames, (std::vector<std::string>{"sceneReady", "leaveWorld"}));
            EXPECT_EQ(run.server().world_close_frames(), 1);
        } else {
            // Whether the session opened in time is the machine's business; its order is not.
            const auto leave = std::ranges::find(frames, "leaveWorld");
            EXPECT_LE(std::ranges::count(frames, "leaveWorld"), 1);
            if (leave != frames.end()) EXPECT_NE(std::find(frames.begin(), leave, "sceneReady"), leave);
        }
    }
}

TEST(QuitJourney, ABrokenWorldConnectionIsToldOnTheLoginScreen) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_state LoginScreen
wait_caption_has FORMLOGIN.DFM PanelLoginBox The connection to the world was lost: the server sent a message this client cannot read.
shot lost
dump_layout lost
)" + LOG_IN_AGAIN;
    journey::Options options;
    options.server.break_world_after = std::chrono::milliseconds(1500);
    journey::Run run("quit-world-lost", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(13)) << "no word of the lost connection:\n" << run.stderr_text;
    EXPECT_TRUE(run.done(journey::last_line(script))) << "could not log in again:\n" << run.stderr_text;
    // The reason stands in the login box on a band of its own, not in the
    // scene beside it.
    const auto nodes = screens_fixture::read_layout(run.shots / "lost.layout");
    ASSERT_TRUE(nodes);
    const auto words = std::ranges::find_if(*nodes, [](const auto& n) {
        return n.text_run() && n.text.starts_with("The connection to the world was lost");
    });
    ASSERT_NE(words, nodes->end());
    EXPECT_EQ(words->control, "PanelLoginBox") << words->where();
    const auto box = std::ranges::find_if(*nodes, [](const auto& n) { return n.control == "PanelLoginBox" && !n.text_run(); });
    ASSERT_NE(box, nodes->end());
    EXPECT_TRUE(words->ink_left >= box->left && words->ink_top >= box->top &&
                words->ink_right <= box->left + box->width && words->ink_bottom <= box->top + box->height)
        << words->where() << " outside " << box->where();
    for (const auto& fault : screens_fixture::texts_without_backing(*nodes)) ADD_FAILURE() << "on nothing: " << fault;
}

}  // namespace
