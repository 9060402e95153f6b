/*
 * Checks how a chosen character gets into the game world: where it stands, when its body may be
 * built, what the camera shows and what is tidied up on the way out. The first tests call the
 * plain functions for paths, places and the camera directly. The others run the entry plugin in a
 * small app whose body builder is replaced by one that logs placements or fails on demand. They
 * enter the in-game state, put a terrain in place and run frames; the body appears once the loaded
 * scene matches the record or a waiting override and no leave or portal transition is running.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "world_events/equipment_visuals.hpp"
#include "world_events/intake.hpp"
#include "session/gameplay_enter.hpp"

using namespace yeln_client;
using namespace yeln_client::gameplay_enter;
using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
// World entry compares scenes by the one shared rule.
using net::server_event_apply::normalize_scene_path;
using scene_state::scene_paths_match;

// Normalising turns backslashes into slashes and raises ASCII letters, and does no more. "./",
// doubled slashes and the two UTF-8 bytes of an accented letter stay as they are, and a trailing
// blank still makes two paths differ.
TEST(GameplayEnter, ScenePathsMatchAcrossSlashesAndLetterCase) {
    EXPECT_EQ(normalize_scene_path("map\\10300.sce"), "MAP/10300.SCE");
    EXPECT_EQ(normalize_scene_path("./map//\xc3\xa9.sce"), "./MAP//\xc3\xa9.SCE");
    const struct {
        const char *a, *b;
        bool match;
    } cases[] = {{"MAP\\10300.SCE", "map/10300.sce", true},
                 {"MAP\\10300.SCE", "MAP\\10300.SCE ", false},
                 {"MAP\\10300.SCE", "MAP\\10301.SCE", false}};
    for (const auto& c : cases) EXPECT_EQ(scene_paths_match(c.a, c.b), c.match) << c.a << " | " << c.b;
}

TEST(GameplayEnter, SpawnPlaceAndHeight) {
    yeln_protocol::character::CharacterDto home;
    home.scene_id = 10300;
    // This exact place and yaw in scene 10300 is replaced by a fixed one, (176, 10, 123) with yaw
    // 0. One degree more, as below, and the record is used unchanged.
    home.spawn = {10.0f, 5.0f, 15.0f, 90.0f};
    EXPECT_EQ(spawn_place(home, std::nullopt), (SpawnPlace{10300, {176.0f, 10.0f, 123.0f}, 0.0f}));
    home.spawn.yaw_degrees = 91.0f;  // only the exact old default moves
    EXPECT_EQ(spawn_place(home, std::nullopt), (SpawnPlace{10300, {10.0f, 5.0f, 15.0f}, 91.0f}));
    // An override replaces scene, position and yaw together, so a portal's target is never mixed
    // with values from the record.
    const scene_state::GameplaySpawnOverride portal{"MAP\\10301.SCE", 10301, {1.0f, 2.0f, 3.0f}, 45.0f};
    EXPECT_EQ(spawn_place(home, portal), (SpawnPlace{10301, {1.0f, 2.0f, 3.0f}, 45.0f}));

    EXPECT_FLOAT_EQ(raise_to_ground(3.0f, 7.0f), 7.0f);
    EXPECT_FLOAT_EQ(raise_to_ground(9.0f, 7.0f), 9.0f);
    // Comparisons with NaN are false, so a plain maximum could return it depending on the order of
    // its arguments; an unusable height must become the ground's.
    EXPECT_FLOAT_EQ(raise_to_ground(std::nanf(""), 7.0f), 7.0f);
}

TEST(GameplayEnter, TheFollowCameraLooksAtTheShoulders) {
    // Facing yaw 0 the camera stands behind on +z, raised by the pitch.
    const float pitch = 0.5f, distance = 10.0f;
    const auto camera = follow_camera_transform({1.0f, 2.0f, 3.0f}, 0.0f, pitch, distance);
    // The point looked at lies 1.5 above the feet: 2.0 + 1.5 = 3.5. From there the camera is 10
    // away along the pitch, about 4.79 up and 8.78 back, which puts it near (1, 8.29, 11.78).
    const glm::vec3 focus(1.0f, 3.5f, 3.0f);
    const glm::vec3 expected = focus + distance * glm::vec3(0.0f, std::sin(pitch), std::cos(pitch));
    EXPECT_NEAR(glm::distance(camera.translation, expected), 0.0f, 1e-4f);
    // A camera looks along its own -z axis, so turning that axis by the rotation gives the view
    // direction, which must point from the camera back to the focus.
    const glm::vec3 forward = camera.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(glm::distance(forward, glm::normalize(focus - expected)), 0.0f, 1e-4f);
}

namespace {

struct SpawnLog {
    std::vector<character_preview::PreviewPlacement> placements;
    bool fail = false;
};

// The path is written in lower case with a slash while the tests load it in capitals with a
// backslash, so each spawn from this record also relies on the shared path rule. Height 50 is
// above the test ground at 20.
yeln_protocol::character::CharacterDto ann() {
    yeln_protocol::character::CharacterDto c;
    c.id = "00000000-0000-4000-8000-00000000000a";
    c.name = "Ann";
    c.scene_path = "map/10301.sce";
    c.scene_id = 10301;
    c.spawn = {4.0f, 50.0f, 6.0f, 180.0f};
    return c;
}

struct EnterApp {
    engine::App app;
    // Shared, because the builder's lambda keeps its own copy of the pointer; the test and the
    // lambda then see the same log and the same fail switch.
    std::shared_ptr<SpawnLog> log = std::make_shared<SpawnLog>();
    engine::Entity camera;
    EnterApp() {
        app.insert_resource(engine::Time<>{});
        app.init_resource<CameraMode>();
        app.init_resource<DfmCurrentScreen>();
        app.init_resource<lifecycle::DfmFormRegistry>();
        app.init_resource<scene_state::PendingSceneLoad>();
        app.init_resource<scene_state::PendingGameplaySpawnOverride>();
        app.init_resource<gameplay_leave::GameplayLeaveTransition>();
        app.init_resource<loading_screen::GameplayEntryLoading>();
        app.init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
        app.insert_resource(net::character_flow::CharacterSelectUiState{.characters = {ann()}, .selected = 0});
        app.init_resource<yeln_net_client::SelectedCharacterSession>();
        // Takes the place of the real body builder, so no model files are needed. Returning no
        // entity is how a failed build is reported to the plugin.
        app.insert_resource(LocalPlayerSpawnSeam{[log = log](engine::Commands& commands,
                                                               const character_appearance::CharacterAppearanceRecipe&,
                                                               const character_preview::PreviewPlacement& placement)
                                                     -> std::optional<engine::Entity> {
            if (log->fail) return std::nullopt;
            log->placements.push_back(placement);
            // The body carries the preview marker, which lets the first spawn test check that
            // entry takes it off again.
            return commands.spawn(character_preview::CharacterPreview{}).id();
        }});
        app.init_state<ClientState>();
        app.add_plugins(plugin);
        camera = app.world().spawn(engine::Transform{}, MainCamera{});
        frame();  // the first frame enters the start state; requests count from the next
    }
    engine::World& world() { return app.world(); }
    // A failed assertion returns from this helper only, not from the test that called it, so the
    // test's later expectations still run.
    void frame() { ASSERT_TRUE(app.update()); }
    // Setting the next state only requests the change; the frame run here is what applies it.
    void go(ClientState s) {
        world().get_resource_mut<engine::NextState<ClientState>>()->set(s);
        frame();
    }
    // Inserting the resource again replaces the terrain before it, which is how the tests move
    // from one loaded scene to another.
    void terrain(std::string path) {
        scene_loader::SceneTerrain t;
        t.scene_path = std::move(path);
        t.terrain.height_offset = 20.0f;  // no height grid: the ground is the offset
        world().insert_resource(std::move(t));
    }
    std::size_t players() { return engine::query<engine::Entity, engine::With<PlayerCharacter>>(world()).count(); }
    // Returns a reference into the resource, so a test can both place an override and see
    // afterwards whether the plugin used it up.
    std::optional<scene_state::GameplaySpawnOverride>& override_spawn() {
        return world().get_resource_mut<scene_state::PendingGameplaySpawnOverride>()->spawn;
    }
};

}  // namespace

TEST(GameplayEnter, TheLocalPlayerSpawnsOnlyOnItsScene) {
    EnterApp t;
    // A visible, registered form of the screen before, so that entry has something to hide.
    const auto hero_select = t.world().spawn(engine::Node{}, lifecycle::DfmFormRoot{"FORMHEROSELECT.DFM", "", false});
    t.world().get_resource_mut<lifecycle::DfmFormRegistry>()->instances["FORMHEROSELECT.DFM"] = hero_select;
    const auto old_preview = t.world().spawn(character_preview::PreGameCharacterPreview{});
    t.go(ClientState::InGame);
    EXPECT_EQ(t.world().get_resource<DfmCurrentScreen>()->screen, DfmScreenState::Gameplay);
    EXPECT_EQ(t.world().get_resource<CameraMode>()->value, 1);
    EXPECT_EQ(t.world().get<engine::Node>(hero_select)->display, engine::Display::None);
    EXPECT_TRUE(t.world().get_resource<GameplaySessionState>()->active);

    // The login scene, then another scene: no player.
    t.terrain("MAP\\100.SCE");
    t.frame();
    t.terrain("MAP\\10300.SCE");
    // The loaded scene is 10300, the override wants 10999 and the record wants 10301. With no
    // match on either side the body must wait and not be put into the wrong scene.
    t.override_spawn() = scene_state::GameplaySpawnOverride{"MAP\\10999.SCE", 10999, {}, 0.0f};
    t.frame();
    EXPECT_EQ(t.players(), 0u);
    // The record's scene written otherwise: spawned at the record's place, the other scene's override kept.
    t.terrain("MAP\\10301.SCE");
    t.frame();
    t.frame();
    ASSERT_EQ(t.players(), 1u);
    EXPECT_TRUE(t.override_spawn());
    ASSERT_EQ(t.log->placements.size(), 1u);
    EXPECT_EQ(t.log->placements[0].position, glm::vec3(4.0f, 50.0f, 6.0f)) << "above the ground keeps its height";
    EXPECT_FLOAT_EQ(t.log->placements[0].scale, 0.23f);
    EXPECT_FALSE(t.world().is_alive(old_preview));
    for (auto [e, name] : engine::query<engine::Entity, const engine::Name&, engine::With<PlayerCharacter>>(t.world())) {
        EXPECT_EQ(name.name, "LocalPlayer_Ann");
        // The marker the equipment sync looks for, so the new body gets dressed.
        EXPECT_TRUE(t.world().get<net::server_event_apply::NeedsEquipmentAppearanceSync>(e));
        EXPECT_FALSE(t.world().get<character_preview::CharacterPreview>(e));
    }
    const float yaw = t.world().get_resource<third_person_camera::ThirdPersonCameraState>()->yaw;
    // The record's 180 degrees are one pi, and the camera's yaw is half a turn further on, which
    // gives two pi. The sum is kept as it is and not folded back to 0.
    EXPECT_NEAR(yaw, 3.1415927f + 3.1415927f, 1e-4f);
    EXPECT_NE(t.world().get<engine::Transform>(t.camera)->translation, glm::vec3(0.0f));
}

TEST(GameplayEnter, AnOverrideForTheLoadedSceneIsConsumedEvenWhenTheBuildFails) {
    EnterApp t;
    t.go(ClientState::InGame);
    t.terrain("MAP\\10302.SCE");
    // Written differently from the loaded path on purpose: an override is matched by the same rule
    // as the record.
    t.override_spawn() = scene_state::GameplaySpawnOverride{"map/10302.sce", 10302, {1.0f, 2.0f, 3.0f}, 0.0f};
    t.log->fail = true;
    t.frame();
    EXPECT_EQ(t.players(), 0u);
    EXPECT_FALSE(t.override_spawn()) << "consumed, so the retry uses the record";
    // The retry uses the record, whose scene is not this one: it waits.
    t.log->fail = false;
    t.frame();
    EXPECT_EQ(t.players(), 0u);
    t.override_spawn() = scene_state::GameplaySpawnOverride{"MAP\\10302.SCE", 10302, {1.0f, 2.0f, 3.0f}, 0.0f};
    t.frame();
    // One placement in all: the failed try was not logged and the waiting frame built nothing. Its
    // height of 2 lies under the ground at 20 and is raised.
    ASSERT_EQ(t.log->placements.size(), 1u);
    EXPECT_EQ(t.log->placements[0].position, glm::vec3(1.0f, 20.0f, 3.0f)) << "below the ground: raised to it";
}

// Between the old scene's despawn and the destination's terrain the old
// terrain is still there: the body waits for the transition to end and then
// stands where it leads.
TEST(GameplayEnter, NoSpawnWhileAPortalTransitionRuns) {
    EnterApp t;
    t.go(ClientState::InGame);
    t.world().insert_resource(net::server_event_apply::SceneTransitionInProgress{.portal_transition = true});
    // This terrain matches the record, so the running transition is the one thing that holds the
    // body back.
    t.terrain("MAP\\10301.SCE");
    t.frame();
    EXPECT_EQ(t.players(), 0u);
    // Same scene as the record but another place, so the position at the end shows which of the
    // two was used.
    t.override_spawn() = scene_state::GameplaySpawnOverride{"MAP\\10301.SCE", 10301, {7.0f, 30.0f, 8.0f}, 0.0f};
    t.world().insert_resource(net::server_event_apply::SceneTransitionInProgress{});
    t.frame();
    ASSERT_EQ(t.log->placements.size(), 1u);
    EXPECT_EQ(t.log->placements[0].position, glm::vec3(7.0f, 30.0f, 8.0f));
}

TEST(GameplayEnter, NoSpawnDuringALeaveAndATidyExit) {
    EnterApp t;
    t.go(ClientState::InGame);
    // The terrain below is the right one, so only the leave phase stands in the way; back at Idle,
    // the next frame spawns the body.
    t.world().get_resource_mut<gameplay_leave::GameplayLeaveTransition>()->phase = gameplay_leave::LeavePhase::Capturing;
    t.terrain("MAP\\10301.SCE");
    t.frame();
    EXPECT_EQ(t.players(), 0u);
    t.world().get_resource_mut<gameplay_leave::GameplayLeaveTransition>()->phase = gameplay_leave::LeavePhase::Idle;
    t.frame();
    ASSERT_EQ(t.players(), 1u);

    const auto login = t.world().spawn(engine::Node{}, lifecycle::DfmFormRoot{"formlogin.dfm", "", false});
    const auto hud = t.world().spawn(engine::Node{}, lifecycle::DfmFormRoot{"FORMHERO.DFM", "", false});
    // A buff, a running entry load and a leave request are left behind on purpose, so that the
    // checks after the exit have something to find cleared.
    t.world().get_resource_mut<dfm_buff_status_ui::DfmBuffStatusState>()->own_buffs.push_back({7, true, 0.0});
    t.world().get_resource_mut<loading_screen::GameplayEntryLoading>()->begin("MAP\\10301.SCE", 0.0f);
    t.world().get_resource_mut<gameplay_leave::GameplayLeaveRequested>()->value = true;
    // While leaving, the screen and camera the leave chose are not forced back.
    t.world().get_resource_mut<CameraMode>()->value = 0;
    t.world().get_resource_mut<DfmCurrentScreen>()->screen = DfmScreenState::Login;
    t.frame();
    EXPECT_EQ(t.world().get_resource<CameraMode>()->value, 0);
    EXPECT_EQ(t.world().get_resource<DfmCurrentScreen>()->screen, DfmScreenState::Login);
    t.go(ClientState::LoginScreen);
    EXPECT_EQ(t.players(), 0u);
    // The exit queues the login scene, so the login screen does not stand in front of the world
    // just left.
    EXPECT_EQ(t.world().get_resource<scene_state::PendingSceneLoad>()->path, "MAP\\100.SCE");
    EXPECT_EQ(t.world().get<engine::Node>(login)->display, engine::Display::Flex);
    EXPECT_EQ(t.world().get<engine::Node>(hud)->display, engine::Display::None);
    EXPECT_TRUE(t.world().get_resource<dfm_buff_status_ui::DfmBuffStatusState>()->own_buffs.empty());
    EXPECT_FALSE(t.world().get_resource<loading_screen::GameplayEntryLoading>()->target);
    EXPECT_FALSE(t.world().get_resource<gameplay_leave::GameplayLeaveRequested>()->value);
}

// A body that cannot be built: the entry goes on without it, the player is
// told, and the view is the follow camera's behind the spawn place, not the
// one the screen before left behind.
TEST(GameplayEnter, AGivenUpBodyIsToldAndTheCameraStillFollowsTheSpawnPlace) {
    EnterApp t;
    t.app.init_resource<local_body_status::LocalBodyUnavailable>();
    t.app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    t.go(ClientState::InGame);
    t.terrain("MAP\\10301.SCE");
    t.log->fail = true;
    // Runs two frames past the limit of failed tries, so a message repeated on each further try
    // would show up as extra lines.
    for (std::uint32_t i = 0; i < BODY_FAILURES_BEFORE_ENTRY + 2; ++i) t.frame();
    EXPECT_EQ(t.players(), 0u);
    EXPECT_TRUE(t.world().get_resource<local_body_status::LocalBodyUnavailable>()->given_up);
    const auto& lines = t.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              std::vector<std::string>{"Your character cannot be shown: a body file failed to load."})
        << "said once, not per try";
    const auto* state = t.world().get_resource<third_person_camera::ThirdPersonCameraState>();
    ASSERT_TRUE(state);
    // Compared without a tolerance, since both sides come from the same function and the same
    // camera state. The spawn height of 50 is above the ground and so goes in unchanged.
    EXPECT_EQ(t.world().get<engine::Transform>(t.camera)->translation,
              follow_camera_transform({4.0f, 50.0f, 6.0f}, state->yaw, state->pitch, state->distance).translation);
    // When the missing file is known the sentence names it, in place of the general wording above.
    EXPECT_EQ(missing_body_sentence("MESH\\BEING\\PLAYER\\FRAME\\A.ACT"),
              "Your character cannot be shown: the game data lacks MESH\\BEING\\PLAYER\\FRAME\\A.ACT.");
}
