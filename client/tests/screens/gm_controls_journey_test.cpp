// Every control of the game master's panels, pressed once through real
// input, with what each sends or shows: each destination of the teleport
// panel (which opens again at every arrival) and its close button; the mesh
// editor's Target, offset and rotation buttons, Save, Reset, close and
// Delete; and the NPC editor's every row's arrows, the name field, the
// mode, mount, rotation and weapon toggles, Apply, Reset, close and Delete.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journey.hpp"
#include "layout_reader.hpp"

namespace {

// The text a frame holds for "key", when it holds one ("key":"...").
std::optional<std::string> text_field(const std::string& frame, std::string_view key) {
    const std::string tag = "\"" + std::string(key) + "\":\"";
    const auto at = frame.find(tag);
    if (at == std::string::npos) return std::nullopt;
    const auto from = at + tag.size(), to = frame.find('"', from);
    if (to == std::string::npos) return std::nullopt;
    return frame.substr(from, to - from);
}

// The number a frame holds for "key" ("key":1.5).
std::optional<double> number_field(const std::string& frame, std::string_view key) {
    const std::string tag = "\"" + std::string(key) + "\":";
    const auto at = frame.find(tag);
    if (at == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const std::string rest = frame.substr(at + tag.size(), 32);
    const double v = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str()) return std::nullopt;
    return v;
}

std::vector<std::string> frames_of(journey::Run& run, std::string_view type) {
    std::vector<std::string> out;
    const std::string tag = "\"type\":\"" + std::string(type) + "\"";
    for (const auto& f : run.server().world_frames())
        if (f.find(tag) != std::string::npos) out.push_back(f);
    return out;
}

std::vector<screens_fixture::LayoutNode> layout(const journey::Run& run, const char* name) {
    auto nodes = screens_fixture::read_layout(run.shots / (std::string(name) + ".layout"));
    EXPECT_TRUE(nodes) << name;
    return nodes.value_or(std::vector<screens_fixture::LayoutNode>{});
}

bool shows_panel(const std::vector<screens_fixture::LayoutNode>& nodes, std::string_view panel) {
    return std::ranges::any_of(nodes, [&](const auto& n) { return n.form == panel; });
}

// The mesh editor's status line: the selected mesh's name and kind.
std::string mesh_status(const std::vector<screens_fixture::LayoutNode>& nodes) {
    for (const auto& n : nodes)
        if (n.form == "GM MESH EDITOR" && n.text_run() && n.text.find(" [") != std::string::npos)
            return n.text.substr(0, n.text.find('\n'));
    return {};
}

// The NPC editor's stepper rows, by the caption the script names them with
// (its words run together, without the colon): each pressed forward twice and
// back once.
const std::vector<const char*> PART_ROWS = {"Head",     "Hair",        "HairColor", "Hands",  "GlovesTex", "Feet",
                                     "BootsTex", "Pants",       "PantsTex",  "Cloak",  "Shoulder",  "ShoulderTex",
                                     "Helmet",   "HelmetTex",   "Weapon",    "Back",   "Shield"};
// What Apply sends for them.
constexpr const char* PART_FIELDS[] = {
    "playerHeadStem",    "playerHairStem",        "playerHairTexture",     "playerHandStem",   "playerHandTexture",
    "playerFootStem",    "playerFootTexture",     "playerPantsStem",       "playerPantsTexture", "playerCloakStem",
    "playerShoulderStem", "playerShoulderTexture", "playerHelmetStem",     "playerHelmetTexture", "playerWeaponStem",
    "playerBackStem",    "playerShieldStem"};

std::string presses(const std::vector<const char*>& rows, const char* arrow, int times) {
    std::string out;
    for (const char* row : rows)
        for (int i = 0; i < times; ++i) out += std::string("quick_click PANEL ") + row + "/" + arrow + "\n";
    return out;
}

}  // namespace

