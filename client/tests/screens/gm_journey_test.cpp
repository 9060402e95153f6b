// The sample game master through real input: a hut double right-clicked into
// the mesh editor and deleted with two presses at one spot; the mesh editor
// opened again and the registrar targeted, then turned in behind the panel
// and clicked there; the registrar right-clicked into the NPC editor, its
// body mode switched (label and preview), its panel scrolled with the wheel
// to the weapon toggle, applied (the server's saving said on the panel) and
// deleted. Presses on either panel stay on it: the target stays and no
// dialogue opens; the wheel does not zoom. The teleport panel waits for the
// world to show; the editors stand clear of the radar and the system buttons.
// The smith, targeted with a left click, opens the NPC editor on one right
// click, quick or slow, with his station's window open; applied without a
// mount he stays on foot, given one he rides, and without one again he is
// taken off it; no mount of an empty name is ever built or stood in for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"

namespace {

// The second hut of the arc; the pick takes the nearest editable mesh under
// the pointer, the camp fire in front of it.
constexpr const char* HUT = "static:2:1:M_SAMPLE01";

// Into the world, the teleport panel closed, and north among the huts to
// where the hut stands clear of the chat. Walks end at a spot, not after a
// time: a loaded machine's slow frames walk less.
const std::string TO_THE_HUTS = journey::LOG_IN_AND_PLAY + R"(wait_text Game master: the teleport panel is open.
dump_layout entering
wait_control PANEL Teleport
quick_click PANEL X
wait_frames 30
walk_to S 128 133.5 0.5
)";

// From the huts back and west, until the registrar shows; it is targeted and
// its name box (its dialogue's answer) cancelled.
const std::string TO_THE_REGISTRAR = "walk_to W 128 121.5 1\n" + journey::TARGET_THE_REGISTRAR;

// The camera dragged round with the right button until the registrar
// stands behind the mesh editor's panel, and back.
const std::string TURN_REGISTRAR_BEHIND_THE_MESH_PANEL = R"(move_to 512 600
press right
move_to 32 600
release right
wait_frames 10
)";
// The drag back starts over the world too: one from the chat, where the
// first drag ended, would be the chat's and turn nothing.
const std::string TURN_BACK = R"(move_to 260 400
press right
move_to 740 400
release right
wait_frames 10
)";

// The game master's journey against a server that `serve` sets up.
journey::Run game_master_run(const char* name, const std::string& script,
                             const std::function<void(yeln_test_game::ServerOptions&)>& serve) {
    journey::Options options{.accounts = journey::add_game_master};
    serve(options.server);
    return journey::Run(name, script, options);
}

// Pixels that differ by more than a little between two shots in a square around a point.
int differing_around(const journey::Run& run, const char* a, const char* b, std::pair<int, int> centre, int half) {
    const auto first = screens_fixture::read_shot(run.shots / (std::string(a) + ".rgba"));
    const auto second = screens_fixture::read_shot(run.shots / (std::string(b) + ".rgba"));
    if (!first || !second || first->width != second->width || first->height != second->height) return -1;
    int n = 0;
    for (int y = std::max(0, centre.second - half); y < std::min<int>(first->height, centre.second + half); ++y)
        for (int x = std::max(0, centre.first - half); x < std::min<int>(first->width, centre.first + half); ++x) {
            const auto p = first->at(x, y), q = second->at(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
        }
    return n;
}

}  // namespace

