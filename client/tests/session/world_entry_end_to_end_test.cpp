// Entering the world and leaving it against the loopback game server, in
// one headless app: log in, play (as the character screen's Play does), the
// world session opens, "sceneReady" goes up and the snapshot comes down, the
// player stands in the world; then a leave to the login screen, a server
// that closes the world mid-session, and quitting from the world.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../forms/form_test_kit.hpp"
#include "../support/instant_scene_loader.hpp"
#include "../support/real_time_wait.hpp"
#include "../support/login_form_fixture.hpp"
#include "../support/temp_user_dir.hpp"
#include "net/net_integration.hpp"
#include "scene/loading_screen.hpp"
#include "session/gameplay_enter.hpp"
#include "session/gameplay_leave.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

namespace {

constexpr const char* EMAIL = "pilot@example.test";
constexpr const char* PASSWORD = "correct horse";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000000a";

struct Snapshots {
    int count = 0;
};
void count_snapshots(engine::MessageReader<yeln_net_client::ServerWorldEvent> events, engine::ResMut<Snapshots> seen) {
    for (const auto& e : events.read()) {
        if (e.message.kind() == yeln_protocol::server_to_client::ServerKind::Snapshot) seen.write().count += 1;
    }
}

// What the Play button (for a character that has seen the prologue) and the
// in-game menu's leave do, asked for by the test.
struct Requests {
    bool play = false;
    bool leave = false;
};
void play_and_leave(engine::Commands commands, engine::ResMut<Requests> requests,
                    engine::Res<net::character_flow::CharacterSelectUiState> select,
                    engine::ResMut<yeln_net_client::SelectedCharacterSession> session,
                    engine::ResMut<engine::NextState<ClientState>> next_state, engine::Res<engine::Time<>> time,
                    engine::MessageWriter<yeln_net_client::WorldConnectRequested> connect,
                    engine::MessageWriter<net::character_flow::CharacterPlayRequested> played,
                    gameplay_leave::GameplayLeaveStart leave) {
    if (requests->play && !select->characters.empty()) {
        requests.write().play = false;
        const auto& character = select->characters.front();
        const auto id = yeln_types::CharacterId::parse(character.id);
        session.set_if_neq(yeln_net_client::SelectedCharacterSession{id});
        next_state.write().set(ClientState::InGame);
        played.write({*id, character.scene_path, time->elapsed_secs(), true});
        connect.write(yeln_net_client::WorldConnectRequested{*id});
    }
    if (requests->leave) {
        requests.write().leave = false;
        gameplay_leave::start_gameplay_leave(commands, leave, gameplay_leave::GameplayLeaveDestination::Login);
    }
}

struct Client {
    test_support::TempUserDir user;
    yeln_test_game::GameServer server;
    form_test_kit::FormApp forms;

    Client() {
        auto character = yeln_test_game::make_character(CHARACTER_ID, "Wanderer");
        character.has_seen_prologue = true;
        server.add_account({EMAIL, "Pilot", PASSWORD, {}, {character}});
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
        app.init_resource<scene_loader::SceneLoadProgress>();
        app.init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
        app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
        app.init_resource<auth_scene::AuthCameraPlayback>();
        app.add_plugins(yeln_net_client::YelnNetClientPlugin{});
        app.add_plugins(net::YelnClientNetIntegrationPlugin{});
        app.init_state<ClientState>();
        app.add_plugins(gameplay_enter::plugin, gameplay_leave::plugin, loading_screen::plugin);
        // The body builder needs game data: a posed stand-in body.
        app.insert_resource(gameplay_enter::LocalPlayerSpawnSeam{
            [](engine::Commands& commands, const character_appearance::CharacterAppearanceRecipe&,
               const character_preview::PreviewPlacement& placement) -> std::optional<engine::Entity> {
                const auto root = commands.spawn(character_preview::CharacterPreview{},
                                                 engine::Transform::from_translation(placement.position)).id();
                runtime_thing_asset::AnimatedThingInstance instance;
                instance.time = 0.5f;
                runtime_thing_asset::AnimatedThingPose pose;
                pose.node_world_matrices = {glm::mat4(2.0f)};
                const auto model = commands.spawn(instance, std::move(pose), engine::ChildOf{root}).id();
                commands.spawn(engine::ChildOf{model});
                return root;
            }});
        app.init_resource<Snapshots>();
        app.init_resource<Requests>();
        // The real loader and preview stay idle without game data; the leave is ordered after them.
        app.add_systems(engine::Update, test_support::instant_scene_loader, play_and_leave, scene_loader::load_scene,
                        character_preview::tick_character_preview);
        app.add_systems(engine::Last, count_snapshots);
        forms.start();
        forms.toggle("FORMLOGIN.DFM");
    }
    engine::World& world() { return forms.world(); }
    ClientState state() { return world().get_resource<engine::State<ClientState>>()->get(); }
    DfmScreenState screen() { return world().get_resource<DfmCurrentScreen>()->screen; }
    void frame(float dt = 0.1f) {
        const auto d = std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(dt));
        world().get_resource_mut<engine::Time<>>()->advance_by(d);
        world().get_resource_mut<engine::Time<engine::Real>>()->update_with_duration(d);
        forms.frame();
    }
    // Frames until `done`, giving the network thread real time in between.
    bool frames_until(const std::function<bool()>& done) {
        return test_support::frames_until(done, [&] { frame(); }, std::chrono::milliseconds(5));
    }
    std::size_t players() { return engine::query<engine::Entity, engine::With<PlayerCharacter>>(world()).count(); }
    bool entry_loading() { return world().get_resource<loading_screen::GameplayEntryLoading>()->target.has_value(); }
    std::size_t scene_ready_frames() {
        std::size_t n = 0;
        for (const auto& f : server.world_frames()) n += f.find("\"sceneReady\"") != std::string::npos;
        return n;
    }

