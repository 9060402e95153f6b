// What goes wrong is said on screen in words a player reads, and stays until
// the player has seen it: a character list that cannot be read (with Back and
// Try again), a stored scene the game data lacks, and keys the world refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "journey.hpp"

namespace {

void add_newcomer_in_a_missing_scene(yeln_test_game::GameServer& server) {
    yeln_test_game::Account account{"newcomer@example.test", "Newcomer", "yeln-newcomer", {}, {}};
    auto wanderer = yeln_test_game::make_character("5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f", "Wanderer");
    wanderer.has_seen_prologue = true;
    wanderer.scene_id = 10400;
    wanderer.scene_path = "MAP\\10400.SCE";
    account.characters.push_back(wanderer);
    server.add_account(account);
}

// The first two character lists come padded past what the client takes.
void add_newcomer_in_a_missing_scene_behind_a_broken_list(yeln_test_game::GameServer& server) {
    add_newcomer_in_a_missing_scene(server);
    std::string padded = "[]";
    padded.resize(5u << 20, ' ');
    server.script({"GET", "/api/game/characters", 200, padded, 2});
}

// The first character list is refused: the server is unavailable.
void add_newcomer_behind_an_unavailable_list(yeln_test_game::GameServer& server) {
    screens_fixture::add_newcomer(server);
    server.script({"GET", "/api/game/characters", 503, "", 1});
}

}  // namespace

// While the list is missing, Play, New and Delete are inert: a click where
// each stands (Play by name; New and Delete, not shown, where the form puts
// them) leaves nothing behind: the screen such a press raises keeps the box
// above it, and Try again then asks for the list anew.
TEST(ErrorsJourney, TryAgainBringsTheListAfterClicksOnTheButtonsThatWaitForIt) {
    // New and Delete stand beside and below Play (the form's grid of 128 by 38).
    const std::string script = journey::LOG_IN + R"(wait_shown FORMMESSAGEBOX.DFM
expect_text The character list could not be read: the server refused to give it
quick_click FORMHEROSELECT.DFM ButtonPlay
quick_click_at 934 633
quick_click_at 806 671
wait_frames 10
expect_shown FORMMESSAGEBOX.DFM
quick_click FORMMESSAGEBOX.DFM button1
wait_hidden FORMMESSAGEBOX.DFM
wait_text Wanderer
)";
    journey::Run run("list-503", script, {.accounts = add_newcomer_behind_an_unavailable_list});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;
    const auto requests = run.server().requests();
    EXPECT_EQ(std::ranges::count_if(requests, [](const yeln_test_game::LoggedRequest& r) {
                  return r.method == "GET" && r.target.starts_with("/api/game/characters");
              }),
              2);
}

// A list that cannot be read is said with its reason, never shown as an
// empty one: Back leads to the login screen, and after the next login Try
// again brings the list. The word about the scene is still on character
// select long after the return, and goes with the player's OK.
TEST(ErrorsJourney, AnUnreadableListAndAStoredSceneTheGameLacksAreToldOnCharacterSelect) {
    journey::Run run("missing-scene", journey::LOG_IN + R"(wait_shown FORMMESSAGEBOX.DFM
expect_text The character list could not be read: the server's answer is larger than this client accepts.
shot list-failed
quick_click FORMMESSAGEBOX.DFM button2
wait_state LoginScreen
quick_click FORMLOGIN.DFM EditPassword
keys Delete
fast_type yeln-newcomer
quick_click FORMLOGIN.DFM ButtonLogin
wait_state CharacterSelect
wait_shown FORMMESSAGEBOX.DFM
quick_click FORMMESSAGEBOX.DFM button1
wait_hidden FORMMESSAGEBOX.DFM
wait_text Wanderer
quick_click FORMHEROSELECT.DFM ButtonPlay
wait_shown FORMMESSAGEBOX.DFM
wait_state CharacterSelect
wait_frames 120
expect_shown FORMMESSAGEBOX.DFM
expect_text Could not enter Scene 10400: the scene is not in the game data.
quick_click FORMMESSAGEBOX.DFM button1
wait_hidden FORMMESSAGEBOX.DFM
)",
                     {.accounts = add_newcomer_in_a_missing_scene_behind_a_broken_list});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(run.done(31)) << run.stderr_text;
}

// An attack or a Tab with nothing to act on is said in the system messages,
// in a player's words.
TEST(ErrorsJourney, KeysTheWorldRefusesAreSaidOnScreen) {
    journey::Run run("refused-keys", journey::LOG_IN_AND_PLAY + R"(wait_frames 30
keys 1
wait_text No target.
keys Tab
wait_text No target nearby.
)");
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(run.done(16)) << run.stderr_text;
}
