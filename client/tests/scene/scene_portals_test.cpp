// The portal tables, the portal list a scene gets from them, the trigger
// zones and the transition's course from a trigger or a server's order to
// the scene hand-over, on plain data and a fake clock.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "scene/scene_portals.hpp"

using namespace yeln_client;
using namespace yeln_client::scene_portals;

namespace {

// The digits in the file name are what a table line's first column must equal for the line to
// belong to this scene.
constexpr const char* SCENE = "MAP\\10300.SCE";
// The Part's example line, as the table's third line.
constexpr const char* TABLE =
    "# scene portals\n"
    "\n"
    "10300, 120.5, 88, 10400, 40, 60, 90, TELEPORT, 126, 110, 80, 130, 96\n";

// The slanted ground makes a portal's height depend on its x, so a lookup at the wrong place
// shows: x 120.5 must give 1.205.
PortalScene scene(std::string path = SCENE) {
    return PortalScene{.scene_path = std::move(path),
                       .extent = {1.0f, 0.0f, 256.0f, 256.0f},
                       .ground_height = [](float x, float) { return x / 100.0f; },
                       .display_name = [](std::uint32_t id) { return "Scene " + std::to_string(id); }};
}

// The closure owns its set, so the result can outlive the argument. Matching is exact, which also
// pins the upper case and backslashes of the paths the search asks for.
CatalogReads holding(std::set<std::string> files) {
    return [files = std::move(files)](std::string_view path) { return files.contains(std::string(path)); };
}

// By default no model file exists and the effect table is empty, so mesh_path stays unset unless a
// test passes its own.
std::vector<ScenePortal> build(std::string_view table, const CatalogReads& reads = holding({}),
                               const std::map<std::uint32_t, std::string>& effects = {}) {
    return build_scene_portals(table, scene(), effects, reads);
}

}  // namespace

TEST(PortalTables, ThePartsLineBuildsItsPortal) {
    const auto portals = build(TABLE);
    ASSERT_EQ(portals.size(), 1u);
    const ScenePortal& p = portals[0];
    // The 2 is the zero-based line index, with the comment and the blank line counted. The
    // coordinates are the source x and z in their shortest form, 88 and not 88.0.
    EXPECT_EQ(p.id, "portal:MAP\\10300.SCE:2:120.5:88:10400");
    EXPECT_EQ(p.display_name, "Scene 10400");
    EXPECT_EQ(p.effect_index, 126u);
    EXPECT_EQ(p.model_token, "TELEPORT");
    EXPECT_EQ(p.source_position, glm::vec3(120.5f, 1.205f, 88.0f)) << "y is the ground there";
    EXPECT_EQ(p.target_scene_id, 10400u);
    EXPECT_EQ(p.target_position, glm::vec2(40.0f, 60.0f));
    EXPECT_EQ(p.target_yaw_degrees, 90.0f);
    EXPECT_EQ(p.trigger_min, glm::vec2(110.0f, 80.0f));
    EXPECT_EQ(p.trigger_max, glm::vec2(130.0f, 96.0f));
    EXPECT_EQ(p.visual_rotation_y, 0.0f) << "dx 20 > dz 16";
    EXPECT_FALSE(p.mesh_path);
}

