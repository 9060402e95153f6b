// A player with the maps and the quests, by keys and clicks only.
//
// Maps: M opens the area map, a press on it walks there and Move walks to
// the typed X and Y; Y opens the world map, a click on a scene titles its
// dialog with that scene (inside the window), and Travel walks into the gate,
// whose loading screen names the destination from its first shown frame.
//
// Quests: a click on the hut keeper opens its dialogue, Accept answers the
// server, L shows the quest in the log with its NPC link read as one line,
// and a click on the link walks to that NPC.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"
#include "yeln_test_game/movement_reports.hpp"
#include "yeln_test_game/quest_npcs.hpp"

namespace {

float distance_xz(const yeln_protocol::client_to_server::Position& p, float x, float z) {
    return std::hypot(p.position.x - x, p.position.z - z);
}

// The last reported position before the first report in another scene.
std::optional<yeln_protocol::client_to_server::Position> last_in_scene(journey::Run& run, std::uint32_t scene) {
    std::optional<yeln_protocol::client_to_server::Position> last;
    for (const auto& report : yeln_test_game::position_reports(run.server())) {
        if (report.position.scene_id != scene) break;
        last = report.position;
    }
    return last;
}

TEST(MapsQuestsJourney, TheAreaMapWalksTheWorldMapNamesItsScenesAndTravelNamesTheDestination) {
    // The area map's panel shows the 256-unit scene: its centre is (128, 128).
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 60
keys M
wait_shown FORMMAP.DFM
shot area-map
quick_click FORMMAP.DFM PanelMap
wait_walked
quick_click FORMMAP.DFM EditInputX
fast_type 120
quick_click FORMMAP.DFM EditInputY
fast_type 116
move FORMMAP.DFM BtnMove
press
wait_frames 2
release
wait_walked
keys M
wait_hidden FORMMAP.DFM
keys Y
wait_shown FORMWORLDMAP.DFM
quick_click FORMWORLDMAP.DFM BtnScene10500
wait_caption FORMWORLDMAP.DFM LabelMapName Sample Hills
shot world-map
dump_layout world-map
quick_click FORMWORLDMAP.DFM ButtonConfirm
wait_hidden FORMWORLDMAP.DFM
wait_shown FORMLOADING.DFM
expect_caption FORMLOADING.DFM LabelLoadingArea Forward Sample Hills
shot loading
wait_hidden FORMLOADING.DFM
wait_frames 30
)";
    journey::Run run("maps", script);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    const auto reports = yeln_test_game::position_reports(run.server());
    bool reached_map_point = false;
    for (const auto& report : reports)
        reached_map_point |= report.position.scene_id == 10300 && distance_xz(report.position, 128.0f, 128.0f) < 1.5f;
    EXPECT_TRUE(reached_map_point) << "the press on the area map's centre walked to (128, 128)";
    EXPECT_EQ(run.sent("sceneTransition", {"\"sceneId\":10500"}), 1u) << "travel went through the gate to the hills";
    // The banner over the world map names the player's realm: light letters on its plate.
    const auto world_map = screens_fixture::read_shot(run.shots / "world-map.rgba");
    ASSERT_TRUE(world_map);
    int letters = 0;
    for (int y = 60; y < 110; ++y)
        for (int x = 512; x < 768; ++x) {
            const auto c = world_map->at(x, y);
            letters += c[0] > 230 && c[1] > 220 && c[2] > 190;
        }
    EXPECT_GT(letters, 300) << "the realm banner is a bare plate";
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().position.scene_id, 10500u);

    // The world map's picture runs past the window; its controls, the scene
    // dialog with them, stand inside it.
    const auto shot = screens_fixture::read_shot(run.shots / "world-map.rgba");
    const auto layout = screens_fixture::read_layout(run.shots / "world-map.layout");
    ASSERT_TRUE(shot && layout);
    bool dialog = false;
    for (const auto& n : *layout) {
        if (n.form != "FORMWORLDMAP.DFM" || n.control == "-") continue;
        dialog |= n.control == "PanelMap" || n.control == "ButtonConfirm";
        EXPECT_TRUE(n.left >= 0 && n.top >= 0 && n.left + n.width <= float(shot->width) &&
                    n.top + n.height <= float(shot->height))
            << n.where() << " leaves the " << shot->width << "x" << shot->height << " window";
    }
    EXPECT_TRUE(dialog) << "the scene dialog is shown";
}

TEST(MapsQuestsJourney, TheKeepersQuestIsAcceptedLoggedAndItsLinkWalksToTheNpc) {
    // Move first walks past the keeper (128, 162), so that it stands in front
    // of the camera, which looks north (towards lower z).
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 60
)" + journey::walk_with_area_map(128, 172) + R"(shot at-the-keeper
click_world Hut Keeper
wait_text Will you look for it?
wait_frames 5
shot dialogue
dump_layout dialogue
move_to 100 300
press right
move_to 260 300
release right
wait_frames 5
shot dialogue-turned
click_text Accept
keys L
wait_shown FORMQUEST.DFM
wait_text with the Guild Registrar by the road.
shot quest-log
click_text Guild Registrar
wait_walked
wait 1
)";
    journey::Options options;
    options.server.guild_registrar = true;
    journey::Run run("quests", script, options);
    const auto last = last_in_scene(run, 10300);
    const std::string where = last ? std::to_string(last->position.x) + ", " + std::to_string(last->position.z) : "-";
    ASSERT_EQ(run.status, 0) << "at " << where << "\n" << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << "at " << where << "\n" << run.stderr_text;

    EXPECT_EQ(run.sent("questInteract", {"npc-hut-keeper"}), 1u) << "the click on the keeper";
    EXPECT_EQ(run.sent("questDecision", {"\"accepted\":true"}), 1u) << "Accept";
    ASSERT_TRUE(last);
    EXPECT_LT(distance_xz(*last, yeln_test_game::REGISTRAR_X, yeln_test_game::REGISTRAR_Z), 3.5f)
        << "the link walked to the registrar: " << where;

    // Nothing of the world shows through the dialogue: the keeper's plate
    // (behind it) is not drawn on it, and turning the camera, which moves
    // the bodies and the ground behind it, leaves its every pixel as it was.
    const auto layout = screens_fixture::read_layout(run.shots / "dialogue.layout");
    ASSERT_TRUE(layout);
    for (const auto& fault : screens_fixture::world_labels_on_panels(*layout)) ADD_FAILURE() << fault;
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const auto& n : *layout)
        if (n.form == "NPC DIALOGUE") {
            left = std::min(left, n.left), top = std::min(top, n.top);
            right = std::max(right, n.left + n.width), bottom = std::max(bottom, n.top + n.height);
        }
    ASSERT_LT(left, right) << "the dialogue is not drawn";
    const auto before = screens_fixture::read_shot(run.shots / "dialogue.rgba");
    const auto after = screens_fixture::read_shot(run.shots / "dialogue-turned.rgba");
    ASSERT_TRUE(before && after);
    std::size_t through = 0, all = 0;
    for (int y = int(top) + 2; y < int(bottom) - 2; ++y)
        for (int x = int(left) + 2; x < int(right) - 2; ++x) {
            ++all;
            const auto a = before->at(x, y), b = after->at(x, y);
            through += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 6;
        }
    EXPECT_EQ(through, 0u) << "of " << all << " pixels of the dialogue the world behind it changed";
}

}  // namespace