TEST(GmControlsJourney, EveryTeleportDestinationAndEveryMeshEditorButton) {
    const std::string axes = presses({"OffsetX", "OffsetY", "OffsetZ", "RotateX", "RotateY", "RotateZ"}, "+", 1);
    const std::string back = presses({"OffsetX", "OffsetY", "OffsetZ", "RotateX", "RotateY", "RotateZ"}, "-", 2);
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_text Game master: the teleport panel is open.
wait_control PANEL Teleport
quick_click PANEL SampleValley(10100)
wait_caption FORMRADAR.DFM LabelMapName Sample Valley
wait_control PANEL Teleport
quick_click PANEL SampleHills(10500)
wait_caption FORMRADAR.DFM LabelMapName Sample Hills
wait_control PANEL Teleport
quick_click PANEL SampleWorld(10300)
wait_caption FORMRADAR.DFM LabelMapName Sample World
wait_control PANEL Teleport
quick_click PANEL X
wait_frames 10
dump_layout teleport-closed
walk_to S 128 133.5 0.5
wait_frames 10
double_click_world static:2:1:M_SAMPLE01 right
wait_control PANEL Mesh
wait_frames 3
dump_layout mesh-picked
quick_click PANEL Target/+
wait_frames 3
dump_layout mesh-next
quick_click PANEL Target/-
wait_frames 3
dump_layout mesh-back
)" + axes + R"(wait_text Offset +0.10, +0.10, +0.10 | Rot +5, +5, +5
quick_click PANEL Save
wait_frames 5
)" + back + R"(wait_text Offset -0.10, -0.10, -0.10 | Rot -5, -5, -5
quick_click PANEL Save
wait_frames 5
quick_click PANEL Reset
wait_text Offset +0.00, +0.00, +0.00 | Rot +0, +0, +0
quick_click PANEL x
wait_frames 5
dump_layout mesh-closed
double_click_world static:2:1:M_SAMPLE01 right
wait_control PANEL Mesh
quick_click PANEL Delete
wait_text Press Delete again to confirm.
quick_click PANEL Delete
wait_frames 10
dump_layout mesh-deleted
)";
    journey::Run run("gm-controls-mesh", script, journey::Options{.accounts = journey::add_game_master});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    // Each destination once, in the order pressed; the close button put the panel away.
    const auto teleports = frames_of(run, "gameMasterTeleport");
    ASSERT_EQ(teleports.size(), 3u);
    EXPECT_EQ(number_field(teleports[0], "sceneId"), 10100.0);
    EXPECT_EQ(number_field(teleports[1], "sceneId"), 10500.0);
    EXPECT_EQ(number_field(teleports[2], "sceneId"), 10300.0);
    EXPECT_FALSE(shows_panel(layout(run, "teleport-closed"), "GM TELEPORT"));

    // Target + chose another mesh and Target - the picked one again.
    const auto picked = mesh_status(layout(run, "mesh-picked"));
    ASSERT_FALSE(picked.empty());
    EXPECT_NE(mesh_status(layout(run, "mesh-next")), picked);
    EXPECT_EQ(mesh_status(layout(run, "mesh-back")), picked);

    // Save sent the offsets and turns the buttons made, each axis on its own.
    const auto saves = frames_of(run, "sceneMeshOverrideUpdate");
    ASSERT_EQ(saves.size(), 2u);
    for (const auto& [save, offset, turn] : {std::tuple{&saves[0], 0.1, 5.0}, std::tuple{&saves[1], -0.1, -5.0}}) {
        for (const char* axis : {"offsetX", "offsetY", "offsetZ"})
            EXPECT_NEAR(number_field(*save, axis).value_or(99.0), offset, 1e-4) << axis << " " << *save;
        for (const char* axis : {"rotationXDegrees", "rotationYDegrees", "rotationZDegrees"})
            EXPECT_NEAR(number_field(*save, axis).value_or(99.0), turn, 1e-4) << axis << " " << *save;
        EXPECT_EQ(text_field(*save, "meshId"), text_field(saves[0], "meshId"));
    }
    EXPECT_FALSE(shows_panel(layout(run, "mesh-closed"), "GM MESH EDITOR")) << "its close button";
    EXPECT_EQ(run.sent("sceneMeshOverrideDelete"), 1u) << "the second press on Delete";
    EXPECT_FALSE(shows_panel(layout(run, "mesh-deleted"), "GM MESH EDITOR"));
}