TEST(PortalTables, LinesThatAreSkippedAndTheOnesThatAreNot) {
    // A line needs at least thirteen columns, and further ones are ignored. Integer columns take a
    // plus sign but no minus, and one bad number drops the whole line without touching the others.
    const struct {
        const char* name;
        const char* line;
        bool used;
    } cases[] = {
        {"12 columns", "10300, 1, 2, 10400, 4, 5, 6, T, 7, 8, 9, 10", false},
        {"a minus sign in an integer column", "10300, 1, 2, -10400, 4, 5, 6, T, 7, 8, 9, 10, 11", false},
        {"destination 0", "10300, 1, 2, 0, 4, 5, 6, T, 7, 8, 9, 10, 11", false},
        {"a comment after blanks", "   # 10300, 1, 2, 10400, 4, 5, 6, T, 7, 8, 9, 10, 11", false},
        {"another scene", "10100, 1, 2, 10400, 4, 5, 6, T, 7, 8, 9, 10, 11", false},
        {"a real that does not parse", "10300, 1x, 2, 10400, 4, 5, 6, T, 7, 8, 9, 10, 11", false},
        {"blanks around values and a fourteenth column", " 10300 ,1 , 2,+10400,4,5,6, T ,7,8,9,10,11, extra", true},
        {"a CR before the LF", "10300, 1, 2, 10400, 4, 5, 6, T, 7, 8, 9, 10, 11\r", true},
        {"exponents and infinity", "10300, 1e1, 2, 10400, 4, 5, 6, T, 7, 8, 9, 10, INF", true},
    };
    for (const auto& c : cases) EXPECT_EQ(build(c.line).size(), c.used ? 1u : 0u) << c.name;
    // A blank or skipped line still counts in the index of later lines.
    const auto later = build("\n10300, 1, 2, 10400, 4, 5, 6, T, 7, 8, 9, 10, 11\n\n10300, 3, 4, 10401, 4, 5, 6, T, 7, 8, 9, 10, 11\n");
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].id, "portal:MAP\\10300.SCE:1:1:2:10400");
    EXPECT_EQ(later[1].id, "portal:MAP\\10300.SCE:3:3:4:10401");
    EXPECT_EQ(later[0].model_token, "T");
}

