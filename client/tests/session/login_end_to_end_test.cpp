// Start, splash, login against the loopback game server (a wrong password,
// then the right one) and the character list, in one headless app.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/input/input.hpp"
#include "../forms/form_test_kit.hpp"
#include "../support/real_time_wait.hpp"
#include "session/login_flow.hpp"
#include "net/net_integration.hpp"
#include "scene/embedded_assets.hpp"
#include "session/engine_splash.hpp"
#include "../support/login_form_fixture.hpp"
#include "../support/temp_user_dir.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using client_state::ClientState;

namespace {

// Used for the account on the server and for typing. The request check in the first test repeats
// the password as a literal, so change both together.
constexpr const char* EMAIL = "pilot@example.test";
constexpr const char* PASSWORD = "correct horse";

// One inner list for each CharacterListLoaded message, so a list that arrives twice shows up as a
// second entry.
struct CharacterLists {
    std::vector<std::vector<std::string>> names;
};
// Runs in Last, after the frame's other schedules, and so catches messages written earlier in the
// same frame.
void record_lists(engine::MessageReader<yeln_net_client::CharacterListLoaded> lists, engine::ResMut<CharacterLists> out) {
    for (const auto& list : lists.read()) {
        std::vector<std::string> names;
        for (const auto& c : list.characters) names.push_back(c.name);
        out.write().names.push_back(std::move(names));
    }
}

// Members are built in this order and destroyed in reverse. The user directory exists before the
// app starts and outlives it, and the server is still up while the app is taken down.
struct Client {
    test_support::TempUserDir user;
    yeln_test_game::GameServer server;
    form_test_kit::FormApp forms;

    Client() {
        // The single character "Wanderer" is what the first test expects to find in the list.
        server.add_account({EMAIL, "Pilot", PASSWORD, {}, {yeln_test_game::make_character(
                                                               "0a1b2c3d-0000-4000-8000-00000000000a", "Wanderer")}});
        auto& app = forms.app();
        forms.add_form(test_support::login_form(), "FORMLOGIN.DFM");
        app.insert_resource(engine::Time<>{});
        // An empty image under the logo's id gives the splash an entry to find, with no picture to
        // decode.
        app.world().get_resource_mut<engine::Assets<engine::Image>>()->insert(embedded_assets::engine_logo().id(),
                                                                               engine::Image{});
        // Every address comes from the running server, so it has to be constructed before this
        // point.
        app.insert_resource(yeln_net_client::NetClientConfig{
            server.base_url(), server.base_url(), server.websocket_url(), server.base_url() + "/yeln-native/version.json"});
        app.add_plugins(yeln_net_client::YelnNetClientPlugin{});
        app.add_plugins(net::YelnClientNetIntegrationPlugin{});
        app.init_state<ClientState>();
        app.add_plugins(engine_splash::plugin);
        app.init_resource<CharacterLists>();
        app.add_systems(engine::Last, record_lists);
        forms.start();
        forms.toggle("FORMLOGIN.DFM");
    }
    engine::World& world() { return forms.world(); }
    ClientState state() { return world().get_resource<engine::State<ClientState>>()->get(); }
    // One frame of `dt` seconds on the fake clock.
    void frame(float dt = 0.25f) {
        world().get_resource_mut<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(dt)));
        forms.frame();
    }
    // Frames until `done`, giving the network thread real time in between.
    bool frames_until(const std::function<bool()>& done) {
        return test_support::frames_until(done, [&] { frame(0.016f); }, std::chrono::milliseconds(10));
    }
    // Replaces the whole content of the box directly, without focus or key events.
    void type(std::string_view box, std::string text) {
        world().get_mut<yeln_dfm_client::widget::DfmEdit>(*forms.control("FORMLOGIN.DFM", box)).write().text = std::move(text);
    }
    // A click on the login button, as the widgets report it.
    void click_login() {
        // The message carries the button's entity besides its name and id. The entity is found by
        // component id 30, the same id that goes into the message. The click takes effect in the
        // next frame, as this only writes the message.
        engine::Entity button{};
        for (auto [e, control] : engine::query<engine::Entity, const yeln_dfm_client::widget::DfmControl&>(world()))
            if (control.component_id == 30u) button = e;
        world().get_resource_mut<engine::Messages<yeln_dfm_client::form::lifecycle::DfmControlActivated>>()->write(
            {"FORMLOGIN", "GUIBUTTON", "buttonlogin", 30, std::nullopt, *forms.instance("FORMLOGIN.DFM"), button});
    }
    std::optional<std::string> error() { return world().get_resource<net::login_flow::LoginError>()->code; }
};

}  // namespace

