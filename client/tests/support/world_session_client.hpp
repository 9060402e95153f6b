#pragma once
// A headless client that logs in to the loopback game server and plays its
// one character into the world: the network path, the world events and the
// entry's loading screen, on 50 ms frames. Bodies need a game directory;
// without one a test puts its own spawners in through `setup`.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../forms/form_test_kit.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "instant_scene_loader.hpp"
#include "login_form_fixture.hpp"
#include "play_first_character.hpp"
#include "real_time_wait.hpp"
#include "server_event_fixture.hpp"
#include "temp_user_dir.hpp"
#include "net/net_integration.hpp"
#include "scene/loading_screen.hpp"
#include "session/gameplay_enter.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_test_game/server.hpp"

namespace test_support {

struct WorldSessionAccount {
    std::string email, password, character_id, character_name;
    bool game_master = false;
};

struct WorldSessionClient {
    TempUserDir user;
    std::unique_ptr<yeln_test_game::GameServer> own_server;
    yeln_test_game::GameServer& server;  // its own, or one several clients share
    form_test_kit::FormApp forms;
    WorldSessionAccount account;

    // `setup` adds the test's own resources and plugins before the start-up;
    // `extra_forms` (file name, form) are loaded beside the login form.
    WorldSessionClient(yeln_test_game::ServerOptions options, WorldSessionAccount who,
                       const std::filesystem::path* game_dir, const std::function<void(engine::App&)>& setup = {},
                       std::vector<std::pair<std::string, form_test_kit::DfmObject>> extra_forms = {})
        : WorldSessionClient(std::make_unique<yeln_test_game::GameServer>(std::move(options)), nullptr,
                             std::move(who), game_dir, setup, std::move(extra_forms)) {}
    // A client of a server that other clients of the test also play on.
    WorldSessionClient(yeln_test_game::GameServer& shared, WorldSessionAccount who,
                       const std::filesystem::path* game_dir, const std::function<void(engine::App&)>& setup = {},
                       std::vector<std::pair<std::string, form_test_kit::DfmObject>> extra_forms = {})
        : WorldSessionClient(nullptr, &shared, std::move(who), game_dir, setup, std::move(extra_forms)) {}

private:
    WorldSessionClient(std::unique_ptr<yeln_test_game::GameServer> own, yeln_test_game::GameServer* shared,
                       WorldSessionAccount who, const std::filesystem::path* game_dir,
                       const std::function<void(engine::App&)>& setup,
                       std::vector<std::pair<std::string, form_test_kit::DfmObject>> extra_forms)
        : own_server(std::move(own)), server(shared ? *shared : *own_server), account(std::move(who)) {
        auto character = yeln_test_game::make_character(account.character_id, account.character_name);
        character.has_seen_prologue = true;
        character.is_game_master = account.game_master;
        server.add_account({account.email, "Pilot", account.password, {}, {character}});
        auto& app = forms.app();
        forms.add_form(login_form(), "FORMLOGIN.DFM");
        for (auto& [file, form] : extra_forms) forms.add_form(std::move(form), file);
        app.insert_resource(engine::Time<>{});
        app.init_resource<engine::Time<engine::Real>>();
        app.init_resource<engine::Time<engine::Virtual>>();
        app.insert_resource(yeln_net_client::NetClientConfig{
            server.base_url(), server.base_url(), server.websocket_url(), server.base_url() + "/yeln-native/version.json"});
        server_event_fixture::insert_borrowed_resources(app);
        app.init_resource<yeln_client::scene_state::PendingGameplaySpawnOverride>();
        app.init_resource<yeln_client::scene_loader::SceneLoadProgress>();
        app.init_resource<yeln_client::dfm_buff_status_ui::DfmBuffStatusState>();
        app.init_resource<yeln_client::auth_scene::AuthCameraPlayback>();
        if (setup) setup(app);
        app.add_plugins(yeln_net_client::YelnNetClientPlugin{});
        app.add_plugins(yeln_client::net::YelnClientNetIntegrationPlugin{});
        app.init_state<yeln_client::client_state::ClientState>();
        // The network integration brings the server-event plugin.
        app.add_plugins(yeln_client::gameplay_enter::plugin, yeln_client::loading_screen::plugin);
        app.init_resource<PlayRequest>();
        app.add_systems(engine::Update, instant_scene_loader, play_first_character);
        forms.start();
        // After the start-up, which opens the (absent) configured game directory.
        if (game_dir) {
            auto game = yeln_client::scene_state::load_game_catalog(*game_dir);
            EXPECT_TRUE(game) << game.error();
            if (game) app.insert_resource(std::move(*game));
        }
        forms.toggle("FORMLOGIN.DFM");
    }

public:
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
    // The pointer, driven as a player does, one frame per step. Positions
    // are logical pixels; a node's centre is zero before its first layout.
    glm::vec2 centre(engine::Entity node) {
        const auto* t = world().get<engine::UiGlobalTransform>(node);
        const auto* c = world().get<engine::ComputedNode>(node);
        return t && c ? t->translation * c->inverse_scale_factor : glm::vec2{};
    }
    void cursor(glm::vec2 at) {
        world().get_mut<engine::Window>(forms.window()).write().set_physical_cursor_position(at);
        frame();
    }
    void button(engine::MouseButton b, engine::ButtonState s) {
        engine::inject_mouse_button(world(), b, s, forms.window());
        frame();
    }
    void drag(glm::vec2 from, glm::vec2 to) {
        cursor(from);
        button(engine::MouseButton::Left, engine::ButtonState::Pressed);
        cursor((from + to) / 2.0f);
        cursor(to);
        button(engine::MouseButton::Left, engine::ButtonState::Released);
    }
    void click(glm::vec2 at, engine::MouseButton b = engine::MouseButton::Left) {
        cursor(at);
        button(b, engine::ButtonState::Pressed);
        button(b, engine::ButtonState::Released);
    }
    // Logs in and asks to play the character; the world entry follows in later frames.
    void log_in_and_play() {
        world().get_resource_mut<engine::NextState<yeln_client::client_state::ClientState>>()->set(
            yeln_client::client_state::ClientState::LoginScreen);
        frame();
        world().get_resource_mut<engine::Messages<yeln_net_client::LoginRequested>>()->write(
            {account.email, account.password});
        ASSERT_TRUE(frames_until([&] {
            return !world().get_resource<yeln_client::net::character_flow::CharacterSelectUiState>()->characters.empty();
        }));
        world().get_resource_mut<PlayRequest>()->play = true;
    }
};

}  // namespace test_support
