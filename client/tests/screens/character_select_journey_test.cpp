// A fast player at the character screen: typing and clicking with press and
// release in one frame, Play enters the world at the first click (one the
// server puts beyond the terrain's edge walks back by keys), the slot
// clicked is the character played (one the server puts on the terrain's
// corner, off the walkable ground, walks onto it by keys), and back from the
// world Play works again every time.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "yeln_test_game/movement_reports.hpp"

namespace {

constexpr const char* WANDERER_ID = "5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f";
constexpr const char* SEEKER_ID = "0d9e8f7a-6b5c-4d3e-9f21-a0b1c2d3e4f5";

std::size_t world_entries(journey::Run& run, const std::string& character_id) {
    const auto requests = run.server().requests();
    return static_cast<std::size_t>(std::ranges::count_if(requests, [&](const yeln_test_game::LoggedRequest& r) {
        return r.target.starts_with("/world") && r.target.find("characterId=" + character_id) != std::string::npos;
    }));
}

void add_two_characters(yeln_test_game::GameServer& server) {
    yeln_test_game::Account account{"newcomer@example.test", "Newcomer", "yeln-newcomer", {}, {}};
    for (const auto& [id, name] : {std::pair{WANDERER_ID, "Wanderer"}, std::pair{SEEKER_ID, "Seeker"}}) {
        auto character = yeln_test_game::make_character(id, name);
        character.has_seen_prologue = true;
        // Where a server that knows nothing of the scene spawns a character:
        // the terrain's corner, just past the navigation grid's last column.
        if (std::string_view(id) == SEEKER_ID) character.spawn = {0.0f, 0.0f, 0.0f, 0.0f};
        account.characters.push_back(character);
    }
    server.add_account(account);
}

// The newcomer as a server that knows nothing of the scene may place him:
// beyond the terrain's edge, 30 units out on both axes.
constexpr float BEYOND_EDGE = -30.0f;
void add_newcomer_beyond_the_edge(yeln_test_game::GameServer& server) {
    yeln_test_game::Account account{"newcomer@example.test", "Newcomer", "yeln-newcomer", {}, {}};
    auto wanderer = yeln_test_game::make_character(WANDERER_ID, "Wanderer");
    wanderer.has_seen_prologue = true;
    wanderer.spawn.x = wanderer.spawn.z = BEYOND_EDGE;
    account.characters.push_back(wanderer);
    server.add_account(account);
}

}  // namespace

// The character stands beyond the terrain's edge: W (the camera looks along
// -z, farther out) walks him back at walking speed, and the system messages
// say once why the first steps lead back.
TEST(CharacterSelectJourney, FastTypingAndQuickClicksLogInAndOneClickOnPlayEntersTheWorld) {
    journey::Run run("quick-play", journey::LOG_IN_AND_PLAY + R"(wait_frames 30
key_down W
wait_text You stand beyond the edge of the land.
wait 1
key_up W
wait 1
dump_layout beyond-the-edge
)",
                     {.accounts = add_newcomer_beyond_the_edge});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(run.done(11)) << "not in the world:\n" << run.stderr_text;
    EXPECT_EQ(world_entries(run, WANDERER_ID), 1u);

    // Every report the server got lies a few walking steps from the one
    // before (a frame moves at most 0.25 s at 3.5 units a second, and a
    // loaded machine may send one report for two or three frames): no jump
    // to the terrain's edge, 42 units off. The walk led nearer to the terrain.
    const auto reports = yeln_test_game::position_reports(run.server());
    ASSERT_GE(reports.size(), 2u) << "the walk was not reported";
    const auto ground = [](const yeln_test_game::PositionReport& r) {
        return glm::vec2{r.position.position.x, r.position.position.z};
    };
    glm::vec2 was{BEYOND_EDGE, BEYOND_EDGE};
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_LT(glm::distance(ground(reports[i]), was), 4.0f) << "report " << i << " jumped";
        was = ground(reports[i]);
    }
    const glm::vec2 corner{0.0f, 0.0f}, spawn{BEYOND_EDGE, BEYOND_EDGE};
    EXPECT_LT(glm::distance(was, corner), glm::distance(spawn, corner) - 0.5f) << "the walk did not lead back";

    // Said once, on the system messages, whole.
    const auto shown = screens_fixture::read_layout(run.shots / "beyond-the-edge.layout");
    ASSERT_TRUE(shown);
    const auto words = std::ranges::count_if(*shown, [](const screens_fixture::LayoutNode& n) {
        return n.form == "SYSTEM MESSAGES" && n.text_run() &&
               n.text.find("You stand beyond the edge of the land.") != std::string::npos;
    });
    EXPECT_EQ(words, 1) << "the reason is said once";
    for (const auto& n : *shown)
        if (n.form == "SYSTEM MESSAGES" && n.text.find("beyond the edge") != std::string::npos)
            EXPECT_EQ(n.cut, "-") << n.where();
    EXPECT_EQ(run.count("stands off the terrain at (-30.00, -30.00)"), 1u) << run.stderr_text;
}