TEST(PortalTables, OutsideTheExtentIsClampedButTheIdKeepsTheNumbers) {
    // Source, target and both trigger corners are each clamped to 0..256. The id is built from the
    // numbers as written, so it does not depend on the terrain's size.
    const auto portals = build("10300, -5, 300.25, 10400, 999, -1, 0, T, 7, -10, -10, 400, 20");
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_EQ(portals[0].id, "portal:MAP\\10300.SCE:0:-5:300.25:10400");
    EXPECT_EQ(portals[0].source_position.x, 0.0f);
    EXPECT_EQ(portals[0].source_position.z, 256.0f);
    EXPECT_EQ(portals[0].target_position, glm::vec2(256.0f, 0.0f));
    EXPECT_EQ(portals[0].trigger_min, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(portals[0].trigger_max, glm::vec2(256.0f, 20.0f));
    // A NaN corner takes the first corner's value.
    const auto nan = build("10300, 1, 2, 10400, 4, 5, 6, T, 7, 8, 9, NaN, 11");
    ASSERT_EQ(nan.size(), 1u);
    // Only the second corner's x is NaN, so it becomes 8 while its z stays 11. The zone ends up
    // with no width along x, yet the portal is kept.
    EXPECT_EQ(nan[0].trigger_min, glm::vec2(8.0f, 9.0f));
    EXPECT_EQ(nan[0].trigger_max, glm::vec2(8.0f, 11.0f));
}

TEST(PortalTables, VisualRotationFromTheCorners) {
    const struct {
        float ax, az, bx, bz, yaw, rotation;
    } cases[] = {
        {0, 0, 10, 10, 90.0f, -90.0f * 0.017453292f},  // dx = dz: the arrival yaw turned
        {0, 0, 4, 10, 90.0f, -1.5707964f},             // deeper than wide
        {10, 0, 0, 4, 90.0f, 0.0f},                    // wider than deep, corners either way round
        {0, 0, 10.0005f, 10, 45.0f, -45.0f * 0.017453292f},  // within 0.001 counts as square
    };
    // The square test comes first: 10.0005 against 10 differs by 0.0005 and so uses the yaw,
    // although it is slightly wider than deep. The result is in radians, and the yaw is negated.
    for (const auto& c : cases) {
        // The line is filled in directly, with no parsing, sorting or clamping before the call.
        // The function itself therefore has to cope with corners in either order, as in the third
        // case, where x runs from 10 down to 0.
        PortalLine line;
        line.ax = c.ax, line.az = c.az, line.bx = c.bx, line.bz = c.bz, line.target_yaw = c.yaw;
        EXPECT_FLOAT_EQ(portal_visual_rotation_y(line), c.rotation) << c.ax << "," << c.az << " " << c.bx << "," << c.bz;
    }
}

TEST(PortalTables, TheModelEffectTable) {
    const auto effects = parse_model_effect_table(
        "126 \"ZONE\"\n"
        "126\t\"GATE\" trailing words\r\n"
        "125 ZONE_TELEPORT\n"  // unquoted: skipped
        "124\n"                // only a number: skipped
        "x12 \"NOPE\"\n"
        "7 \"\"\n");
    // The second 126 line replaces the first, and only the quoted part of it is taken. A line that
    // does not start with a number is skipped without ending the parse.
    EXPECT_EQ(effects, (std::map<std::uint32_t, std::string>{{7, ""}, {126, "GATE"}}));
    EXPECT_EQ(parse_model_effect_line("  126 \"ZONE_TELEPORT_B\"  "),
              (std::optional<std::pair<std::uint32_t, std::string>>{{126, "ZONE_TELEPORT_B"}}));
}

TEST(PortalTables, AssetTokens) {
    EXPECT_EQ(normalize_asset_token("  tele.obj \t"), "TELE");
    // Upper-case suffixes are removed repeatedly, and before a single lower-case one. Here .obj
    // hides the .OBJ in front of it, which therefore stays; the other order would give A.
    EXPECT_EQ(normalize_asset_token("a.OBJ.obj"), "A.OBJ");
    EXPECT_EQ(normalize_asset_token("gate.OBJ.OBJ"), "GATE");
    EXPECT_EQ(normalize_asset_token(""), "");
}

TEST(PortalTables, TheModelSearch) {
    // The names are lower case on purpose: the search has to normalise them as it does the token,
    // or GATE.OBJ would never be found.
    const std::map<std::uint32_t, std::string> effects{{126, "gate"}, {5, "missing"}};
    const struct {
        const char* name;
        const char* token;
        std::uint32_t effect;
        std::set<std::string> files;
        std::optional<std::string> found;
    } cases[] = {
        {"the effect table's token first", "TELEPORT", 126, {"EFFECT\\EFM\\GATE.OBJ", "EFFECT\\EFM\\TELEPORT.OBJ"},
         "EFFECT\\EFM\\GATE.OBJ"},
        {"its later folders", " zone_teleport.obj ", 126, {"EFM\\GATE.OBJ"}, "EFM\\GATE.OBJ"},
        {"a table entry whose model is missing", "TELEPORT", 5, {"EFFECT\\ZONE_TELEPORT.OBJ"}, std::nullopt},
        {"126 falls back to ZONE_TELEPORT", "REGION_TELEPORT", 126, {"ZONE_TELEPORT.OBJ"}, "ZONE_TELEPORT.OBJ"},
        {"125 falls back to REGION_TELEPORT", "TELEPORT", 125, {"EFFECT\\REGION_TELEPORT.OBJ"},
         "EFFECT\\REGION_TELEPORT.OBJ"},
        {"the token itself", "TELEPORT", 5, {"EFFECT\\TELEPORT.OBJ"}, "EFFECT\\TELEPORT.OBJ"},
        {"another token skips the table", "arch", 126, {"EFFECT\\EFM\\GATE.OBJ", "ARCH.OBJ"}, "ARCH.OBJ"},
        {"an article", "arch.obj", 0, {"MESH\\ARTICLE\\ARCH.OBJ"}, "MESH\\ARTICLE\\ARCH.OBJ"},
        {"nothing", "arch", 0, {}, std::nullopt},
    };
    // For a teleport token a missing table model does not end the search: effect 5 still finds
    // TELEPORT.OBJ through the token itself. The ZONE_TELEPORT and REGION_TELEPORT fallbacks
    // belong to effects 126 and 125, so effect 5 does not pick up a ZONE_TELEPORT model that
    // exists.
    for (const auto& c : cases)
        EXPECT_EQ(find_portal_mesh_path(holding(c.files), effects, c.token, c.effect), c.found) << c.name;
}

TEST(PortalTriggers, TheGrownRectangleAndTheFirstPortal) {
    const auto portals = build(
        "10300, 0, 0, 10400, 0, 0, 0, T, 0, 10, 10, 20, 20\n"
        "10300, 0, 0, 10401, 0, 0, 0, T, 0, 15, 15, 30, 30\n");
    ASSERT_EQ(portals.size(), 2u);
    // The result points into the vector, so it is compared by address and holds only while portals
    // is left unchanged.
    EXPECT_EQ(portal_at(portals, 9.5f, 15.0f), &portals[0]) << "0.5 beyond the edge is inside";
    // This point lies in the second zone as well, which starts at 14.5 once grown, so it checks
    // both the far edge and the order.
    EXPECT_EQ(portal_at(portals, 20.5f, 20.5f), &portals[0]);
    EXPECT_EQ(portal_at(portals, 9.49f, 15.0f), nullptr) << "0.51 beyond is outside";
    EXPECT_EQ(portal_at(portals, 17.0f, 17.0f), &portals[0]) << "overlapping: the earlier line fires";
    EXPECT_EQ(portal_at(portals, 25.0f, 25.0f), &portals[1]);
}

namespace {

// One portal with its zone at x 124 to 132 and z 98 to 102. The armed flag and the transition live
// in portals and carry over from call to call, so the order of the steps in a test matters.
struct Machine {
    ScenePortals portals;
    Machine() { portals.portals = build("10300, 128, 100, 10500, 128, 120, 30, T, 0, 124, 98, 132, 102"); }
    // An empty result means nothing fired. The height of 2 differs from the arrival height of 10,
    // so mixing up the two positions would show.
    std::optional<PortalTrigger> at(float x, float z, bool in_game, double now, std::string id = "t-1") {
        return check_portals(portals, SCENE, {x, 2.0f, z}, in_game, now, std::move(id));
    }
    // What the loading screen does each frame it shows the transition.
    void show_frames(int n) {
        // Stops at zero and does nothing without a transition, so asking for more frames than are
        // left is harmless.
        for (int i = 0; i < n && portals.transition && portals.transition->grace_frames > 0; ++i)
            portals.transition->grace_frames -= 1;
    }
};

// Position and yaw repeat the portal line's own destination. Passing another path changes only the
// path; the scene id stays 10500.
yeln_protocol::session::SceneTransitionAcceptedEvent accepted(std::string id, std::string path = "MAP\\10500.SCE") {
    yeln_protocol::session::SceneTransitionAcceptedEvent a;
    a.transition_id = std::move(id);
    a.scene_path = std::move(path);
    a.scene_id = 10500;
    a.position = {128.0f, 10.0f, 120.0f};
    a.yaw_degrees = 30.0f;
    return a;
}

// Thirty days of running: a 32-bit float second has lost its tenths by then.
constexpr double LATE = 30.0 * 86400.0;

}  // namespace

TEST(PortalTransition, WithASessionItAsksTheServerAndLoadsOnceAccepted) {
    Machine m;
    EXPECT_FALSE(m.at(128.0f, 110.0f, true, LATE)) << "outside every zone";
    const auto fired = m.at(128.0f, 101.0f, true, LATE, "t-1");
    ASSERT_TRUE(fired && fired->request);
    const auto& r = *fired->request;
    EXPECT_EQ(r.scene_path, "MAP\\10500.SCE");
    EXPECT_EQ(r.scene_id, 10500u);
    EXPECT_EQ(r.position, (yeln_types::WorldPosition{128.0f, 10.0f, 120.0f})) << "the arrival height is always 10";
    // The request carries where the player stood when the portal fired, z 101, and not the
    // portal's own source at z 100.
    EXPECT_EQ(r.source_position, (yeln_types::WorldPosition{128.0f, 2.0f, 101.0f}));
    EXPECT_EQ(r.source_scene_id, 10300u);
    EXPECT_EQ(r.source_scene_path, SCENE);
    EXPECT_EQ(r.yaw_degrees, 30.0f);
    EXPECT_EQ(r.transition_id, "t-1");
    // Firing disarms the portals; otherwise every later check inside the zone would start another
    // transition.
    EXPECT_FALSE(m.portals.armed);
    ASSERT_TRUE(m.portals.transition);
    EXPECT_FALSE(m.portals.transition->scene_to_load) << "asked, not ready";
    EXPECT_EQ(m.portals.transition->started_at, LATE);

    // Standing on: nothing more fires. The hand-over after the grace frames
    // and 1.2 s marks the load requested but has nothing to give yet.
    EXPECT_FALSE(m.at(128.0f, 101.0f, true, LATE + 0.1));
    m.show_frames(5);
    EXPECT_FALSE(portal_scene_hand_over(m.portals, LATE + 1.1, true)) << "not before 1.2 s";
    const auto early = portal_scene_hand_over(m.portals, LATE + 1.2, true);
    // The outer optional says that the hand-over's time has come, the inner one whether there is a
    // scene to give. Here the server has not answered, so only the first is set.
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->scene);
    EXPECT_TRUE(m.portals.transition->load_requested);

    // A stale answer changes nothing; the right one readies it again.
    const auto before = m.portals;
    m.portals.accept_server_transition(accepted("t-0"), LATE + 2.0);
    EXPECT_EQ(m.portals, before);
    m.portals.accept_server_transition(accepted("t-1"), LATE + 2.0);
    // A reference into the live transition: it shows later changes too, and it needs the hand-over
    // below to leave the transition in place, since spawn_override is read after it.
    const auto& t = *m.portals.transition;
    EXPECT_EQ(t.scene_to_load, "MAP\\10500.SCE");
    EXPECT_EQ(t.spawn_override, (scene_state::GameplaySpawnOverride{"MAP\\10500.SCE", 10500, {128.0f, 10.0f, 120.0f}, 30.0f}));
    EXPECT_EQ(t.grace_frames, TRANSITION_GRACE_FRAMES);
    // The early hand-over had already set this flag. Unless the answer clears it, the scene that
    // has now arrived would never be handed on.
    EXPECT_FALSE(t.load_requested);
    EXPECT_EQ(t.started_at, LATE) << "the 1.2 s still count from the trigger";
    // The 1.2 s are long over at this point, so only the refilled grace frames can hold the scene
    // back.
    EXPECT_FALSE(portal_scene_hand_over(m.portals, LATE + 2.0, true)) << "the grace frames first";
    m.show_frames(5);
    // Being refused must not mark the load requested, or the call after this one would come away
    // with nothing.
    EXPECT_FALSE(portal_scene_hand_over(m.portals, LATE + 2.1, false)) << "another scene request waits";
    const auto hand = portal_scene_hand_over(m.portals, LATE + 2.1, true);
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->scene, "MAP\\10500.SCE");
    EXPECT_EQ(hand->spawn, t.spawn_override);
    EXPECT_FALSE(portal_scene_hand_over(m.portals, LATE + 2.2, true)) << "handed on once";
}

