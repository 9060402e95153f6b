// A player leaves the game every way a player can, and the server hears it
// each time: Alt+F4 in a world a hostile server floods with monsters (Tab
// still targets the one beside the player first), the escape menu's Logout (back at the login
// screen, and in again) and its Close Game; and a world connection the server
// breaks drops the player at the login screen with a sentence that says so,
// from where the player logs in again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "journey.hpp"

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
    // A thousand monsters at once, away from the arrival spot (as many as
    // the client keeps: past that the newest displace the monster beside the
    // player); the client stays in the world and responsive, and Tab still
    // finds the monster beside the player.
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait 3
wait_state InGame
keys Tab
wait_shown FORMTARGET.DFM
wait_caption_has FORMTARGET.DFM LabelName Shapeless Thing
keys Alt F4
wait_frames 600
)";
    journey::Options options;
    options.server.living.flood_mobs = 1000;
    options.server.unknown_content = true;
    journey::Run run("quit-alt-f4", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(17)) << run.stderr_text;
    EXPECT_FALSE(run.done(18)) << "Alt+F4 did not end the game:\n" << run.stderr_text;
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

TEST(QuitJourney, ABrokenWorldConnectionIsToldOnTheLoginScreen) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_state LoginScreen
wait_caption_has FORMLOGIN.DFM PanelLogin The connection to the world was lost: the server sent a message this client cannot read.
shot lost
)" + LOG_IN_AGAIN;
    journey::Options options;
    options.server.break_world_after = std::chrono::milliseconds(1500);
    journey::Run run("quit-world-lost", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(13)) << "no word of the lost connection:\n" << run.stderr_text;
    EXPECT_TRUE(run.done(24)) << "could not log in again:\n" << run.stderr_text;
}

}  // namespace