// Runs the whole path in one app, so every step starts from what the one before left behind.
TEST(LoginEndToEnd, SplashThenWrongPasswordThenTheCharacterList) {
    Client c;
    // A frame of no length enters the start state without using up any splash time.
    c.frame(0.0f);
    ASSERT_EQ(c.state(), ClientState::Splash);
    ASSERT_NE(c.world().get_resource<engine_splash::EngineSplashState>(), nullptr);
    // No login scene behind the splash here: the login screen comes with the fallback.
    for (int i = 0; i < 79; ++i) c.frame();
    // 79 frames of 0.25 s make 19.75 s, still inside the splash. The next one reaches 20 s, and
    // one more lets the state switch take effect.
    EXPECT_EQ(c.state(), ClientState::Splash);
    c.frame();
    c.frame();
    ASSERT_EQ(c.state(), ClientState::LoginScreen);

    // A wrong password: a click on the login button.
    c.type("EditID", std::string(" ") + EMAIL + " ");
    c.type("EditPassword", "wrong password");
    c.click_login();
    // The answer comes from another thread, so the number of frames is not fixed; the test waits
    // for the result instead.
    ASSERT_TRUE(c.frames_until([&] { return c.error().has_value(); }));
    EXPECT_EQ(c.error(), "invalid_credentials");
    EXPECT_EQ(c.state(), ClientState::LoginScreen);

    // The right one, with Enter.
    c.type("EditPassword", PASSWORD);
    // The first box still holds the address from the failed try. The key is released only after a
    // frame, so that frame sees it held down.
    engine::inject_key(c.world(), engine::KeyCode::Enter, engine::Key::of(engine::NamedKey::Enter), engine::ButtonState::Pressed);
    c.frame();
    engine::inject_key(c.world(), engine::KeyCode::Enter, engine::Key::of(engine::NamedKey::Enter), engine::ButtonState::Released);
    ASSERT_TRUE(c.frames_until([&] { return !c.world().get_resource<CharacterLists>()->names.empty(); }));
    // Exactly one list: the failed login must not have led to one.
    EXPECT_EQ(c.world().get_resource<CharacterLists>()->names,
              (std::vector<std::vector<std::string>>{{"Wanderer"}}));
    EXPECT_EQ(c.state(), ClientState::CharacterSelect);
    EXPECT_FALSE(c.error());

    // The server saw both logins; no password reached its log.
    std::vector<std::string> paths;
    for (const auto& r : c.server.requests()) {
        paths.push_back(r.method + " " + r.target);
        EXPECT_EQ(r.body.find("correct horse"), std::string::npos) << r.target;
        EXPECT_EQ(r.body.find("wrong password"), std::string::npos) << r.target;
    }
    // The wrong and the right password each give one game-login; only the second goes on to the
    // session login and the list. Requests to other targets are left out of the comparison, but a
    // repeated or reordered one of these makes it fail.
    const std::vector<std::string> logins = {"POST /api/auth/game-login", "POST /api/auth/game-login", "POST /api/login",
                                             "GET /api/game/characters"};
    std::vector<std::string> seen;
    for (const auto& p : paths)
        if (std::find(logins.begin(), logins.end(), p) != logins.end()) seen.push_back(p);
    EXPECT_EQ(seen, logins);
}

// The typed password is correct, so the error can only come from the scripted answer. The server's
// "rate_limited" reaches the form as "login_rate_limited", so the code is translated on the way.
TEST(LoginEndToEnd, ScriptedServerErrorsReachTheLoginForm) {
    Client c;
    c.server.script({"POST", "/api/auth/game-login", 429, yeln_test_game::error_body("error", "rate_limited"), 1});
    // Goes straight to the login screen instead of sitting through the splash.
    c.world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::LoginScreen);
    c.frame();
    c.type("EditID", EMAIL);
    c.type("EditPassword", PASSWORD);
    c.click_login();
    ASSERT_TRUE(c.frames_until([&] { return c.error().has_value(); }));
    EXPECT_EQ(c.error(), "login_rate_limited");
}