TEST(GmJourney, AGameMasterDeletesAHutAndEditsAnNpcThroughThePanels) {
    const std::string script = TO_THE_HUTS + R"(wait_frames 10
shot hut-before
double_click_world )" + std::string(HUT) + R"( right
wait_control PANEL Mesh
wait_frames 5
dump_layout mesh-editor
move PANEL Delete
press
release
wait_frames 5
press
release
wait_frames 30
shot hut-after
double_click_world )" + std::string(HUT) + R"( right
wait_control PANEL Mesh
)" + TO_THE_REGISTRAR + TURN_REGISTRAR_BEHIND_THE_MESH_PANEL + R"(click_world Guild Registrar
click_world Guild Registrar right
quick_click PANEL Target
quick_click PANEL Reset
move PANEL Rotate
press
release
quick_click PANEL Mesh
wait_frames 10
expect_caption FORMTARGET.DFM LabelName Guild Registrar
expect_hidden FORMINPUT.DFM
quick_click PANEL x
wait_frames 5
)" + TURN_BACK + R"(wait_frames 30
shot turned-back
click_world Guild Registrar right
wait_control PANEL NPC
wait_frames 30
shot npc-before
dump_layout npc-editor
quick_click PANEL npc_archetype
wait_control PANEL player_body
wait_frames 30
shot npc-after
quick_click PANEL NPC
quick_click PANEL Hands:
wheel PANEL Hands: -20
wait_frames 5
dump_layout npc-scrolled-down
expect_camera_distance 8
quick_click PANEL hidden
wheel PANEL Shield: 15
wait_frames 5
dump_layout npc-scrolled-up
quick_click PANEL player_body
quick_click PANEL npc_archetype
quick_click PANEL Apply
wait_text The server saved the changes to Guild Registrar.
wait_frames 3
dump_layout npc-applied
expect_caption FORMTARGET.DFM LabelName Guild Registrar
expect_hidden FORMINPUT.DFM
move PANEL Delete
press
release
wait_control PANEL Confirm
press
release
wait_frames 30
)";
    journey::Run run = game_master_run("gm", script, [](auto& server) { server.guild_registrar = true; });
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;

    EXPECT_EQ(run.frames_with({"questInteract"}), 1u) << "a press on a panel reached the NPC behind it";
    // The registrar's spot, where the probe's left and right clicks went, lies on the mesh editor's panel.
    for (const int back : {2, 3}) {
        const auto covered = run.clicked_at("Guild Registrar", back);
        ASSERT_TRUE(covered);
        EXPECT_TRUE(covered->first > 700 && covered->first < 1000 && covered->second > 150 && covered->second < 480)
            << covered->first << " " << covered->second;
    }
    const auto registrar = run.clicked_at("Guild Registrar");
    ASSERT_TRUE(registrar);
    EXPECT_GT(differing_around(run, "npc-before", "npc-after", *registrar, 40), 50)
        << "the preview turned into the player-style body";
    EXPECT_EQ(run.frames_with({"sceneMeshOverrideDelete", "M_SAMPLE_FIRE"}), 1u)
        << "the second press on Delete, at the first one's spot, confirmed";

    // The teleport panel waits for the world: not over the entry's loading
    // view (when the dump caught the view still up). The editors keep off
    // the radar above them and the system buttons below, and nothing of
    // another panel shows over them.
    const auto layout = [&](const char* name) {
        auto nodes = screens_fixture::read_layout(run.shots / (std::string(name) + ".layout"));
        EXPECT_TRUE(nodes) << name;
        return nodes.value_or(std::vector<screens_fixture::LayoutNode>{});
    };
    const auto entering = layout("entering");
    if (std::ranges::any_of(entering, [](const auto& n) { return n.form == "FORMLOADING.DFM"; }))
        for (const auto& n : entering)
            if (n.form == "GM TELEPORT") ADD_FAILURE() << "over the loading view: " << n.where();
    for (const auto& [name, panel] : {std::pair{"mesh-editor", "GM MESH EDITOR"}, {"npc-editor", "GM NPC EDITOR"}}) {
        SCOPED_TRACE(name);
        const auto nodes = layout(name);
        for (const auto& fault : screens_fixture::dialog_off_the_hud(nodes, panel, 1024, 768)) ADD_FAILURE() << fault;
        for (const auto& fault : screens_fixture::drawn_through(nodes)) ADD_FAILURE() << "through: " << fault;
    }

    // The NPC editor stands between the radar and every bar at the foot (the
    // bar over the system buttons too) with each of its rows whole, before and
    // after the wheel scrolls it either way: its title, its Apply row and,
    // scrolled down, its last row among them.
    for (const char* name : {"npc-editor", "npc-scrolled-down", "npc-scrolled-up", "npc-applied"}) {
        SCOPED_TRACE(name);
        const auto nodes = layout(name);
        std::vector<screens_fixture::LayoutNode> editor;
        for (const auto& n : nodes)
            if (n.form == "GM NPC EDITOR") editor.push_back(n);
        ASSERT_FALSE(editor.empty());
        for (const auto& fault : screens_fixture::cut_texts(editor)) ADD_FAILURE() << "cut: " << fault;
        for (const auto& n : editor)
            for (const auto& bar : nodes)
                if (bar.form == "FORMMISCHOTKEY.DFM" && screens_fixture::shared_area(n, bar) > 0.0f)
                    ADD_FAILURE() << n.where() << " on " << bar.where();
        const auto shows = [&](std::string_view text) {
            return std::ranges::any_of(editor, [&](const auto& n) { return n.text_run() && n.text == text; });
        };
        EXPECT_TRUE(shows("NPC Editor")) << "the title";
        EXPECT_TRUE(shows("Apply")) << "the Apply row";
        if (std::string_view(name) == "npc-scrolled-down") EXPECT_TRUE(shows("hidden")) << "the last row, the weapon toggle";
    }
    // Apply's answer stands on the panel, whole, on its backing and under
    // nothing else of the panel: in the editor itself, not only among the
    // system messages, which the editor covers.
    {
        const auto nodes = layout("npc-applied");
        const auto answer = std::ranges::find_if(nodes, [](const auto& n) {
            return n.form == "GM NPC EDITOR" && n.text_run() && n.text == "The server saved the changes to Guild Registrar.";
        });
        ASSERT_NE(answer, nodes.end()) << "no answer on the editor";
        EXPECT_EQ(answer->cut, "-") << answer->where();
        const auto panel = std::ranges::find_if(nodes, [](const auto& n) { return n.form == "GM NPC EDITOR" && n.kind == "fill"; });
        ASSERT_NE(panel, nodes.end());
        EXPECT_TRUE(answer->ink_left >= panel->left && answer->ink_right <= panel->left + panel->width &&
                    answer->ink_top >= panel->top && answer->ink_bottom <= panel->top + panel->height)
            << answer->where() << " off " << panel->where();
        const auto ink = screens_fixture::ink_of(*answer);
        for (const auto& over : nodes)
            if (over.stack > answer->stack && !over.text_run() && screens_fixture::shared_area(over, ink) > 0.0f)
                ADD_FAILURE() << answer->where() << " under " << over.where();
    }

    // The weapon toggle, below what a 768-pixel window holds, is reached by scrolling the panel.
    EXPECT_EQ(run.frames_with({"npcPlacementUpdate", "npc-guild-registrar", "\"bodyMode\":\"player_body\"",
                               "\"showWeapon\":true"}),
              1u);
    EXPECT_EQ(run.frames_with({"npcPlacementDelete", "npc-guild-registrar"}), 1u);
}