// In a window tall enough for every row of the NPC editor. Apply A after
// every row went forward twice, with the mount, the rotation, the weapon
// and a letter more in the name; B after every row went back once, in the
// player body with its two rows forward twice and the letter taken back; C
// after those two went back once; D in the archetype again.
TEST(GmControlsJourney, EveryRowAndButtonOfTheNpcEditor) {
    // Shield, the mount, the rotation and the weapon toggle lie below the
    // rows' view until it is scrolled down; the name, the mode and the body
    // above it once it is.
    const std::vector<const char*> upper(PART_ROWS.begin(), PART_ROWS.end() - 1);
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_text Game master: the teleport panel is open.
wait_control PANEL Teleport
quick_click PANEL X
wait_frames 30
walk_to S 128 121.5 1
)" + journey::TARGET_THE_REGISTRAR + R"(click_world Guild Registrar right
wait_control PANEL NPC
wait_frames 10
)" + presses({"NPCID"}, ">", 2) + presses(upper, ">", 2) + R"(quick_click PANEL Name/GuildRegistrar
wait_control PANEL GuildRegistrar|
fast_type s
keys Enter
wheel PANEL Hands: -20
wait_frames 5
)" + presses({"Shield"}, ">", 2) + R"(quick_click PANEL none
wait_control PANEL mounted
)" + presses({"Mount"}, ">", 2) + R"(quick_click PANEL Rotation/90°
wait_control PANEL 180°
quick_click PANEL hidden
wait_control PANEL visible
wait_frames 3
dump_layout npc-forward
quick_click PANEL Apply
wait_text The server saved the changes to Guild Registrars.
)" + presses(PART_ROWS, "<", 1) + presses({"Mount"}, "<", 1) + R"(wheel PANEL Shield: 20
wait_frames 5
)" + presses({"NPCID"}, "<", 1) + R"(quick_click PANEL Name/GuildRegistrars
keys Backspace
keys Enter
quick_click PANEL npc_archetype
wait_control PANEL player_body
)" + presses({"Body", "BodyTex"}, ">", 2) + R"(quick_click PANEL Apply
wait_text The server saved the changes to Guild Registrar.
)" + presses({"Body", "BodyTex"}, "<", 1) + R"(quick_click PANEL Name/GuildRegistrar
fast_type t
keys Enter
quick_click PANEL Apply
wait_text The server saved the changes to Guild Registrart.
quick_click PANEL player_body
wait_control PANEL npc_archetype
quick_click PANEL Apply
wait_frames 30
quick_click PANEL Reset
wait_frames 5
dump_layout npc-reset
click_world Guild Registrart right
wait_control PANEL NPC
quick_click PANEL X
wait_frames 5
dump_layout npc-closed
click_world Guild Registrart right
wait_control PANEL NPC
quick_click PANEL Delete
wait_control PANEL Confirm
quick_click PANEL Confirm
wait_frames 30
)";
    journey::Options options{.accounts = journey::add_game_master};
    options.server.guild_registrar = true;
    options.screen = std::pair{1600, 1000};
    journey::Run run("gm-controls-npc", script, options);
    if (!run.no_screen.empty()) GTEST_SKIP() << run.no_screen;
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    const auto updates = frames_of(run, "npcPlacementUpdate");
    ASSERT_EQ(updates.size(), 4u);
    const auto& a = updates[0];
    const auto& b = updates[1];
    const auto& c = updates[2];
    const auto& d = updates[3];
    EXPECT_EQ(text_field(a, "bodyMode"), "npc_archetype");
    EXPECT_EQ(text_field(b, "bodyMode"), "player_body") << "the Mode toggle";
    EXPECT_EQ(text_field(c, "bodyMode"), "player_body");
    EXPECT_EQ(text_field(d, "bodyMode"), "npc_archetype");
    EXPECT_EQ(text_field(a, "displayName"), "Guild Registrars") << "a letter typed into the name";
    EXPECT_EQ(text_field(b, "displayName"), "Guild Registrar") << "and taken back";
    EXPECT_EQ(text_field(c, "displayName"), "Guild Registrart");
    EXPECT_NEAR(number_field(a, "yawDegrees").value_or(0.0), 180.0, 1e-3) << "the rotation a quarter on";
    EXPECT_NE(a.find("\"showWeapon\":true"), std::string::npos) << "the weapon toggle";
    // Every part row moved with its arrows: forward twice to A, back once to B.
    ASSERT_EQ(PART_ROWS.size(), std::size(PART_FIELDS));
    for (std::size_t i = 0; i < std::size(PART_FIELDS); ++i) {
        SCOPED_TRACE(PART_ROWS[i]);
        const auto forward = text_field(a, PART_FIELDS[i]), backward = text_field(b, PART_FIELDS[i]);
        ASSERT_TRUE(forward && backward) << a << "\n" << b;
        EXPECT_NE(*forward, *backward);
    }
    // The mount's toggle and arrows; the NPC ID's and the body's arrows.
    const auto mount_a = text_field(a, "mountBodyStem"), mount_b = text_field(b, "mountBodyStem");
    ASSERT_TRUE(mount_a && mount_b);
    EXPECT_FALSE(mount_a->empty());
    EXPECT_NE(*mount_a, *mount_b);
    const auto npc_a = text_field(a, "npcBodyStem"), npc_d = text_field(d, "npcBodyStem");
    ASSERT_TRUE(npc_a && npc_d);
    EXPECT_NE(*npc_a, "NPC_01000020") << "forward twice from the registrar's own";
    EXPECT_NE(*npc_d, *npc_a) << "and back once";
    EXPECT_NE(*npc_d, "NPC_01000020");
    for (const char* field : {"playerBodyStem", "playerBodyTexture"}) {
        const auto forward = text_field(b, field), backward = text_field(c, field);
        ASSERT_TRUE(forward && backward) << field;
        EXPECT_NE(*forward, *backward) << field;
    }

    // The toggles say what the draft holds, on the panel.
    const auto forward = layout(run, "npc-forward");
    for (const char* word : {"mounted", "visible", "180°"})
        EXPECT_TRUE(std::ranges::any_of(forward, [&](const auto& n) { return n.form == "GM NPC EDITOR" && n.text == word; }))
            << word;
    EXPECT_FALSE(shows_panel(layout(run, "npc-reset"), "GM NPC EDITOR")) << "Reset puts the draft and the panel away";
    EXPECT_FALSE(shows_panel(layout(run, "npc-closed"), "GM NPC EDITOR")) << "its close button";
    EXPECT_EQ(run.sent("npcPlacementDelete", {"npc-guild-registrar"}), 1u) << "Delete, then Confirm Delete";
}
