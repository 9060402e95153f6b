// Walking in the world against the loopback game server, in one headless
// app: log in, play, stand in the world; the movement keys walk the player
// and the server gets its positions at most ten times a second, none while
// it stands; the server's position statement snaps it.
#include <gtest/gtest.h>

#include "../forms/form_test_kit.hpp"
#include "../support/login_form_fixture.hpp"
#include "../support/message_log.hpp"
#include "../support/play_first_character.hpp"
#include "../support/real_time_wait.hpp"
#include "../support/temp_user_dir.hpp"
#include "control/plugin.hpp"
#include "net/net_integration.hpp"
#include "scene/loading_screen.hpp"
#include "session/gameplay_enter.hpp"
#include "session/gameplay_leave.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_test_game/movement_reports.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using client_state::ClientState;

namespace {

constexpr const char* EMAIL = "walker@example.test";
constexpr const char* PASSWORD = "long walk";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000005a";

// A request becomes the loaded scene at once: flat ground over the map.
void instant_flat_scene(engine::Commands commands, engine::ResMut<scene_state::PendingSceneLoad> pending) {
    if (!pending->path) return;
    scene_loader::SceneTerrain terrain;
    terrain.scene_path = *pending->path;
    terrain.extent = {5.0f, 0.0f, 256.0f, 256.0f};
    pending.write().path.reset();
    commands.insert_resource(std::move(terrain));
}

void fly_camera_stand_in() {}

struct Walker {
    test_support::TempUserDir user;
    yeln_test_game::GameServer server;
    form_test_kit::FormApp forms;
    Walker() {
        auto character = yeln_test_game::make_character(CHARACTER_ID, "Walker");
        character.has_seen_prologue = true;
        server.add_account({EMAIL, "Walker", PASSWORD, {}, {character}});
        auto& app = forms.app();
        forms.add_form(test_support::login_form(), "FORMLOGIN.DFM");
        app.insert_resource(engine::Time<>{});
        app.init_resource<engine::Time<engine::Real>>();
        app.init_resource<engine::Time<engine::Virtual>>();
        app.insert_resource(yeln_net_client::NetClientConfig{
            server.base_url(), server.base_url(), server.websocket_url(), server.base_url() + "/yeln-native/version.json"});
        app.init_resource<CameraMode>();
        app.init_resource<scene_state::PendingSceneLoad>();
        app.init_resource<scene_state::PendingGameplaySpawnOverride>();
        app.init_resource<scene_state::ScenePickerState>();
        app.init_resource<scene_loader::SceneLoadProgress>();
        app.init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
        app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
        app.init_resource<auth_scene::AuthCameraPlayback>();
        app.add_plugins(yeln_net_client::YelnNetClientPlugin{});
        app.add_plugins(net::YelnClientNetIntegrationPlugin{});
        app.init_state<ClientState>();
        app.add_plugins(gameplay_enter::plugin, gameplay_leave::plugin, loading_screen::plugin);
        app.add_systems(engine::Update, engine::system(fly_camera_stand_in).in_set<fly_camera::FlyCameraSystems>());
        app.add_plugins(player_control::plugin);
        // The body builder needs game data: a posed stand-in body, which the loading screen waits for.
        app.insert_resource(gameplay_enter::LocalPlayerSpawnSeam{
            [](engine::Commands& commands, const character_appearance::CharacterAppearanceRecipe&,
               const character_preview::PreviewPlacement& placement) -> std::optional<engine::Entity> {
                const auto root = commands.spawn(character_preview::CharacterPreview{},
                                                 engine::Transform::from_translation(placement.position)).id();
                // Played a little, with a moved node and a mesh below it: posed.
                runtime_thing_asset::AnimatedThingPose pose;
                pose.node_world_matrices = {glm::mat4(2.0f)};
                const auto model = commands.spawn(runtime_thing_asset::AnimatedThingInstance{.time = 0.5f},
                                                  std::move(pose), engine::ChildOf{root}).id();
                commands.spawn(engine::ChildOf{model});
                return root;
            }});
        app.init_resource<test_support::PlayRequest>();
        // The real loader and preview stay idle without game data; the leave is ordered after them.
        app.add_systems(engine::Update, instant_flat_scene, test_support::play_first_character, scene_loader::load_scene,
                        character_preview::tick_character_preview);
        app.init_resource<test_support::Seen<yeln_net_client::SendWorldMessage>>();
        app.add_systems(engine::Last, test_support::record<yeln_net_client::SendWorldMessage>);
        forms.start();
        world().spawn(MainCamera{}, engine::Transform{});
        forms.toggle("FORMLOGIN.DFM");
    }
    engine::World& world() { return forms.world(); }
    void frame(float dt = 0.1f) {
        const auto d = std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(dt));
        world().get_resource_mut<engine::Time<>>()->advance_by(d);
        world().get_resource_mut<engine::Time<engine::Real>>()->update_with_duration(d);
        forms.frame();
    }
    bool frames_until(const std::function<bool()>& done) {
        return test_support::frames_until(done, [&] { frame(); }, std::chrono::milliseconds(5));
    }
    std::optional<glm::vec3> player() {
        for (const auto& t : engine::query<const engine::Transform&, engine::With<PlayerCharacter>>(world()))
            return t.translation;
        return std::nullopt;
    }
    std::optional<yeln_protocol::client_to_server::Position> last_sent() {
        std::optional<yeln_protocol::client_to_server::Position> last;
        for (const auto& m : world().get_resource<test_support::Seen<yeln_net_client::SendWorldMessage>>()->all)
            if (const auto* p = std::get_if<yeln_protocol::client_to_server::Position>(&m.message.payload)) last = *p;
        return last;
    }
    std::size_t received() { return yeln_test_game::position_reports(server).size(); }
    // Frames until the server has the last report the client sent (the
    // network bridge may drop an older one that a newer one overtook).
    bool caught_up() {
        const auto sent = last_sent();
        const auto reports = yeln_test_game::position_reports(server);
        return sent && !reports.empty() && reports.back().position.position == sent->position &&
               reports.back().position.yaw_degrees == sent->yaw_degrees;
    }
    bool delivered() {
        return frames_until([&] { return caught_up(); });
    }
    // A frame, then frames that take no time until its report is at the
    // server: a loaded machine's slow network thread would otherwise see
    // several reports pile up and keep only the newest, and the count would
    // measure the machine instead of the client. The bridge hands reports on
    // in a frame, so the wait runs frames; with no time passing, the held key
    // moves nothing and no report falls due.
    void frame_delivered() {
        frame();
        test_support::frames_until([&] { return caught_up(); }, [&] { frame(0.0f); }, std::chrono::milliseconds(5));
    }
    void hold(engine::KeyCode key, bool down) {
        auto& keys = *world().get_resource_mut<engine::ButtonInput<engine::KeyCode>>();
        down ? keys.press(key) : keys.release(key);
    }
    void enter_world() {
        world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::LoginScreen);
        frame();
        world().get_resource_mut<engine::Messages<yeln_net_client::LoginRequested>>()->write({EMAIL, PASSWORD});
        ASSERT_TRUE(frames_until([&] {
            return !world().get_resource<net::character_flow::CharacterSelectUiState>()->characters.empty();
        }));
        world().get_resource_mut<test_support::PlayRequest>()->play = true;
        ASSERT_TRUE(frames_until([&] {
            return player().has_value() && !world().get_resource<loading_screen::GameplayEntryLoading>()->target;
        }));
    }
};

}  // namespace

