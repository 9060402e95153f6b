#pragma once
// The client's game-side plugins in one headless app against a loopback game
// server: it logs in, plays the first character through the entry, and
// shows the world the server sends, on the sample game directory or, without
// one, with recording stand-ins for the player bodies.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "../forms/form_test_kit.hpp"
#include "../support/instant_scene_loader.hpp"
#include "../support/login_form_fixture.hpp"
#include "../support/play_first_character.hpp"
#include "../support/real_time_wait.hpp"
#include "../support/server_event_fixture.hpp"
#include "../support/temp_user_dir.hpp"
#include "../world_events/local_player_fixture.hpp"
#include "net/net_integration.hpp"
#include "scene/loading_screen.hpp"
#include "session/gameplay_enter.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_test_game/server.hpp"

namespace test_support {

struct WorldSessionClient {
    static constexpr const char* EMAIL = "pilot@example.test";
    static constexpr const char* PASSWORD = "correct horse";
    static constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000000a";

    TempUserDir user;
    yeln_test_game::GameServer server;
    form_test_kit::FormApp forms;
    std::shared_ptr<local_player_fixture::SpawnLog> bodies = std::make_shared<local_player_fixture::SpawnLog>();

    // `extra` adds the test's own resources and systems before the start-up.
    WorldSessionClient(yeln_test_game::ServerOptions options, const std::filesystem::path* game_dir,
                       const std::function<void(engine::App&)>& extra = {})
        : server(std::move(options)) {
        using namespace yeln_client;
        auto character = yeln_test_game::make_character(CHARACTER_ID, "Wanderer");
        character.has_seen_prologue = true;
        server.add_account({EMAIL, "Pilot", PASSWORD, {}, {character}});
        auto& app = forms.app();
        forms.add_form(login_form(), "FORMLOGIN.DFM");
        app.insert_resource(engine::Time<>{});
        app.init_resource<engine::Time<engine::Real>>();
        app.init_resource<engine::Time<engine::Virtual>>();
        app.insert_resource(yeln_net_client::NetClientConfig{
            server.base_url(), server.base_url(), server.websocket_url(), server.base_url() + "/yeln-native/version.json"});
        server_event_fixture::insert_borrowed_resources(app);
        // Bodies need game data: stand-ins that record what was asked for.
        if (!game_dir) app.insert_resource(local_player_fixture::recording_spawners(bodies));
        app.init_resource<scene_state::PendingGameplaySpawnOverride>();
        app.init_resource<scene_loader::SceneLoadProgress>();
        app.init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
        app.init_resource<auth_scene::AuthCameraPlayback>();
        app.add_plugins(yeln_net_client::YelnNetClientPlugin{});
        app.add_plugins(net::YelnClientNetIntegrationPlugin{});
        app.init_state<client_state::ClientState>();
        // The network integration brings the server-event plugin.
        app.add_plugins(gameplay_enter::plugin, loading_screen::plugin);
        app.init_resource<PlayRequest>();
        app.add_systems(engine::Update, instant_scene_loader, play_first_character);
        if (extra) extra(app);
        forms.start();
        // After the start-up, which opens the (absent) configured game directory.
        if (game_dir) {
            auto game = scene_state::load_game_catalog(*game_dir);
            EXPECT_TRUE(game) << game.error();
            if (game) app.insert_resource(std::move(*game));
        }
        forms.toggle("FORMLOGIN.DFM");
    }
    engine::World& world() { return forms.world(); }
    void frame() {
        const auto d = std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(0.05f));
        world().get_resource_mut<engine::Time<>>()->advance_by(d);
        world().get_resource_mut<engine::Time<engine::Real>>()->update_with_duration(d);
        forms.frame();
    }
    bool frames_until(const std::function<bool()>& done) {
        return test_support::frames_until(done, [&] { frame(); }, std::chrono::milliseconds(5));
    }
    // Logs in and asks to play; the caller checks HasFatalFailure().
    void log_in_and_play() {
        using namespace yeln_client;
        world().get_resource_mut<engine::NextState<client_state::ClientState>>()->set(
            client_state::ClientState::LoginScreen);
        frame();
        world().get_resource_mut<engine::Messages<yeln_net_client::LoginRequested>>()->write({EMAIL, PASSWORD});
        ASSERT_TRUE(frames_until(
            [&] { return !world().get_resource<net::character_flow::CharacterSelectUiState>()->characters.empty(); }));
        world().get_resource_mut<PlayRequest>()->play = true;
    }
};

}  // namespace test_support
