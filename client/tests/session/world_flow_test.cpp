/*
 * Tests how the client enters and leaves the world, first through two pure decision functions
 * checked by tables, then through the plugin running in a small engine app. The app tests write
 * connect, disconnect, notice and error messages, step frames by hand, and read back the client
 * state, the resources and the outgoing messages. A message has no effect until the next frame
 * runs, so what shares a frame and what is split over two is part of each scenario.
 */
#include <gtest/gtest.h>

#include "../support/message_log.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "session/world_flow.hpp"

using namespace yeln_client;
using namespace yeln_client::net::world_flow;
using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;
using yeln_protocol::session::WorldClosedEvent;

namespace {
yeln_protocol::character::CharacterDto record(std::string id, std::string scene, std::uint32_t scene_id) {
    yeln_protocol::character::CharacterDto c;
    c.id = std::move(id);
    c.scene_path = std::move(scene);
    c.scene_id = scene_id;
    return c;
}
// The same id goes into the character list and into the selected session, so the two agree on
// which record is in play.
constexpr std::string_view ID_A = "00000000-0000-4000-8000-00000000000a";
}  // namespace

// A character record wins over the loaded terrain for both path and id. Without a record the path
// is the terrain's and the id is read from its file name, so "MAP\\+42.SCE" gives 42. A name with
// no number falls back to 10300, as does 4294967296, which is one more than 32 bits can hold. The
// last field is true only when the chosen path equals the loaded terrain character for character,
// so "map/10301.sce" does not count as loaded.
TEST(WorldFlow, SceneChoice) {
    const auto ann = record(std::string(ID_A), "MAP\\10301.SCE", 10301);
    const struct {
        const char* what;
        const yeln_protocol::character::CharacterDto* character;
        std::optional<std::string> terrain;
        GameplayScene scene;
    } cases[] = {
        {"record, other scene loaded", &ann, "MAP\\10300.SCE", {"MAP\\10301.SCE", 10301, false}},
        {"record, its scene loaded", &ann, "MAP\\10301.SCE", {"MAP\\10301.SCE", 10301, true}},
        {"record, same scene written otherwise", &ann, "map/10301.sce", {"MAP\\10301.SCE", 10301, false}},
        {"no record, numbered terrain", nullptr, "MAP\\+42.SCE", {"MAP\\+42.SCE", 42, true}},
        {"no record, terrain without a number", nullptr, "MAP\\TOWN.SCE", {"MAP\\TOWN.SCE", 10300, true}},
        {"no record, number too big", nullptr, "MAP\\4294967296.SCE", {"MAP\\4294967296.SCE", 10300, true}},
        {"nothing", nullptr, std::nullopt, {"MAP\\10300.SCE", 10300, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(choose_gameplay_scene(c.character, c.terrain), c.scene) << c.what;
}

// The rows fix the precedence: Intro ignores the close even with a leave running, and a running
// leave beats the refusal notice. Only after those does a refusal lead to an outcome that depends
// on the state.
TEST(WorldFlow, DisconnectClassification) {
    const WorldClosedEvent refused{4000, "previous_character_still_in_world"};
    // Differs from the refusal by one trailing space, so the reason has to match exactly; this one
    // ends in ForceLogin.
    const WorldClosedEvent other{4000, "previous_character_still_in_world "};
    const struct {
        ClientState state;
        bool leave_running;
        std::optional<WorldClosedEvent> notice;
        DisconnectAction action;
    } cases[] = {
        {ClientState::Intro, true, refused, DisconnectAction::Ignore},
        {ClientState::InGame, true, refused, DisconnectAction::GuardedLeave},
        {ClientState::LoginScreen, false, refused, DisconnectAction::AfterLogout},
        {ClientState::CharacterSelect, false, refused, DisconnectAction::AfterSelectLeave},
        {ClientState::InGame, false, refused, DisconnectAction::SwitchRefused},
        {ClientState::Splash, false, refused, DisconnectAction::SwitchRefused},
        {ClientState::CharacterCreate, false, other, DisconnectAction::ForceLogin},
        {ClientState::InGame, false, std::nullopt, DisconnectAction::ForceLogin},
    };
    for (const auto& c : cases) {
        // The rows carry no label, so state and leave flag are printed to identify a failing one.
        EXPECT_EQ(classify_disconnect(c.state, c.leave_running, c.notice), c.action)
            << client_state::to_string(c.state) << " leave=" << c.leave_running;
    }
}

namespace {

using test_support::Seen;

struct FlowApp {
    engine::App app;
    FlowApp() {
        app.init_resource<CameraMode>();
        app.init_resource<DfmCurrentScreen>();
        app.init_resource<scene_state::PendingSceneLoad>();
        app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
        // The selected record names scene 10301, which is the path and id the connect test expects
        // to be queued and announced.
        app.insert_resource(net::character_flow::CharacterSelectUiState{
            .characters = {record(std::string(ID_A), "MAP\\10301.SCE", 10301)}, .selected = 0});
        app.insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(ID_A)});
        app.init_resource<gameplay_leave::GameplayLeaveTransition>();
        app.add_message<yeln_net_client::WorldConnected>();
        app.add_message<yeln_net_client::WorldDisconnected>();
        app.add_message<yeln_net_client::ServerWorldEvent>();
        app.add_message<yeln_net_client::SendWorldMessage>();
        // Collects outgoing messages at the end of a frame, so tests can still look at them after
        // later frames have run.
        app.init_resource<Seen<yeln_net_client::SendWorldMessage>>();
        app.add_systems(engine::Last, test_support::record<yeln_net_client::SendWorldMessage>);
        app.init_state<ClientState>();
        app.add_plugins(plugin);
        frame();  // the first frame enters the start state; requests count from the next
    }
    engine::World& world() { return app.world(); }
    // A failed ASSERT returns from this function only; the calling test carries on.
    void frame() { ASSERT_TRUE(app.update()); }
    // Runs the frame that applies the change, so messages sent afterwards meet the new state.
    void go(ClientState s) {
        world().get_resource_mut<engine::NextState<ClientState>>()->set(s);
        frame();
    }
    ClientState state() { return world().get_resource<engine::State<ClientState>>()->get(); }
    template <class M>
    void send(M m) {
        world().get_resource_mut<engine::Messages<M>>()->write(std::move(m));
    }
    // Sends the server's notice only. The disconnect is a separate message, which lets a test
    // place frames or a connect between the two.
    void closed(std::string reason) {
        send(yeln_net_client::ServerWorldEvent{
            yeln_protocol::server_to_client::ServerToClient{WorldClosedEvent{4000, std::move(reason)}}});
    }
    // Counts are cumulative over the app's life: nothing empties the record between calls, so a
    // test compares totals.
    std::vector<yeln_protocol::client_to_server::SceneReady> ready() {
        std::vector<yeln_protocol::client_to_server::SceneReady> out;
        for (const auto& m : world().get_resource<Seen<yeln_net_client::SendWorldMessage>>()->all) {
            if (auto* r = std::get_if<yeln_protocol::client_to_server::SceneReady>(&m.message.payload)) out.push_back(*r);
        }
        return out;
    }
    // FlowApp does not register this resource itself, so it has to exist once the plugin is added;
    // the pointer is dereferenced unchecked.
    auto& entry() { return *world().get_resource_mut<loading_screen::GameplayEntryLoading>(); }
    auto& pending() { return *world().get_resource_mut<scene_state::PendingSceneLoad>(); }
};

}  // namespace

TEST(WorldFlow, ConnectedEntersTheGameQueuesAndAnnounces) {
    FlowApp t;
    t.go(ClientState::CharacterSelect);
    t.send(yeln_net_client::WorldConnected{});
    // Two connects in one frame must give two announcements, not one merged answer.
    t.send(yeln_net_client::WorldConnected{});
    t.frame();
    t.frame();
    EXPECT_EQ(t.state(), ClientState::InGame);
    EXPECT_EQ(t.world().get_resource<DfmCurrentScreen>()->screen, DfmScreenState::Gameplay);
    EXPECT_EQ(t.world().get_resource<CameraMode>()->value, 1);
    EXPECT_EQ(t.pending().path, "MAP\\10301.SCE");
    const auto ready = t.ready();
    // Must be an ASSERT, since the next lines index into the vector.
    ASSERT_EQ(ready.size(), 2u) << "one sceneReady per connect";
    EXPECT_EQ(ready[0].scene_id, 10301u);
    EXPECT_FALSE(ready[0].refresh_snapshot);

    // A reconnect in the world, behind an entry that targets the same scene:
    // nothing queued, no state change, announced again.
    t.pending() = {};
    // Moved off 1, the value set on entering the game, so that a second entry would show up as a
    // change.
    t.world().get_resource_mut<CameraMode>()->value = 0;
    // Differs from the record's path in case and separator yet counts as the same scene here,
    // unlike the exact comparison in SceneChoice.
    t.entry().begin("map/10301.sce", 0.0f);
    t.send(yeln_net_client::WorldConnected{});
    t.frame();
    EXPECT_FALSE(t.pending().path);
    EXPECT_EQ(t.world().get_resource<CameraMode>()->value, 0);
    EXPECT_EQ(t.ready().size(), 3u);
}

// Each scenario builds its own FlowApp, so no remembered notice, error or leave phase carries over
// to the next.
TEST(WorldFlow, DisconnectOutcomes) {
    // A refused character switch in the game: character select with the message.
    {
        FlowApp t;
        t.go(ClientState::InGame);
        t.entry().begin("MAP\\10301.SCE", 0.0f);
        t.closed("previous_character_still_in_world");
        // The notice gets a frame of its own, so the flow has to remember it until the disconnect
        // arrives a frame later.
        t.frame();
        t.send(yeln_net_client::WorldDisconnected{});
        t.frame();
        t.frame();
        EXPECT_EQ(t.state(), ClientState::CharacterSelect);
        EXPECT_EQ(t.world().get_resource<DfmCurrentScreen>()->screen, DfmScreenState::CharacterSelect);
        // The entry begun above must be dropped, or the loading target would outlive the world.
        EXPECT_FALSE(t.entry().target);
        EXPECT_TRUE(t.world().get_resource<gameplay_leave::GameplayLeaveRequested>()->value);
        const auto& lines = t.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], SWITCH_REFUSED_MESSAGE);
    }
    // A connect between the notice and the close forgets it: forced to login.
    {
        FlowApp t;
        t.go(ClientState::InGame);
        t.closed("previous_character_still_in_world");
        t.send(yeln_net_client::WorldConnected{});
        t.frame();
        t.send(yeln_net_client::WorldDisconnected{});
        t.frame();
        t.frame();
        EXPECT_EQ(t.state(), ClientState::LoginScreen);
        EXPECT_EQ(t.world().get_resource<DfmCurrentScreen>()->screen, DfmScreenState::Login);
    }
    // An unexpected end says on the login screen that the world was lost, and why.
    struct Lost {
        std::optional<std::string> network_error;
        std::optional<std::string> closed_reason;
        std::string sentence;
    };
    // The prefix picks the sentence: both "Malformed payload:" rows give the same text whatever
    // the detail, while a server's close reason is quoted in parentheses.
    const Lost losses[] = {
        {"Malformed payload: expected a JSON object", std::nullopt,
         "The connection to the world was lost: the server sent a message this client cannot read."},
        {"Malformed payload: the text frame is not valid UTF-8", std::nullopt,
         "The connection to the world was lost: the server sent a message this client cannot read."},
        {"Oversized payload: the message is larger than 16 MiB", std::nullopt,
         "The connection to the world was lost: the server sent a message larger than this client accepts."},
        {std::nullopt, "maintenance", "The connection to the world was lost: the server closed the world (maintenance)."},
        {std::nullopt, std::nullopt, "The connection to the world was lost: it closed without a word from the server."},
        // A web request's error is no reason of the world session.
        {"HTTP 500 from /api/game/social", std::nullopt,
         "The connection to the world was lost: it closed without a word from the server."},
    };
    for (const auto& lost : losses) {
        SCOPED_TRACE(lost.sentence);
        FlowApp t;
        // Registered per block because FlowApp leaves it out; the sentence is read back from here.
        t.app.init_resource<net::login_flow::LoginError>();
        t.go(ClientState::InGame);
        // The connect comes first and in its own frame, because a connect forgets errors seen
        // before it.
        t.send(yeln_net_client::WorldConnected{});
        t.frame();
        if (lost.network_error) t.send(yeln_net_client::NetworkErrorEvent{*lost.network_error});
        if (lost.closed_reason) t.closed(*lost.closed_reason);
        // Shares a frame with the error or notice, so the reason must be taken in before the
        // disconnect is handled.
        t.send(yeln_net_client::WorldDisconnected{});
        t.frame();
        t.frame();
        EXPECT_EQ(t.state(), ClientState::LoginScreen);
        EXPECT_EQ(t.world().get_resource<net::login_flow::LoginError>()->text, lost.sentence);
    }
    // An error of an earlier session is forgotten at the next connect.
    {
        FlowApp t;
        t.app.init_resource<net::login_flow::LoginError>();
        t.go(ClientState::InGame);
        // On its own this error would give the "cannot read" sentence; the connect in the next
        // frame has to clear it, which leaves the fallback text.
        t.send(yeln_net_client::NetworkErrorEvent{"Malformed payload: x"});
        t.frame();
        t.send(yeln_net_client::WorldConnected{});
        t.frame();
        t.send(yeln_net_client::WorldDisconnected{});
        t.frame();
        EXPECT_EQ(t.world().get_resource<net::login_flow::LoginError>()->text,
                  "The connection to the world was lost: it closed without a word from the server.");
    }
    // A guarded leave and the prologue: nothing forced.
    for (const bool in_intro : {false, true}) {
        FlowApp t;
        t.go(in_intro ? ClientState::Intro : ClientState::InGame);
        if (!in_intro) {
            // Sets the phase by hand to stand for a leave already under way; the Intro pass leaves
            // it at its initial value, so there the state alone must prevent the forced login.
            t.world().get_resource_mut<gameplay_leave::GameplayLeaveTransition>()->phase =
                gameplay_leave::LeavePhase::LoadingScene;
        }
        t.send(yeln_net_client::WorldDisconnected{});
        t.frame();
        t.frame();
        EXPECT_EQ(t.state(), in_intro ? ClientState::Intro : ClientState::InGame);
        EXPECT_FALSE(t.world().get_resource<gameplay_leave::GameplayLeaveRequested>()->value);
    }
}