namespace {

// The mount row's toggle, below what a 768-pixel window holds of the
// panel: the panel is scrolled down to it and back up to the name.
// The toggle's caption says the draft's state: "none" or "mounted".
std::string toggle_the_mount(const char* caption) {
    return std::string(R"(wheel PANEL Hands: -20
wait_frames 5
quick_click PANEL )") + caption + "\n";
}
// A letter added to the name in its field, so that the server's answer to
// this Apply reads apart from the ones before it, then Apply (which ends the
// typing) and the answer.
std::string rename_and_apply(const char* name, const char* letter, const char* renamed) {
    return std::string(R"(wheel PANEL Shield: 20
wait_frames 5
click_text )") + name + R"(
fast_type )" + letter + R"(
quick_click PANEL Apply
wait_text The server saved the changes to )" + renamed + R"(.
)";
}

}  // namespace

// The smith targeted with a left click (his station's window opens) and
// right-clicked once: the editor opens on that one click, quick (press and
// release in one frame) and, after a Close, slow (a frame or more apart).
// The player stands close to the smith (136, 150), so that the smith stands
// below the target's faceplate that his targeting opens: a click on the
// faceplate is the interface's.
TEST(GmJourney, OneRightClickOnTheTargetedSmithOpensTheNpcEditor) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_text Game master: the teleport panel is open.
wait_control PANEL Teleport
quick_click PANEL X
wait_frames 30
)" + journey::walk_with_area_map(136, 162) + R"(click_world Sample Smith
wait_caption FORMTARGET.DFM LabelName Sample Smith
wait_shown FORMMULTIUSE.DFM
wait_frames 5
click_world Sample Smith right
wait_text NPC Editor
expect_caption FORMTARGET.DFM LabelName Sample Smith
quick_click PANEL X
wait_frames 10
dump_layout smith-closed
shot smith-before
click_world Sample Smith
wait_frames 10
press right
wait_frames 3
release right
wait_text NPC Editor
quick_click PANEL Apply
wait_text The server saved the changes to Sample Smith.
quick_click PANEL X
wait_frames 30
shot smith-on-foot
click_world Sample Smith right
wait_text NPC Editor
)" + toggle_the_mount("none") + R"(wait_text MOUNT_BODY010
)" + rename_and_apply("Sample Smith", "2", "Sample Smith2") + R"(quick_click PANEL X
wait_frames 30
shot smith-mounted
click_world Sample Smith2 right
wait_text NPC Editor
)" + toggle_the_mount("mounted") + R"(wait_text none
)" + rename_and_apply("Sample Smith2", "3", "Sample Smith23") + R"(quick_click PANEL X
wait_frames 30
shot smith-dismounted
)";
    journey::Run run = game_master_run("gm-smith", script, [](auto& server) { server.crafting_stations = true; });
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;
    // The slow click opened it again: Close had put it away.
    const auto closed = screens_fixture::read_layout(run.shots / "smith-closed.layout");
    ASSERT_TRUE(closed);
    EXPECT_TRUE(std::ranges::none_of(*closed, [](const auto& n) { return n.form == "GM NPC EDITOR"; }));

    // "No mount" went out as empty stems, twice, and the mount once between.
    EXPECT_EQ(run.frames_with({"npcPlacementUpdate", R"("mountBodyStem":"")", R"("mountArmorStem":"")"}), 2u);
    EXPECT_EQ(run.frames_with({"npcPlacementUpdate", R"("mountBodyStem":"MOUNT_BODY010")"}), 1u);
    // No mount of an empty name was ever built or stood in for; the sample
    // lacks the model of the mount he rode, which stood in for it alone.
    EXPECT_EQ(run.count("Mount body  could not be spawned"), 0u) << run.stderr_text;
    EXPECT_EQ(run.count("could not be spawned"), run.count("Mount body MOUNT_BODY010 could not be spawned"))
        << run.stderr_text;
    // Where he stands he looks as he did before any change while he is on
    // foot; riding, the mount (the sample's stand-in for its model) stands
    // there under him, and taken off it he looks as before again.
    const auto smith = run.clicked_at("Sample Smith");
    ASSERT_TRUE(smith);
    const int on_foot = differing_around(run, "smith-before", "smith-on-foot", *smith, 40);
    const int mounted = differing_around(run, "smith-before", "smith-mounted", *smith, 40);
    const int dismounted = differing_around(run, "smith-before", "smith-dismounted", *smith, 40);
    ASSERT_TRUE(on_foot >= 0 && mounted >= 0 && dismounted >= 0) << "a shot is missing";
    EXPECT_GT(mounted, 100) << "no mount under the rider";
    EXPECT_LT(on_foot * 4, mounted) << "applied without a mount";
    EXPECT_LT(dismounted * 4, mounted) << "taken off the mount";
}