// A click on a box, its text, a click on the next box and its text, all
// between two frames: every character lands in the box clicked before it.
TEST(CharacterSelectJourney, ABurstOfClicksAndTypingBetweenTwoFramesLandsInTheBoxesClicked) {
    journey::Run run("burst-login", R"(wait_state LoginScreen
wait_control FORMLOGIN.DFM EditID
quick_click FORMLOGIN.DFM EditID
+fast_type newcomer@example.test
+quick_click FORMLOGIN.DFM EditPassword
+fast_type yeln-newcomer
+quick_click FORMLOGIN.DFM ButtonLogin
wait_state CharacterSelect
)");
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(run.done(8)) << "not logged in:\n" << run.stderr_text;
}

TEST(CharacterSelectJourney, TheSlotClickedIsTheCharacterPlayedAndWalksInFromTheTerrainsCorner) {
    journey::Run run("second-slot", journey::LOG_IN + R"(quick_click FORMHEROSELECT.DFM Slot1
quick_click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
wait_frames 30
walk_to S 0.5 6 0.5
wait 1
)",
                     {.accounts = add_two_characters});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(world_entries(run, SEEKER_ID), 1u) << run.stderr_text;
    EXPECT_EQ(world_entries(run, WANDERER_ID), 0u) << "the first character was entered";

    // S (the camera looks along -z) took the character in from the corner,
    // onto the ground and up the terrain's edge; the log says once where it
    // stood. (The wait lets the position timer report where the walk ended.)
    const auto reports = yeln_test_game::position_reports(run.server());
    ASSERT_FALSE(reports.empty()) << "no position was reported";
    const auto& walked = reports.back().position.position;
    // The walk ends within 0.5 of z = 6; the frame that takes the key's
    // release may carry the player on by its own step, however long it is.
    EXPECT_GE(walked.z, 5.5f);
    EXPECT_GE(walked.x, 0.2f) << "still past the grid's last column";
    EXPECT_LT(walked.x, 1.0f);
    EXPECT_EQ(run.count("stands off the walkable ground at (0.00, 0.00)"), 1u) << run.stderr_text;
}

TEST(CharacterSelectJourney, BackAtCharacterSelectFromTheWorldPlayEntersAgainEveryTime) {
    std::string script = journey::LOG_IN_AND_PLAY;
    const std::string round_trip = R"(wait_frames 30
keys Escape
wait_shown FORMESCMENU.DFM
quick_click FORMESCMENU.DFM BtnHeroSel
wait_state CharacterSelect
wait_control FORMHEROSELECT.DFM ButtonPlay
quick_click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
)";
    for (int i = 0; i < 3; ++i) script += round_trip;
    script += "wait_frames 30\n";
    journey::Run run("play-again", script);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(run.done(11 + 3 * 8)) << run.stderr_text;
    EXPECT_EQ(world_entries(run, WANDERER_ID), 4u);
}