TEST(PortalTransition, WithoutASessionItIsReadyAtOnce) {
    Machine m;
    const auto fired = m.at(128.0f, 99.0f, false, LATE);
    ASSERT_TRUE(fired);
    // With no server to ask, the target scene comes straight from the portal line and no request
    // is returned for sending.
    EXPECT_FALSE(fired->request);
    EXPECT_EQ(m.portals.transition->scene_to_load, "MAP\\10500.SCE");
    m.show_frames(4);
    EXPECT_FALSE(portal_scene_hand_over(m.portals, LATE + 5.0, true)) << "one grace frame left";
    m.show_frames(1);
    // The clock steps back from 5.0 to 1.19 here. That works because each call compares its own
    // time with started_at and keeps nothing from the call before.
    EXPECT_FALSE(portal_scene_hand_over(m.portals, LATE + 1.19, true));
    const auto hand = portal_scene_hand_over(m.portals, LATE + 1.2, true);
    ASSERT_TRUE(hand && hand->scene && hand->spawn);
    EXPECT_EQ(hand->spawn->position, glm::vec3(128.0f, 10.0f, 120.0f));
}

TEST(PortalTransition, ARefusalDisarmsUntilThePlayerStepsOut) {
    Machine m;
    ASSERT_TRUE(m.at(128.0f, 100.0f, true, 10.0, "t-1"));
    // Answers are matched by transition id, so a late refusal of another attempt cannot cancel the
    // one in progress.
    m.portals.reject_server_transition("other", "no");
    EXPECT_TRUE(m.portals.transition) << "another id only";
    m.portals.reject_server_transition("t-1", "closed");
    EXPECT_FALSE(m.portals.transition);
    // Staying disarmed is what stops a refused player, who still stands in the zone, from asking
    // again on the next check.
    EXPECT_FALSE(m.portals.armed);
    EXPECT_FALSE(m.at(128.0f, 100.0f, true, 11.0)) << "still inside: nothing";
    // The zone ends at z 102 and is grown to 102.5, so 103 is outside. This check fires nothing
    // but arms the portals again for the next one.
    EXPECT_FALSE(m.at(128.0f, 103.0f, true, 12.0));
    EXPECT_TRUE(m.portals.armed) << "re-armed outside";
    EXPECT_TRUE(m.at(128.0f, 100.0f, true, 13.0, "t-2"));
    EXPECT_EQ(m.portals.transition->transition_id, "t-2");
}

