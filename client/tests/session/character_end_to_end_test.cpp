// Login, character select, create (a name the rules refuse, one the server
// refuses, one it takes), delete with the confirmation box, and play, in one
// headless app against the loopback game server.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "../forms/screen_test_kit.hpp"
#include "../support/real_time_wait.hpp"
#include "hud/character_name.hpp"
#include "session/character_flow.hpp"
#include "session/login_flow.hpp"
#include "net/net_integration.hpp"
#include "../support/character_screens_fixture.hpp"
#include "../support/login_form_fixture.hpp"
#include "../support/temp_user_dir.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using client_state::ClientState;
namespace character_flow = yeln_client::net::character_flow;

namespace {

constexpr const char* EMAIL = "pilot@example.test";
constexpr const char* PASSWORD = "correct horse";
const std::string WANDERER_ID = "0a1b2c3d-0000-4000-8000-00000000000a";

// Holds the loopback server and the headless client for one test. Member order matters: members
// are destroyed in reverse, so the app goes down while the server and the user directory still
// exist, and the server is up before the constructor asks it for its addresses.
struct Client {
    test_support::TempUserDir user;
    yeln_test_game::GameServer server;
    screen_test_kit::ScreenApp screen;

    Client() {
        auto wanderer = yeln_test_game::make_character(WANDERER_ID, "Wanderer");
        // The play step at the end checks this record again: it expects the play request to be
        // marked as a returning player's and to carry this same scene path.
        wanderer.has_seen_prologue = true;
        wanderer.scene_path = "MAP\\10300.SCE";
        server.add_account({EMAIL, "Pilot", PASSWORD, {}, {wanderer}});
        // This account never logs in. It exists to hold the name "Taken", so that a name the
        // client's own rules accept is still refused by the server.
        server.add_account({"other@example.test", "Other", "other pass", {},
                            {yeln_test_game::make_character("0a1b2c3d-0000-4000-8000-0000000000ff", "Taken")}});
        screen.add_form(test_support::login_form(), "FORMLOGIN.DFM");
        screen.add_form(test_support::hero_select_form(), "FORMHEROSELECT.DFM");
        screen.add_form(test_support::message_box_form(), "FORMMESSAGEBOX.DFM");
        auto& app = screen.app();
        // The addresses come from the running server rather than from constants, and the resource
        // is in place before the network plugins are added.
        app.insert_resource(yeln_net_client::NetClientConfig{
            server.base_url(), server.base_url(), server.websocket_url(), server.base_url() + "/yeln-native/version.json"});
        app.add_plugins(yeln_net_client::YelnNetClientPlugin{});
        app.add_plugins(net::YelnClientNetIntegrationPlugin{});
        app.init_state<ClientState>();
        app.init_resource<dfm_create_ui::CreateDescriptionScrollSetup>();
        app.add_systems(engine::Update, dfm_character_select_ui::tick_character_select_ui,
                        dfm_create_ui::tick_create_ui_labels, dfm_create_name::tick_create_name_field);
        // Both message types are recorded from before the first frame, so the counts at the end of
        // the test cover the whole run.
        screen.record<character_flow::CharacterPlayRequested>();
        screen.record<yeln_net_client::CharacterDeleteRequested>();
        screen.start();
        screen.open("FORMLOGIN.DFM");
        // Setting NextState only asks for the change; the frame that follows applies it, which is
        // why a test finds LoginScreen as soon as the constructor returns.
        world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::LoginScreen);
        screen.frame();
    }
    engine::World& world() { return screen.world(); }
    ClientState state() { return world().get_resource<engine::State<ClientState>>()->get(); }
    const character_flow::CharacterSelectUiState& select() {
        return *world().get_resource<character_flow::CharacterSelectUiState>();
    }
    const character_flow::CharacterCreateUiState& create_ui() {
        return *world().get_resource<character_flow::CharacterCreateUiState>();
    }
    // Frames until `done`, giving the network thread real time in between.
    bool frames_until(const std::function<bool()>& done) {
        // The result tells whether the condition was met, so callers assert on it before they read
        // or index what they waited for.
        return test_support::frames_until(done, [&] { screen.frame(); }, std::chrono::milliseconds(10));
    }
    // Replaces the whole text of the box without going through key input, so successive names need
    // no clearing. The control must exist, as the lookup is dereferenced unchecked.
    void type(std::string_view form, std::string_view box, std::string text) {
        world().get_mut<yeln_dfm_client::widget::DfmEdit>(*screen.control(form, box)).write().text = std::move(text);
    }
    void click(std::string_view form, std::string_view control) {
        screen.click(*screen.control(form, control));
        screen.frame();
    }
    // The login fixture's controls overlap: its button is reported as the widgets would.
    void click_login() {
        // The message carries the form's name without its extension, while the lookups use the
        // full file name. No frame is run here: the caller's wait delivers the press.
        const auto button = *screen.control("FORMLOGIN.DFM", "buttonlogin");
        world().get_resource_mut<engine::Messages<yeln_dfm_client::form::lifecycle::DfmControlActivated>>()->write(
            {"FORMLOGIN", "GUIBUTTON", "buttonlogin", 30, std::nullopt, *screen.instance("FORMLOGIN.DFM"), button});
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& c : select().characters) out.push_back(c.name);
        return out;
    }
    // Gives the POST requests under the characters path in the order the server logged them, each
    // as target, space, body. The prefix takes in creation and deletion alike.
    std::vector<std::string> character_calls() {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            if (r.target.starts_with("/api/game/characters") && r.method == "POST") out.push_back(r.target + " " + r.body);
        return out;
    }
};

}  // namespace

