// Clicks beside the panels reach the world, by real input only. In a party,
// the party frame's form spans a strip down the window's left of which only
// the first member's row is drawn: the hut keeper standing in that strip is
// selected by a click and opens his dialogue, and the companion there opens
// his menu on a right click. A click on the empty part of each panel that
// stands over the world clears the target, as a click on the ground does.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "yeln_test_game/party.hpp"
#include "yeln_test_game/quest_npcs.hpp"

namespace {

using screens_fixture::PressGrid;

// The party frame's press map in the dump NAME.
std::optional<PressGrid> party_presses(const journey::Run& run, const std::string& name) {
    const auto grids = screens_fixture::read_presses(run.shots / (name + ".presses"));
    if (!grids) return std::nullopt;
    for (const auto& g : *grids)
        if (g.form == "FORMPARTY.DFM") return g;
    return std::nullopt;
}

// Where the point lies for the party frame: outside its box, on what it
// draws (the interface takes a press there) or on its empty part.
enum class OnParty { Outside, Drawn, Empty };
OnParty on_party(const PressGrid& g, std::pair<int, int> at) {
    const float x = float(at.first) + 0.5f, y = float(at.second) + 0.5f;
    if (x < g.left || y < g.top) return OnParty::Outside;
    const auto i = static_cast<std::size_t>((x - g.left) / g.step), j = static_cast<std::size_t>((y - g.top) / g.step);
    if (i >= g.columns || j >= g.rows) return OnParty::Outside;
    return g.taken(i, j) ? OnParty::Drawn : OnParty::Empty;
}

// The keeper stands at (128, 162); the follow camera looks along -z.
constexpr float KEEPER_SPAWN_X = 138.4f, KEEPER_SPAWN_Z = 179.5f;

// The newcomer arrives where the hut keeper stands ahead and to the left,
// within the window's strip that the party frame's form spans below its
// first member, and near enough to show.
void add_newcomer_beside_the_keeper(yeln_test_game::GameServer& server) {
    screens_fixture::add_newcomer_with(server, [](yeln_protocol::character::CharacterDto& c) {
        c.spawn = {KEEPER_SPAWN_X, 2.5f, KEEPER_SPAWN_Z, 0.0f};
    });
}

}  // namespace

TEST(BesidePanelsJourney, InAPartyTheKeeperAndTheCompanionBesideThePartyFrameAreClicked) {
    // The party first (a right click on Rowan, Party), then the keeper in
    // the frame's strip; then the camera turns half round and comes in, so
    // that Rowan stands in the strip for his right click.
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 30
click_world Rowan right
wait_control PANEL Party
quick_click PANEL Party
wait_shown FORMPARTY.DFM
wait_caption FORMPARTY.DFM labelname0 Rowan
wait_world Hut Keeper
wait_frames 20
dump_layout keeper
shot keeper
click_world Hut Keeper
wait_text My lantern is gone
shot dialogue
click_text Decline
wait_frames 10
move_to 300 600
press right
move_to 928 600
release right
wheel_at 600 600 6
wait_frames 20
dump_layout rowan
shot rowan
click_world Rowan right
wait_control PANEL Observation
shot menu
)";
    journey::Options options;
    options.server.party_companion = true;
    options.accounts = add_newcomer_beside_the_keeper;
    journey::Run run("beside-party", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;

    EXPECT_EQ(run.count(std::string("Selected NPC target: ") + yeln_test_game::QUEST_NPC_PLACEMENT_ID), 1u);
    EXPECT_EQ(run.sent("questInteract", {yeln_test_game::QUEST_NPC_PLACEMENT_ID}), 1u);

    // Both clicks fell on the party frame's empty part, as the press maps of
    // the frames before them tell: the form took neither.
    const auto keeper_grid = party_presses(run, "keeper");
    const auto rowan_grid = party_presses(run, "rowan");
    ASSERT_TRUE(keeper_grid && rowan_grid) << "no party frame in the press maps";
    const auto keeper_at = run.clicked_at("Hut Keeper");
    const auto rowan_at = run.clicked_at("Rowan");
    ASSERT_TRUE(keeper_at && rowan_at);
    EXPECT_EQ(on_party(*keeper_grid, *keeper_at), OnParty::Empty)
        << "the keeper was clicked at " << keeper_at->first << "," << keeper_at->second;
    EXPECT_EQ(on_party(*rowan_grid, *rowan_at), OnParty::Empty)
        << "Rowan was clicked at " << rowan_at->first << "," << rowan_at->second;

    // The keeper's sign floats over his head, where the hero's faceplate
    // stands: nothing of the world shows over a panel.
    EXPECT_EQ(run.count("Spawned quest marker effect npc_placement_id=npc-hut-keeper"), 1u);
    for (const char* dump : {"keeper", "rowan"}) {
        const auto nodes = screens_fixture::read_layout(run.shots / (std::string(dump) + ".layout"));
        ASSERT_TRUE(nodes) << dump;
        EXPECT_EQ(screens_fixture::world_labels_on_panels(*nodes), std::vector<std::string>{}) << dump;
    }
}

// Every panel that stands over the world while playing, with its empty part:
// a click there reaches the world and clears the target, as on open ground.
TEST(BesidePanelsJourney, AClickOnEachPanelsEmptyPartClearsTheTarget) {
    // (The hero's faceplate, the experience bar and the hotbars are drawn
    // wholly: they have no empty part. A game master's teleport panel dims
    // the whole window: it is the window's until closed.)
    const std::vector<std::string> forms = {"FORMPARTY.DFM", "FORMCHAT.DFM", "FORMRADAR.DFM", "SYSTEM MESSAGES"};
    std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 30
click_world Rowan right
wait_control PANEL Party
quick_click PANEL Party
wait_shown FORMPARTY.DFM
wait_caption FORMPARTY.DFM labelname0 Rowan
wait_frames 10
dump_layout hud
)";
    for (const auto& form : forms)
        script += "quick_click FORMPARTY.DFM panelphoto0\nwait_shown FORMTARGET.DFM\nwait_frames 3\nclick_empty " + form +
                  "\nwait_hidden FORMTARGET.DFM\n";
    journey::Options options;
    options.server.party_companion = true;
    journey::Run run("beside-hud", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;
    EXPECT_EQ(run.count("Cleared selected target from empty click."), forms.size());
}
