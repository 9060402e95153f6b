// Entering the world and leaving it against the loopback game server, in
// one headless app: log in, play (as the character screen's Play does), the
// world session opens, "sceneReady" goes up and the snapshot comes down, the
// player stands in the world; then a leave to the login screen, a server
// that closes the world mid-session, and quitting from the world.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "../forms/form_test_kit.hpp"
#include "../support/client_process.hpp"
#include "../support/real_time_wait.hpp"
#include "../support/login_form_fixture.hpp"
#include "../support/server_event_fixture.hpp"
#include "../support/temp_user_dir.hpp"
#include "characters/stand_in_figure.hpp"
#include "core/local_body_status.hpp"
#include "net/net_integration.hpp"
#include "scene/loading_screen.hpp"
#include "world_objects/portal_visuals.hpp"
#include "session/gameplay_enter.hpp"
#include "session/gameplay_leave.hpp"
#include "session/character_flow.hpp"
#include "session/login_flow.hpp"
#include "world_events/remote_mobs.hpp"
#include "yeln_act/act.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_thing/decoder.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

namespace {

constexpr const char* EMAIL = "pilot@example.test";
constexpr const char* PASSWORD = "correct horse";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000000a";

// Loads asked of the stand-in loader, by scene.
struct LoadRequests {
    std::map<std::string, int> by_scene;
    bool hold = false;          // requests wait, as behind a slow load
    bool catalog_decides = false;  // scenes the catalog lacks fail to load
    std::set<std::string> broken;  // scenes that are there but fail to load
    std::optional<std::string> failing;  // fails in the next frame
};

// Stands in for the scene loader, which needs game data: a request becomes the
// loaded scene at once, unless a game catalog is there and lacks the scene (or
// the scene is broken), which fails the load a frame later, as the loader
// fails it after its preparation.
void instant_scene_loader(engine::Commands commands, engine::ResMut<scene_state::PendingSceneLoad> pending,
                          engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                          engine::ResMut<scene_loader::SceneLoadProgress> progress,
                          engine::ResMut<LoadRequests> requests,
                          engine::ResOpt<scene_loader::SceneLoaderSeams> seams) {
    if (requests->failing) {
        const std::string path = *requests->failing;
        requests.write().failing.reset();
        const bool lacked = catalog && catalog->archives && !catalog->archives->has_file_by_path(path);
        pending.write().error = lacked ? "the scene is not in the game data" : "the terrain does not decode";
        progress.write() = scene_loader::SceneLoadProgress{.outcome = scene_loader::SceneLoadOutcome::Failed,
                                                           .outcome_path = path};
        return;
    }
    if (!pending->path || requests->hold) return;
    const std::string path = *pending->path;
    pending.write().path.reset();
    requests.write().by_scene[path] += 1;
    const bool lacked = requests->catalog_decides && catalog && catalog->archives && !catalog->archives->has_file_by_path(path);
    if (lacked || requests->broken.contains(path)) {
        requests.write().failing = path;
        progress.write() = scene_loader::SceneLoadProgress{.scene_path = path, .active = true};
        return;
    }
    progress.write() = scene_loader::SceneLoadProgress{.outcome = scene_loader::SceneLoadOutcome::Loaded,
                                                       .outcome_path = path};
    // The old scene's actors go with it, as in the loader's base stage.
    if (seams && seams->despawn_scene_actors) seams->despawn_scene_actors(commands);
    scene_loader::SceneTerrain terrain;
    terrain.scene_path = path;
    terrain.extent = {1.0f, 0.0f, 256.0f, 256.0f};  // the sample scenes' square
    commands.insert_resource(std::move(terrain));
}

// Builds of the local body: the first `failing` fail, as a body whose files
// are missing does; the times of the tries, by the real clock.
struct BodyBuilds {
    int failing = 0;
    std::vector<float> tried_at;
    std::function<float()> now;
};

struct Snapshots {
    int count = 0;
    std::map<yeln_protocol::server_to_client::ServerKind, int> by_kind;
};
void count_snapshots(engine::MessageReader<yeln_net_client::ServerWorldEvent> events, engine::ResMut<Snapshots> seen) {
    for (const auto& e : events.read()) {
        if (e.message.kind() == yeln_protocol::server_to_client::ServerKind::Snapshot) seen.write().count += 1;
        seen.write().by_kind[e.message.kind()] += 1;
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

// The client's error lines and the intake's warnings; the network thread logs too.
struct LogCapture : engine::log::Layer {
    mutable std::mutex mutex;
    std::vector<std::pair<engine::log::Level, std::string>> lines;
    void on_record(const engine::log::Record& r) override {
        std::lock_guard lock(mutex);
        lines.emplace_back(r.level, r.message);
    }
    std::vector<std::string> at(engine::log::Level level) const {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& [l, text] : lines)
            if (l == level) out.push_back(text);
        return out;
    }
};

// A world session with the world-event intake, on game data that holds the
// home scene and the login scene and no body files.
struct Living {
    yeln_test_game::LivingWorld world;
    int failing_body_builds = 0;
    bool refuse_transitions = false;
    // The game data is the sample game directory (its portals and scenes).
    bool sample_game = false;
};

struct Client {
    test_support::TempUserDir user;
    test_support::TempDir game;
    yeln_test_game::GameServer server;
    form_test_kit::FormApp forms;
    std::shared_ptr<BodyBuilds> builds = std::make_shared<BodyBuilds>();
    std::shared_ptr<LogCapture> log = std::make_shared<LogCapture>();
    std::size_t log_layer = engine::log::add_layer(log);

    explicit Client(std::optional<Living> living = std::nullopt)
        : server(yeln_test_game::ServerOptions{.living = living ? living->world : yeln_test_game::LivingWorld{},
                                               .refuse_transitions = living && living->refuse_transitions}) {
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
        app.add_plugins(gameplay_enter::plugin, gameplay_leave::plugin, loading_screen::plugin, scene_portals::plugin);
        // The body builder needs game data: a posed stand-in body.
        builds->now = [this] { return world().get_resource<engine::Time<engine::Real>>()->elapsed_secs(); };
        if (living) {
            builds->failing = living->failing_body_builds;
            // Monsters get a bare stand-in body: only where they stand matters here.
            app.insert_resource(net::server_event_apply::RemoteMobSpawners{
                [](engine::Commands& commands, const npc_spawner::ArchetypeStores&,
                   const yeln_archive::catalog::LpqCatalog&,
                   const net::server_event_apply::MobBodyRequest& request) -> std::optional<engine::Entity> {
                    return commands.spawn(engine::Transform::from_translation(request.position)).id();
                },
                {}});
            // The intake (added by the network integration) runs once the screens it fills are there.
            server_event_fixture::insert_intake_screens(app);
            // The game data the forms come from holds the home and the login scene, nothing more.
            forms.add_file("MAP\\10300.SCE", "scene");
            forms.add_file("MAP\\100.SCE", "scene");
        }
        app.insert_resource(gameplay_enter::LocalPlayerSpawnSeam{
            [builds = builds](engine::Commands& commands, const character_appearance::CharacterAppearanceRecipe&,
                              const character_preview::PreviewPlacement& placement) -> std::optional<engine::Entity> {
                builds->tried_at.push_back(builds->now());
                if (static_cast<int>(builds->tried_at.size()) <= builds->failing) return std::nullopt;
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
        app.insert_resource(LoadRequests{.catalog_decides = living.has_value()});
        // The real loader and preview stay idle without game data; the leave is ordered after them.
        app.add_systems(engine::Update, engine::system(instant_scene_loader).before(scene_loader::load_scene),
                        play_and_leave, scene_loader::load_scene, character_preview::tick_character_preview);
        app.add_systems(engine::Last, count_snapshots);
        forms.start();
        forms.toggle("FORMLOGIN.DFM");
        if (living && living->sample_game) {
            const std::string make_sample = std::string(YELN_SAMPLE_GAME_DIR_EXE) + " " + game.path.string() + " > /dev/null";
            EXPECT_EQ(std::system(make_sample.c_str()), 0);
            auto catalog = scene_state::load_game_catalog(game.path);
            EXPECT_TRUE(catalog) << catalog.error();
            if (catalog) world().insert_resource(std::move(*catalog));
        }
    }
    ~Client() { engine::log::remove_layer(log_layer); }
    engine::World& world() { return forms.world(); }
    ClientState state() { return world().get_resource<engine::State<ClientState>>()->get(); }
    DfmScreenState screen() { return world().get_resource<DfmCurrentScreen>()->screen; }
    void frame(float dt = 0.1f) {
        const auto d = std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(dt));
        world().get_resource_mut<engine::Time<>>()->advance_by(d);
        world().get_resource_mut<engine::Time<engine::Real>>()->update_with_duration(d);
        forms.frame();
        // The renderer's read-back, which a headless app has not: every asked-for shot arrives.
        std::vector<engine::Entity> shots;
        for (engine::Entity e : engine::query<engine::Entity, engine::With<engine::Screenshot>>(world())) shots.push_back(e);
        for (engine::Entity shot : shots) {
            engine::trigger(world(), engine::ScreenshotCaptured{engine::Image::solid(1, 2, 3)}, shot);
            world().despawn(shot);
        }
        world().flush();
    }
    // Frames until `done`, giving the network thread real time in between.
    bool frames_until(const std::function<bool()>& done) {
        return test_support::frames_until(done, [&] { frame(); }, std::chrono::milliseconds(5));
    }
    std::size_t players() { return engine::query<engine::Entity, engine::With<PlayerCharacter>>(world()).count(); }
    bool entry_loading() { return world().get_resource<loading_screen::GameplayEntryLoading>()->target.has_value(); }
    const scene_portals::ScenePortals& portals() { return *world().get_resource<scene_portals::ScenePortals>(); }
    std::optional<glm::vec3> player_at() {
        for (const engine::Transform& t : engine::query<const engine::Transform&, engine::With<PlayerCharacter>>(world()))
            return t.translation;
        return std::nullopt;
    }
    std::string scene() { return world().get_resource<scene_loader::SceneTerrain>()->scene_path; }
    std::size_t scene_ready_frames() {
        std::size_t n = 0;
        for (const auto& f : server.world_frames()) n += f.find("\"sceneReady\"") != std::string::npos;
        return n;
    }

    // Logs in and plays the listed character until its world session is open.
    void play() {
        world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::LoginScreen);
        frame();
        world().get_resource_mut<engine::Messages<yeln_net_client::LoginRequested>>()->write({EMAIL, PASSWORD});
        ASSERT_TRUE(frames_until([&] {
            return !world().get_resource<net::character_flow::CharacterSelectUiState>()->characters.empty();
        }));
        world().get_resource_mut<Requests>()->play = true;
        ASSERT_TRUE(frames_until([&] { return server.open_world_sessions() == 1; }));
    }
    // ... and until it stands in the world.
    void enter_world() {
        play();
        if (::testing::Test::HasFatalFailure()) return;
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
    EXPECT_EQ(c.world().get_resource<net::login_flow::LoginError>()->text,
              "The connection to the world was lost: the server closed the world (server_restart).");
}

// A frame that is no JSON ends the session; the login screen says why.
TEST(WorldEntryEndToEnd, AMalformedWorldFrameEndsTheSessionWithAWordOnTheLoginScreen) {
    Client c;
    c.enter_world();
    c.server.broadcast_world("{\"type\":\"snapshot\",\"players\":[");
    ASSERT_TRUE(c.frames_until([&] { return c.state() == ClientState::LoginScreen; }));
    EXPECT_EQ(c.world().get_resource<net::login_flow::LoginError>()->text,
              "The connection to the world was lost: the server sent a message this client cannot read.");
}

TEST(WorldEntryEndToEnd, QuittingInTheWorldClosesTheSessionAndLogsOut) {
    Client c;
    c.enter_world();
    engine::log::Capture capture;
    c.forms.drop_app();
    // The farewell ended within the network's own quit bound, not by giving up
    // on it (wall time is no measure on a loaded machine).
    EXPECT_EQ(capture.count_containing("did not stop in time"), 0u);
    // The server's side lags a little behind.
    test_support::polls_until([&] { return c.server.world_close_frames() > 0; });
    EXPECT_EQ(c.server.world_close_frames(), 1);
    EXPECT_EQ(std::ranges::count(c.server.world_frames(), std::string(R"({"type":"leaveWorld"})")), 1);
    const auto requests = c.server.requests();
    EXPECT_TRUE(std::ranges::any_of(requests, [](const yeln_test_game::LoggedRequest& r) {
        return r.method == "POST" && r.target == "/api/game/logout";
    }));
}

namespace {
std::size_t lines_naming(const std::vector<std::string>& lines, std::string_view what) {
    return static_cast<std::size_t>(std::ranges::count_if(lines, [&](const std::string& l) { return l.find(what) != std::string::npos; }));
}
float real_now(Client& c) { return c.world().get_resource<engine::Time<engine::Real>>()->elapsed_secs(); }
}  // namespace

// A character the server keeps in a scene this game directory lacks: the
// entry gives up at the first failed load, says so once, and leaves for
// character select with "leaveWorld" and the socket's close frame.
TEST(WorldEntryEndToEnd, ASceneTheGameDataLacksEndsTheEntryOnceAndLeavesForCharacterSelect) {
    Living living;
    living.world.stored_scene = "MAP\\10400.SCE";
    Client c(living);
    c.play();
    ASSERT_TRUE(c.frames_until([&] { return c.world().get_resource<LoadRequests>()->by_scene.contains("MAP\\10400.SCE"); }));
    const float failed_at = real_now(c);
    ASSERT_TRUE(c.frames_until([&] { return c.state() == ClientState::CharacterSelect; }));
    EXPECT_LE(real_now(c) - failed_at, 2.0f) << "back at character select within 2 s";
    ASSERT_TRUE(c.frames_until([&] { return c.server.open_world_sessions() == 0; }));
    for (int i = 0; i < 40; ++i) c.frame();  // four more seconds: no retry loop

    EXPECT_EQ(c.world().get_resource<LoadRequests>()->by_scene.at("MAP\\10400.SCE"), 1);
    EXPECT_EQ(lines_naming(c.log->at(engine::log::Level::Error), "MAP\\10400.SCE"), 1u);
    const auto& messages = c.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
    EXPECT_EQ(std::ranges::count(messages, std::string("Could not enter Scene 10400: the scene is not in the game data.")),
              1);
    // Character select holds the word in the message box until the player answers it.
    namespace dialog = yeln_dfm_client::controller::dialog;
    EXPECT_EQ(c.world().get_resource<net::character_flow::CharacterSelectUiState>()->notice,
              "Could not enter Scene 10400: the scene is not in the game data.");
    EXPECT_EQ(c.world().get_resource<dialog::DfmDialogState>()->message_box_owner,
              std::string(net::character_flow::NOTICE_BOX_OWNER));
    c.world().get_resource_mut<engine::Messages<yeln_dfm_client::form::lifecycle::DfmControlActivated>>()->write(
        {.form_name = "FORMMESSAGEBOX", .control_class = "GUIBUTTON", .control_name = "button1"});
    c.frame();
    EXPECT_FALSE(c.world().get_resource<net::character_flow::CharacterSelectUiState>()->notice);
    EXPECT_FALSE(c.world().get_resource<dialog::DfmDialogState>()->message_box_owner);
    EXPECT_EQ(c.state(), ClientState::CharacterSelect);
    EXPECT_EQ(c.screen(), DfmScreenState::CharacterSelect);
    EXPECT_EQ(c.server.world_close_frames(), 1);
    EXPECT_EQ(std::ranges::count(c.server.world_frames(), std::string(R"({"type":"leaveWorld"})")), 1);
    EXPECT_TRUE(c.world().get_resource<net::server_event_apply::DeferredWorldEvents>()->events.empty());
}

// A scene that is in the game data but does not load: the held snapshot asks
// for it again, and after the loader's third failure the world is left the
// same way.
TEST(WorldEntryEndToEnd, ASceneThatKeepsFailingToLoadIsGivenUpAfterThreeTries) {
    Client c(Living{});
    c.world().get_resource_mut<LoadRequests>()->broken.insert("MAP\\10300.SCE");
    c.play();
    ASSERT_TRUE(c.frames_until([&] { return c.state() == ClientState::CharacterSelect; }));
    ASSERT_TRUE(c.frames_until([&] { return c.server.open_world_sessions() == 0; }));
    for (int i = 0; i < 40; ++i) c.frame();
    EXPECT_EQ(c.world().get_resource<LoadRequests>()->by_scene.at("MAP\\10300.SCE"), 3);
    const auto errors = c.log->at(engine::log::Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("MAP\\10300.SCE failed to load 3 times"), std::string::npos) << errors[0];
    const auto& messages = c.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
    EXPECT_EQ(std::ranges::count(messages, std::string("Could not enter Scene 10300: the scene could not be loaded.")), 1);
    EXPECT_EQ(c.server.world_close_frames(), 1);
}

// Fifty monsters walking while the scene loads: 60,000 position records and
// then a server-ordered transition. The held events stay within their bound
// by dropping superseded positions only; after the load the snapshot held
// first is applied, each monster's last position is what waited, and the
// transition reached the game.
TEST(WorldEntryEndToEnd, AFloodHeldBehindALoadingSceneKeepsTheOrdersAndEachLastPosition) {
    Living living;
    living.world.wandering_mobs = 50;
    living.world.position_records = 60000;
    living.world.transition_scene = "MAP\\10300.SCE";
    Client c(living);
    c.world().get_resource_mut<LoadRequests>()->hold = true;
    c.play();
    using yeln_protocol::server_to_client::ServerKind;
    const auto seen = [&](ServerKind kind) {
        const auto& by_kind = c.world().get_resource<Snapshots>()->by_kind;
        const auto it = by_kind.find(kind);
        return it == by_kind.end() ? 0 : it->second;
    };
    ASSERT_TRUE(test_support::frames_until([&] { return seen(ServerKind::SceneTransitionAccepted) == 1; },
                                           [&] { c.frame(0.01f); }, std::chrono::milliseconds(5)));
    EXPECT_EQ(seen(ServerKind::MobTransform), 60000) << "every record reached the game";

    const auto& held = c.world().get_resource<net::server_event_apply::DeferredWorldEvents>()->events;
    EXPECT_LE(held.size(), net::server_event_apply::DeferredWorldEvents::MAX_EVENTS);
    EXPECT_EQ(std::ranges::count_if(held, [](const auto& e) { return e.kind() == ServerKind::Snapshot; }), 1);
    std::map<std::string, float> last;
    for (const auto& e : held)
        if (const auto* m = std::get_if<yeln_protocol::snapshot::MobTransformEvent>(&e.payload)) last[m->mob_id] = m->position.x;
    ASSERT_EQ(last.size(), 50u);
    for (const auto& [mob, x] : last) EXPECT_FLOAT_EQ(x, 11.99f) << mob;
    const auto warnings = c.log->at(engine::log::Level::Warn);
    EXPECT_GE(lines_naming(warnings, "coalesced"), 1u);
    EXPECT_EQ(lines_naming(warnings, "dropped"), 0u) << "nothing but superseded positions left the queue";

    c.world().get_resource_mut<LoadRequests>()->hold = false;
    // The frame the held events are let through: every monster appeared in
    // it and heads for the last place that waited for it (before the held
    // transition takes the scene away again).
    ASSERT_TRUE(c.frames_until(
        [&] { return c.world().get_resource<net::server_event_apply::DeferredWorldEvents>()->events.empty(); }));
    std::map<std::string, float> heading;
    for (const auto& mob : engine::query<const net::server_event_apply::RemoteMob&>(c.world()))
        if (!mob.samples.empty()) heading[mob.id] = mob.samples.back().position.x;
    ASSERT_EQ(heading.size(), 50u);
    for (const auto& [mob, x] : heading) EXPECT_FLOAT_EQ(x, 11.99f) << mob;
    ASSERT_TRUE(c.frames_until([&] { return c.players() == 1 && !c.entry_loading(); }));
    EXPECT_EQ(c.world().get_resource<yeln_dfm_client::controller::hud::DfmHeroHudState>()->name, "Wanderer")
        << "the held snapshot was applied";

    // The held order is applied after the load: its scene is loaded again and
    // the player stands where the server put him.
    ASSERT_TRUE(c.frames_until([&] { return !c.portals().transition && c.players() == 1; }));
    EXPECT_EQ(c.world().get_resource<LoadRequests>()->by_scene.at("MAP\\10300.SCE"), 2);
    EXPECT_EQ(c.scene(), "MAP\\10300.SCE");
    const auto at = c.player_at();
    ASSERT_TRUE(at);
    EXPECT_FLOAT_EQ(at->x, 120.0f);
    EXPECT_FLOAT_EQ(at->z, 118.0f);
}

// A body whose files the game directory lacks: the entry finishes without it
// within 10 s, with one error naming the file; the build is retried less and
// less often, and the body stands once it can be built.
TEST(WorldEntryEndToEnd, ABodyThatCannotBeBuiltDoesNotKeepThePlayerOutOfTheWorld) {
    Living living;
    living.failing_body_builds = 1000;
    Client c(living);
    c.play();
    const float start = real_now(c);
    ASSERT_TRUE(c.frames_until([&] { return !c.entry_loading(); }));
    EXPECT_LE(real_now(c) - start, 10.0f);
    EXPECT_EQ(c.players(), 0u);
    const auto errors = c.log->at(engine::log::Level::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("MESH\\BEING\\PLAYER\\FRAME\\"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("is not in the game data"), std::string::npos) << errors[0];
    // The player reads which file it is.
    const auto& messages = c.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
    ASSERT_EQ(std::ranges::count_if(messages, [](const std::string& l) {
                  return l.starts_with("Your character cannot be shown: the game data lacks MESH\\BEING\\PLAYER\\FRAME\\");
              }),
              1)
        << (messages.empty() ? "" : messages.back());
    // ...and sees where they stand: a stand-in figure with their name, until the body stands.
    const auto stand_ins = [&] {
        return engine::query<engine::Entity, engine::With<local_body_status::LocalBodyStandIn>>(c.world()).count();
    };
    ASSERT_TRUE(c.frames_until([&] { return stand_ins() == 1; }));
    for (auto [e, figure] : engine::query<engine::Entity, const local_body_status::LocalBodyStandIn&>(c.world())) {
        (void)figure;
        EXPECT_TRUE(c.world().get<stand_in_figure::StandInFigure>(e));
        EXPECT_TRUE(c.world().get<engine::Children>(e)) << "the figure has a shape to see";
    }

    for (int i = 0; i < 200; ++i) c.frame();  // twenty seconds more
    const auto& tries = c.builds->tried_at;
    ASSERT_GE(tries.size(), 5u);
    EXPECT_LT(tries.size(), 20u) << "not one try per frame";
    for (std::size_t i = 2; i < tries.size(); ++i)
        EXPECT_GE(tries[i] - tries[i - 1], tries[i - 1] - tries[i - 2] - 0.11f) << "the waits never shrink";
    EXPECT_GE(tries.back() - tries[tries.size() - 2], 4.0f);

    c.builds->failing = 0;
    ASSERT_TRUE(c.frames_until([&] { return c.players() == 1; }));
    EXPECT_EQ(c.log->at(engine::log::Level::Error).size(), 1u);
    EXPECT_TRUE(c.frames_until([&] { return stand_ins() == 0; })) << "the stand-in goes when the body stands";
}

namespace {

constexpr const char* HILLS = "MAP\\10500.SCE";

// The sample game directory's world scene and its gate: the character stands
// at its spawn (128, 110); the gate's zone is x 124 … 132, z 98 … 102, and
// leads to the hills, arriving at (128, 120).
struct Traveller {
    Client c;
    explicit Traveller(bool refuse = false, yeln_test_game::LivingWorld world = {})
        : c(Living{.world = std::move(world), .refuse_transitions = refuse, .sample_game = true}) {
        c.enter_world();
    }
    // Walks the player towards the gate, a step a frame, until `arrived` or the zone is crossed.
    void walk_into_gate(const std::function<bool()>& arrived) {
        for (float z = 110.0f; z >= 99.0f && !arrived(); z -= 1.0f) {
            for (auto t : engine::query<engine::Mut<engine::Transform>, engine::With<PlayerCharacter>>(c.world()))
                t.write().translation = {128.0f, 2.5f, z};
            c.frame();
        }
    }
    std::size_t transition_requests() {
        std::size_t n = 0;
        for (const auto& f : c.server.world_frames()) n += f.find("\"type\":\"sceneTransition\"") != std::string::npos;
        return n;
    }
    bool loading_shown() { return c.world().get_resource<yeln_dfm_client::controller::loading::DfmLoadingState>()->visible; }
};

}  // namespace

TEST(PortalTravelEndToEnd, WalkingIntoTheGateShowsTheLoadingViewAndArrivesInTheHills) {
    Traveller t;
    ASSERT_EQ(t.c.portals().portals.size(), 1u) << "the sample's gate in front of the spawn";
    ASSERT_EQ(t.c.portals().portals[0].mesh_path, "EFFECT\\EFM\\M_SAMPLE_GATE.OBJ") << "found through the effect table";
    {
        // The gate decodes with its ribbon carrier and glowing card, and its clip beside it.
        const auto& archives = *t.c.world().get_resource<scene_state::DurizIrirCatalog>()->archives;
        const auto model = archives.read_file_by_path("EFFECT\\EFM\\M_SAMPLE_GATE.OBJ");
        ASSERT_TRUE(model);
        const auto mesh = yeln_thing::decoder::decode_thing_mesh(*model);
        ASSERT_TRUE(mesh) << mesh.error().message();
        std::map<std::uint32_t, std::size_t> kinds;
        for (const auto& sub : mesh->submeshes) {
            kinds[sub.footer_word] += 1;
            if (sub.footer_word == 3) EXPECT_EQ(sub.footer_scalars, (std::array<float, 2>{2.0f, 30.0f}));
        }
        EXPECT_EQ(kinds, (std::map<std::uint32_t, std::size_t>{{0, 4}, {1, 1}, {3, 1}}));
        const auto clip = archives.read_file_by_path("EFFECT\\EFM\\M_SAMPLE_GATE.ACT");
        ASSERT_TRUE(clip);
        EXPECT_TRUE(yeln_act::decode_act_animation(*clip));
    }
    bool shown = false;
    t.walk_into_gate([&] { return t.c.portals().transition.has_value(); });
    ASSERT_TRUE(t.c.portals().transition) << "the gate fired";
    ASSERT_TRUE(t.c.frames_until([&] {
        shown = shown || (t.loading_shown() && t.c.world().get_resource<yeln_dfm_client::controller::loading::DfmLoadingState>()
                                                       ->destination_map == std::optional<std::uint32_t>(10500));
        return t.c.scene() == HILLS && !t.c.portals().transition && t.c.players() == 1;
    }));
    EXPECT_TRUE(shown) << "the loading view covered the way";
    EXPECT_EQ(t.transition_requests(), 1u);
    const auto at = t.c.player_at();
    ASSERT_TRUE(at);
    EXPECT_FLOAT_EQ(at->x, 128.0f);
    EXPECT_FLOAT_EQ(at->z, 120.0f);
    EXPECT_EQ(t.c.portals().scene_path, HILLS);
    EXPECT_EQ(t.c.portals().portals.size(), 1u) << "the hills' gate home";
    EXPECT_FALSE(t.loading_shown());
}

// From the moment the gate asks for the hills until the hills' "sceneReady"
// no position goes up, however busy the frames: a flood of monsters arrives
// in the same frames (and each frame reports, its tenth of a second being
// the report period).
TEST(PortalTravelEndToEnd, NoPositionGoesUpFromTheRequestToTheNewScenesReadyAmidAFlood) {
    Traveller t(false, yeln_test_game::LivingWorld{.flood_mobs = 1000, .steady_flood_per_second = 500,
                                                   .steady_flood_seconds = 30});
    // The flood is under way before the walk.
    ASSERT_TRUE(t.c.frames_until([&] { return t.c.world().get_resource<net::server_event_apply::RemoteMobRegistry>()
                                                  ->entities.size() > 500; }));
    t.walk_into_gate([&] { return t.c.portals().transition.has_value(); });
    ASSERT_TRUE(t.c.portals().transition) << "the gate fired";
    ASSERT_TRUE(t.c.frames_until([&] { return t.c.scene() == HILLS && !t.c.portals().transition; }));
    // The kinds of what the server heard, in order.
    std::vector<std::string> heard;
    const auto listen = [&] {
        heard.clear();
        for (const auto& f : t.c.server.world_frames())
            for (const char* type : {"sceneTransition", "sceneReady", "position"})
                if (f.starts_with(std::string(R"({"type":")") + type + "\"")) heard.push_back(type);
    };
    // The player walks on in the hills until the server has heard him there:
    // it hears over a socket, so no fixed count of frames is enough.
    t.c.frames_until([&] {
        listen();
        const auto ready = std::find(std::ranges::find(heard, "sceneTransition"), heard.end(), "sceneReady");
        return ready != heard.end() && std::find(ready, heard.end(), "position") != heard.end();
    });
    listen();
    ASSERT_EQ(std::ranges::count(heard, "sceneTransition"), 1);
    const auto request = std::ranges::find(heard, "sceneTransition");
    const auto ready = std::find(request, heard.end(), "sceneReady");
    ASSERT_NE(ready, heard.end()) << "the hills were announced";
    EXPECT_EQ(std::count(request, ready, "position"), 0) << "positions between the request and the hills' ready";
    EXPECT_GT(std::count(ready, heard.end(), "position"), 0) << "positions go up again in the hills";
}

TEST(PortalTravelEndToEnd, ARefusedTransitionLeavesThePlayerWhereHeWas) {
    Traveller t(/*refuse=*/true);
    t.walk_into_gate([&] { return t.c.portals().transition.has_value(); });
    ASSERT_TRUE(t.c.portals().transition);
    ASSERT_TRUE(t.c.frames_until([&] { return !t.c.portals().transition; }));
    for (int i = 0; i < 20; ++i) t.c.frame();
    EXPECT_EQ(t.c.scene(), "MAP\\10300.SCE");
    EXPECT_EQ(t.transition_requests(), 1u) << "standing in the gate asks once";
    const auto at = t.c.player_at();
    ASSERT_TRUE(at);
    EXPECT_LT(at->z, 103.0f) << "still at the gate";
    EXPECT_FALSE(t.c.portals().armed);
    EXPECT_FALSE(t.loading_shown());
    EXPECT_EQ(t.c.world().get_resource<LoadRequests>()->by_scene.count(HILLS), 0u);
}

TEST(PortalTravelEndToEnd, TheServersChatLinesReachTheChatBox) {
    Traveller t;
    const auto has_greeting = [&] {
        for (const auto& m : t.c.world().get_resource<yeln_dfm_client::controller::chat::DfmChatState>()->messages)
            if (m.text == std::string(yeln_test_game::CHAT_SPEAKER) + ": " + yeln_test_game::CHAT_GREETING) return true;
        return false;
    };
    EXPECT_TRUE(t.c.frames_until(has_greeting));
}