TEST(MovementSyncEndToEnd, WalkingReportsAtMostTenTimesASecondStandingNoneAndTheServerCorrects) {
    Walker w;
    w.enter_world();
    ASSERT_TRUE(w.delivered());
    ASSERT_TRUE(w.frames_until([&] { return w.received() >= 1; })) << "the arrival is reported";
    const std::size_t arrived = w.received();
    const glm::vec3 start = *w.player();

    // The input plugin keeps held keys from frame to frame; the frames are a tenth of a second each.
    w.hold(engine::KeyCode::KeyW, true);
    for (int i = 0; i < 30; ++i) w.frame_delivered();
    w.hold(engine::KeyCode::KeyW, false);
    // The stop is reported on a later tick: let it go out before counting, or
    // a slow delivery counts it among the standing frames.
    for (int i = 0; i < 3; ++i) w.frame();
    const glm::vec3 walked = *w.player();
    EXPECT_GT(glm::distance(walked, start), 9.0f) << "three seconds at 3.5 units a second";
    ASSERT_TRUE(w.delivered());
    const std::size_t walking = w.received() - arrived;
    EXPECT_GE(walking, 10u) << "about ten a second over three seconds";
    EXPECT_LE(walking, 32u) << "ten a second over three seconds, the stop's report and its tick";

    for (int i = 0; i < 30; ++i) w.frame();
    ASSERT_TRUE(w.delivered());
    // The stop is reported at the place of the last walking report, so the
    // delivery check above cannot tell them apart: the stop's own report may
    // still arrive now, at the same place. Nothing else is sent while standing.
    const auto after = yeln_test_game::position_reports(w.server);
    EXPECT_LE(after.size() - arrived - walking, 1u) << "none while standing";
    const auto stopped_at = after[arrived + walking - 1].position.position;
    for (std::size_t i = arrived + walking; i < after.size(); ++i)
        EXPECT_EQ(after[i].position.position, stopped_at) << "a report while standing that is not the stop's";
    const auto last = yeln_test_game::position_reports(w.server).back().position;
    EXPECT_NEAR(last.position.x, walked.x, 1e-3f);
    EXPECT_NEAR(last.position.z, walked.z, 1e-3f);
    EXPECT_EQ(last.scene_id, 10300u);

    const glm::vec3 server_place = walked + glm::vec3(3.0f, 0.0f, 0.0f);
    w.server.broadcast_world(yeln_test_game::player_transform_frame(CHARACTER_ID, server_place.x, server_place.y,
                                                                    server_place.z, 10300, "MAP\\10300.SCE", 0.0f));
    ASSERT_TRUE(w.frames_until([&] { return glm::distance(*w.player(), server_place) < 1e-3f; }));
    ASSERT_TRUE(w.delivered());
    const auto corrected = yeln_test_game::position_reports(w.server).back().position;
    EXPECT_NEAR(corrected.position.x, server_place.x, 1e-3f) << "the corrected place is reported back";
}