TEST(CharacterEndToEnd, LoginSelectCreateDeleteAndPlay) {
    Client c;
    ASSERT_EQ(c.state(), ClientState::LoginScreen);
    c.type("FORMLOGIN.DFM", "EditID", EMAIL);
    c.type("FORMLOGIN.DFM", "EditPassword", PASSWORD);
    c.click_login();
    ASSERT_TRUE(c.frames_until([&] { return !c.select().characters.empty(); }));
    EXPECT_EQ(c.state(), ClientState::CharacterSelect);
    EXPECT_EQ(c.names(), std::vector<std::string>{"Wanderer"});

    // The select screen shows the character in the first slot.
    c.screen.open("FORMHEROSELECT.DFM");
    c.screen.frames(2);
    bool shown = false;
    // The marker limits the search to the slots' name captions, so the same text in another
    // caption does not count.
    for (auto [caption, marker] :
         engine::query<const yeln_dfm_client::widget::DfmCaption&, const dfm_character_select_ui::HeroSlotName&>(c.world())) {
        (void)marker;
        shown |= caption.text == "Wanderer";
    }
    EXPECT_TRUE(shown);

    // New character: a name the rules refuse never leaves the client.
    c.click("FORMHEROSELECT.DFM", "ButtonNew");
    c.screen.frames(2);
    ASSERT_EQ(c.state(), ClientState::CharacterCreate);
    c.type("FORMHEROSELECT.DFM", "EditCreateName", "Admin");
    c.click("FORMHEROSELECT.DFM", "CreateBtn0");
    // Read straight after the click's single frame, with no wait: this refusal needs no answer
    // from the server.
    EXPECT_EQ(c.create_ui().name_error, std::string(character_name::MSG_FORBIDDEN));
    // A name another account holds: the server refuses and the error shows.
    c.type("FORMHEROSELECT.DFM", "EditCreateName", "Taken");
    c.click("FORMHEROSELECT.DFM", "CreateBtn0");
    ASSERT_TRUE(c.frames_until([&] { return c.create_ui().name_error.has_value(); }));
    // The pending flag must be down again, because the next name is tried from this same screen
    // without pressing ButtonNew.
    EXPECT_FALSE(c.create_ui().create_pending);
    EXPECT_EQ(c.state(), ClientState::CharacterCreate);
    // A free one: created, listed, selected, and back on the select screen.
    c.click("FORMHEROSELECT.DFM", "Arrow2163_1");
    c.type("FORMHEROSELECT.DFM", "EditCreateName", "tarin");
    c.click("FORMHEROSELECT.DFM", "CreateBtn0");
    // Waits for the longer list and the state change together, so the checks below do not depend
    // on both arriving in the same frame.
    ASSERT_TRUE(c.frames_until([&] { return c.names().size() == 2 && c.state() == ClientState::CharacterSelect; }));
    // The name was typed as "tarin" but is listed as "Tarin". The request body checked at the end
    // has the capital too, so the client changes it before sending.
    EXPECT_EQ(c.names(), (std::vector<std::string>{"Wanderer", "Tarin"}));
    EXPECT_EQ(c.select().selected, 1u);
    EXPECT_EQ(c.select().characters[1].class_index, 1);

    // Delete the new one through the confirmation box.
    c.click("FORMHEROSELECT.DFM", "ButtonDel");
    c.screen.frames(3);
    // ButtonDel only marks the deletion as pending; the list shrinks after button1 confirms it.
    ASSERT_TRUE(c.select().pending_delete);
    c.click("FORMMESSAGEBOX.DFM", "button1");
    ASSERT_TRUE(c.frames_until([&] { return c.names().size() == 1; }));
    EXPECT_EQ(c.names(), std::vector<std::string>{"Wanderer"});
    // The selection was 1, which no longer exists in a list of one, so it must fall back to 0.
    EXPECT_EQ(c.select().selected, 0u);

    // Play the returning character: the world entry's point is reached.
    c.click("FORMHEROSELECT.DFM", "ButtonPlay");
    c.screen.frames(2);
    const auto& played = c.screen.recorded<character_flow::CharacterPlayRequested>();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0].returning_player);
    EXPECT_EQ(played[0].character_id.to_string(), WANDERER_ID);
    EXPECT_EQ(played[0].scene_path, "MAP\\10300.SCE");
    EXPECT_EQ(c.state(), ClientState::InGame);
    EXPECT_EQ(c.world().get_resource<yeln_net_client::SelectedCharacterSession>()->character_id->to_string(),
              WANDERER_ID);

    // What the server was asked: two creations and one deletion.
    const auto calls = c.character_calls();
    // Three calls from four attempts: "Admin" was stopped in the client, leaving "Taken", "Tarin"
    // and the deletion. The assertion also guards the indexing below.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[0].find("\"name\":\"Taken\""), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find("\"name\":\"Tarin\""), std::string::npos) << calls[1];
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the call begins with the delete path.
    EXPECT_EQ(calls[2].rfind("/api/game/characters/delete", 0), 0u) << calls[2];
    EXPECT_EQ(c.screen.recorded<yeln_net_client::CharacterDeleteRequested>().size(), 1u);
}