    // Logs in and plays the listed character until it stands in the world.
    void enter_world() {
        world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::LoginScreen);
        frame();
        world().get_resource_mut<engine::Messages<yeln_net_client::LoginRequested>>()->write({EMAIL, PASSWORD});
        ASSERT_TRUE(frames_until([&] {
            return !world().get_resource<net::character_flow::CharacterSelectUiState>()->characters.empty();
        }));
        world().get_resource_mut<Requests>()->play = true;
        ASSERT_TRUE(frames_until([&] { return server.open_world_sessions() == 1; }));
        ASSERT_TRUE(frames_until([&] { return players() == 1 && !entry_loading(); }));
    }
};

}  // namespace

TEST(WorldEntryEndToEnd, PlayEnterTheWorldAndLeaveToLogin) {
    Client c;
    c.enter_world();
    EXPECT_EQ(c.state(), ClientState::InGame);
    EXPECT_EQ(c.screen(), DfmScreenState::Gameplay);
    EXPECT_EQ(c.world().get_resource<CameraMode>()->value, 1);
    EXPECT_EQ(c.world().get_resource<scene_loader::SceneTerrain>()->scene_path, "MAP\\10300.SCE");
    // The flow announced the scene at connect and the loading screen once the scene was on screen.
    ASSERT_TRUE(c.frames_until([&] { return c.scene_ready_frames() == 2; }));
    ASSERT_TRUE(c.frames_until([&] { return c.world().get_resource<Snapshots>()->count >= 1; }));

    c.world().get_resource_mut<Requests>()->leave = true;
    ASSERT_TRUE(c.frames_until([&] {
        return c.world().get_resource<gameplay_leave::GameplayLeaveTransition>()->phase ==
                   gameplay_leave::LeavePhase::Idle &&
               c.state() == ClientState::LoginScreen;
    }));
    EXPECT_EQ(c.screen(), DfmScreenState::Login);
    EXPECT_EQ(c.players(), 0u);
    EXPECT_EQ(c.world().get_resource<scene_loader::SceneTerrain>()->scene_path, "MAP\\100.SCE");
    EXPECT_EQ(c.world().get_resource<CameraMode>()->value, 0);
    EXPECT_FALSE(c.world().get_resource<engine::Time<engine::Virtual>>()->is_paused());
    ASSERT_TRUE(c.frames_until([&] { return c.server.open_world_sessions() == 0; }));
    EXPECT_EQ(c.state(), ClientState::LoginScreen) << "the close after the logout is expected";
}

TEST(WorldEntryEndToEnd, AServerThatClosesTheWorldSendsTheClientToLogin) {
    Client c;
    c.enter_world();
    c.server.close_world(4001, "server_restart");
    ASSERT_TRUE(c.frames_until([&] { return c.state() == ClientState::LoginScreen; }));
    EXPECT_EQ(c.screen(), DfmScreenState::Login);
    EXPECT_EQ(c.players(), 0u);
    EXPECT_FALSE(c.entry_loading());
    EXPECT_EQ(c.world().get_resource<scene_state::PendingSceneLoad>()->path, std::nullopt)
        << "the login scene was asked for and taken";
    EXPECT_EQ(c.world().get_resource<scene_loader::SceneTerrain>()->scene_path, "MAP\\100.SCE");
}

TEST(WorldEntryEndToEnd, QuittingInTheWorldClosesTheSessionAndLogsOut) {
    Client c;
    c.enter_world();
    const auto start = std::chrono::steady_clock::now();
    c.forms.drop_app();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // The server's side lags a little behind.
    for (int i = 0; i < 400 && c.server.world_close_frames() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(c.server.world_close_frames(), 1);
    const auto requests = c.server.requests();
    EXPECT_TRUE(std::ranges::any_of(requests, [](const yeln_test_game::LoggedRequest& r) {
        return r.method == "POST" && r.target == "/api/game/logout";
    }));
}