TEST(PortalTransition, TheServersOwnOrderAndTheGameMastersTeleport) {
    // No portal is loaded at all: transitions ordered from elsewhere must work without a portal
    // list.
    ScenePortals p;
    p.accept_server_transition(accepted("server-ordered"), LATE);
    ASSERT_TRUE(p.transition) << "an acceptance with none in progress starts one";
    EXPECT_EQ(p.transition->transition_id, "server-ordered");
    EXPECT_EQ(p.transition->scene_to_load, "MAP\\10500.SCE");
    EXPECT_EQ(p.transition->started_at, LATE);
    // The player walked into no zone, so starting a transition this way leaves the flag alone,
    // unlike a trigger.
    EXPECT_TRUE(p.armed);

    // This replaces the transition still held from the server's order, and only an answer carrying
    // the new id can ready it.
    p.begin_game_master_transition("MAP\\10100.SCE", "gm-1", LATE + 5.0);
    EXPECT_FALSE(p.armed);
    EXPECT_EQ(p.transition->transition_id, "gm-1");
    EXPECT_FALSE(p.transition->scene_to_load) << "waits for the server's answer";
    p.accept_server_transition(accepted("gm-1", "MAP\\10100.SCE"), LATE + 6.0);
    EXPECT_EQ(p.transition->scene_to_load, "MAP\\10100.SCE");

    // Dropping (the cover gave up, the session closed) leaves the portals armed.
    p.armed = true;
    p.drop_transition();
    EXPECT_FALSE(p.transition);
    EXPECT_TRUE(p.armed);
}

TEST(PortalTransition, IdsAreFreshVersionFourUuids) {
    const std::string a = new_transition_id(), b = new_transition_id();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 36u);
    // With groups of 8, 4, 4, 4 and 12 digits, character 14 opens the third group, which is where
    // a UUID keeps its version.
    EXPECT_EQ(a[14], '4');
    EXPECT_EQ(a[8], '-');
    for (char c : a) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << a;
}
