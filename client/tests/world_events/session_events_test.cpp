// The arms for transition answers, chat lines, game-master grants, NPC
// placement changes, item-use results and the world's close, through the intake in a headless
// app: each case sets the world up, sends one event and reads what changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "world_events/intake.hpp"
#include "world_events/plugin.hpp"
#include "../support/server_event_fixture.hpp"

using namespace yeln_client;
using namespace yeln_client::net::server_event_apply;
namespace ctl = yeln_dfm_client::controller;
namespace session = yeln_protocol::session;
using yeln_protocol::server_to_client::ServerToClient;

namespace {

// The scene every case starts in. The pending transitions below aim at MAP\10500.SCE instead, so
// the current scene and the target always differ.
constexpr std::string_view SCENE = "MAP\\10300.SCE";

// Records what the code under test logs. Text is compared whole and together with its level, so a
// reworded message or a changed level in the client breaks the checks that use it.
struct Lines : engine::log::Layer {
    std::vector<std::pair<engine::log::Level, std::string>> lines;
    void on_record(const engine::log::Record& r) override {
        // Records of other targets are dropped, so the count of transform lines at the end of the
        // file sees only this module's output.
        if (r.target == LOG_TARGET) lines.emplace_back(r.level, r.message);
    }
    bool has(engine::log::Level level, std::string_view text) const {
        for (const auto& [l, m] : lines)
            if (l == level && m == text) return true;
        return false;
    }
};

// One headless app plus one log layer, built anew for each case. The order of the members matters:
// layer is initialised from log, so log has to be declared before it. The destructor body runs
// before any member is destroyed, so the layer is unregistered while the app still exists.
struct ArmApp {
    engine::App app;
    std::shared_ptr<Lines> log = std::make_shared<Lines>();
    std::size_t layer = engine::log::add_layer(log);
    ArmApp() {
        server_event_fixture::build_app(app, client_state::ClientState::InGame, SCENE,
                                        yeln_types::CharacterId::parse("00000000-0000-0000-0000-000000000001"));
        // Both resources go in by hand because pending() and chat_lines() reach them through
        // res(), which needs them present.
        app.insert_resource(scene_portals::ScenePortals{});
        app.insert_resource(ctl::chat::DfmChatState{});
    }
    ~ArmApp() { engine::log::remove_layer(layer); }
    engine::World& world() { return app.world(); }
    template <class T>
    T& res() {
        // The looked-up pointer is dereferenced unchecked, so T must already be a resource of the
        // world when this is called.
        return *world().get_resource_mut_untracked<T>();
    }
    // Delivers one event and runs exactly one frame. The flush follows the update so that world
    // changes the frame left queued, such as despawns, are applied before a case reads the result.
    void send(ServerToClient event) {
        res<engine::Messages<yeln_net_client::ServerWorldEvent>>().write(yeln_net_client::ServerWorldEvent{std::move(event)});
        app.update();
        world().flush();
    }
    scene_portals::ScenePortals& portals() { return res<scene_portals::ScenePortals>(); }
    const std::deque<std::string>& messages() { return res<dfm_system_message_ui::DfmSystemMessageState>().lines; }
    // Flattens each message to channel|text|flags so that a whole chat box can be compared at
    // once; Ann's "hello" on say becomes "say|Ann: hello|0".
    std::vector<std::string> chat_lines() {
        std::vector<std::string> out;
        for (const auto& m : res<ctl::chat::DfmChatState>().messages) out.push_back(m.channel + "|" + m.text + "|" + std::to_string(m.flags));
        return out;
    }
    // A pending portal transition with this id.
    void pending(std::string id) {
        // Only the id and the target path are set. scene_to_load stays empty, which lets a case
        // tell whether an acceptance was applied to this transition.
        portals().transition = scene_portals::PortalTransition{.transition_id = std::move(id), .target_scene_path = "MAP\\10500.SCE"};
        portals().armed = false;
    }
};

// Only id and path vary; scene_id stays 10500 even when the path names another scene. In the
// login-scene case the refusal therefore has to come from the path, not from the number.
ServerToClient accepted(std::string id, std::string path) {
    session::SceneTransitionAcceptedEvent e;
    e.transition_id = std::move(id);
    e.scene_path = std::move(path);
    e.scene_id = 10500;
    e.position = {128.0f, 10.0f, 120.0f};
    e.yaw_degrees = 90.0f;
    return ServerToClient{e};
}
ServerToClient rejected(std::string id) { return ServerToClient{session::SceneTransitionRejectedEvent{std::move(id), "closed"}}; }
ServerToClient chat(std::string channel, std::string from, std::string text, bool gm = false) {
    yeln_protocol::social_state::ChatEvent e;
    e.message.channel_key = std::move(channel);
    e.message.from = std::move(from);
    e.message.text = std::move(text);
    // The flag ends up in the flags field of the chat box entry: true gives 1, false gives 0.
    e.message.is_game_master = gm;
    return ServerToClient{e};
}
ServerToClient gm(const std::string& action) { return ServerToClient{session::GameMasterCommandEvent{action, "GM: " + action}}; }

}  // namespace

// Each row prepares the app, sends one answer and checks the result. What decides most rows is
// whether the answer's id equals the pending one.
TEST(SessionEventArms, TransitionAnswers) {
    using engine::log::Level;
    const struct {
        const char* name;
        std::function<void(ArmApp&)> before;
        ServerToClient event;
        std::function<void(ArmApp&)> check;
    } cases[] = {
        {"the pending transition accepted", [](ArmApp& t) { t.pending("t-1"); }, accepted("t-1", "MAP\\10500.SCE"),
         [](ArmApp& t) {
             // An ASSERT returns from the enclosing function, here the lambda, so a failure skips
             // the dereferences below it while the loop still goes on to the next row.
             ASSERT_TRUE(t.portals().transition);
             EXPECT_EQ(t.portals().transition->scene_to_load, "MAP\\10500.SCE");
             EXPECT_EQ(t.portals().transition->spawn_override->yaw_degrees, 90.0f);
             EXPECT_TRUE(t.log->has(Level::Info, "Scene transition accepted for transition ID: t-1"));
         }},
        {"a stale acceptance", [](ArmApp& t) { t.pending("t-2"); }, accepted("t-1", "MAP\\10500.SCE"),
         [](ArmApp& t) {
             ASSERT_TRUE(t.portals().transition);
             // The answer names t-1 while t-2 is pending, so the transition survives and gets no
             // scene to load.
             EXPECT_FALSE(t.portals().transition->scene_to_load);
         }},
        {"an order with none pending", [](ArmApp&) {}, accepted("server-ordered", "MAP\\10500.SCE"),
         [](ArmApp& t) {
             ASSERT_TRUE(t.portals().transition);
             // With nothing pending there is no id to mismatch: the acceptance itself creates the
             // transition, under the server's id.
             EXPECT_EQ(t.portals().transition->transition_id, "server-ordered");
             EXPECT_EQ(t.portals().transition->scene_to_load, "MAP\\10500.SCE");
         }},
        {"the login scene, spelt otherwise", [](ArmApp& t) { t.pending("t-1"); }, accepted("t-1", "map/100.sce"),
         [](ArmApp& t) {
             EXPECT_FALSE(t.portals().transition) << "refused, not loaded";
             EXPECT_FALSE(t.portals().armed);
             ASSERT_EQ(t.messages().size(), 1u);
             EXPECT_EQ(t.messages().back(), "Teleport failed: Scene 100 is the login/auth scene.");
             EXPECT_TRUE(t.log->has(Level::Error,
                                    "Scene transition accepted auth scene map/100.sce during gameplay transition; "
                                    "canceling to avoid loading-screen deadlock."));
         }},
        {"the pending transition refused", [](ArmApp& t) { t.pending("t-1"); }, rejected("t-1"),
         [](ArmApp& t) {
             // The ids match, so the refusal ends the transition, and the portals stay disarmed
             // afterwards.
             EXPECT_FALSE(t.portals().transition);
             EXPECT_FALSE(t.portals().armed);
             EXPECT_TRUE(t.log->has(Level::Error, "Scene transition rejected: closed (ID: t-1)"));
         }},
        {"another transition refused", [](ArmApp& t) { t.pending("t-2"); }, rejected("t-1"),
         [](ArmApp& t) {
             EXPECT_TRUE(t.portals().transition) << "only logs";
             EXPECT_TRUE(t.log->has(Level::Error, "Scene transition rejected: closed (ID: t-1)"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app per row keeps transitions, messages and log lines of one row out of the next.
        ArmApp t;
        c.before(t);
        t.send(c.event);
        c.check(t);
    }
}

TEST(SessionEventArms, ChatLinesReachTheChatBoxUnlessBlocked) {
    ArmApp t;
    // The event carries the sender's name, so the block has to match on the name "BOB" and not on
    // "id-1".
    t.res<ctl::dialog::DfmMsnState>().blocked = {{"id-1", "BOB"}};
    t.send(chat("say", "Ann", "hello"));
    t.send(chat("TELL", "  bob ", "psst"));  // blocked: blanks round the name, other letter case
    t.send(chat("say", "  bob ", "hi all"));  // the same sender elsewhere is shown
    t.send(chat("tell", "Gm", "listen", true));
    // Three of the four lines arrive. Blanks are ignored only for the block check: the shown text
    // keeps the name as sent, "  bob ".
    EXPECT_EQ(t.chat_lines(),
              (std::vector<std::string>{"say|Ann: hello|0", "say|  bob : hi all|0", "tell|Gm: listen|1"}));
    // Only the blocked message used the upper-case TELL, so this line proves that receipt is
    // logged even when the chat box never gets the message.
    EXPECT_TRUE(t.log->has(engine::log::Level::Info, "Received chat message on channel TELL."));
}

TEST(SessionEventArms, GameMasterCommands) {
    const struct {
        const char* action;
        // The expected state after one command sent to a fresh app. openTeleport sets both flags
        // without a grant before it, and the last row shows that actions are matched by exact
        // letter case.
        game_master::GameMasterState after;
    } cases[] = {{"granted", {true, false}}, {"openTeleport", {true, true}}, {"revoked", {false, false}},
                 {"OPENTELEPORT", {false, false}}};
    for (const auto& c : cases) {
        ArmApp t;
        t.send(gm(c.action));
        EXPECT_EQ(t.res<game_master::GameMasterState>(), c.after) << c.action;
        // The server's text is shown even for the unrecognised OPENTELEPORT, which leaves the
        // state unchanged.
        ASSERT_EQ(t.messages().size(), 1u) << c.action;
        EXPECT_EQ(t.messages().back(), std::string("GM: ") + c.action);
    }
}

TEST(SessionEventArms, ADeletedPlacementTakesItsTreeAndTheSelection) {
    ArmApp t;
    const auto npc = t.world().spawn(RemoteNpc{"npc-7"});
    // A child of the NPC, there to show that the deletion takes the whole tree and not just its
    // root.
    const auto child = t.world().spawn(engine::ChildOf{npc});
    const auto other = t.world().spawn(RemoteNpc{"npc-8"});
    t.res<net::combat_sync::SelectedTarget>().npc_id = "npc-7";
    t.res<ctl::hud::DfmTargetHudState>() = ctl::hud::DfmTargetHudState{.kind = "npc", .name = "Smith", .target_id = "npc-7", .hp_ratio = 0.5};

    // A placement without an entity leaves the selection alone, even when it names it.
    t.world().despawn(other);
    // Selected only after its entity is gone, so the event's id matches the selection but no
    // entity.
    t.res<net::combat_sync::SelectedTarget>().npc_id = "npc-8";
    t.send(ServerToClient{session::NpcPlacementDeletedEvent{"npc-8", 10300}});
    EXPECT_EQ(t.res<net::combat_sync::SelectedTarget>().npc_id, "npc-8");
    EXPECT_EQ(t.res<ctl::hud::DfmTargetHudState>().name, "Smith");

    // The HUD needs no reset here: it still describes npc-7, because the event before left it
    // alone.
    t.res<net::combat_sync::SelectedTarget>().npc_id = "npc-7";
    t.send(ServerToClient{session::NpcPlacementDeletedEvent{"npc-7", 10300}});
    EXPECT_FALSE(t.world().is_alive(npc));
    EXPECT_FALSE(t.world().is_alive(child));
    EXPECT_FALSE(t.res<net::combat_sync::SelectedTarget>().npc_id);
    // The whole HUD state goes back to its defaults, not just the target id.
    EXPECT_EQ(t.res<ctl::hud::DfmTargetHudState>(), ctl::hud::DfmTargetHudState{});
    EXPECT_TRUE(t.log->has(engine::log::Level::Info, "Received NpcPlacementDeleted for NPC npc-7"));
}

TEST(SessionEventArms, AppearanceChangesAndTheWorldsCloseAreLogged) {
    ArmApp t;
    const auto npc = t.world().spawn(RemoteNpc{"npc-7"});
    session::NpcAppearanceChangedEvent changed;
    changed.placement_id = "npc-7";
    t.send(ServerToClient{changed});
    // The NPC outlives an appearance change, unlike a deleted placement.
    EXPECT_TRUE(t.world().is_alive(npc));
    EXPECT_TRUE(t.log->has(engine::log::Level::Info, "Received NpcAppearanceChanged for NPC npc-7"));
    t.send(ServerToClient{session::WorldClosedEvent{4000, "server restart"}});
    EXPECT_TRUE(t.log->has(engine::log::Level::Warn, "World closed by server. Code: 4000, Reason: server restart"));
}

namespace {

TEST(SessionEventArms, AFailedItemUseRollsBackThePredictedTransform) {
    using yeln_client::net::predicted_actions::PredictedLocalPlayerActions;
    ArmApp t;
    // Inserted only when absent, so a resource the app already set up is not replaced.
    if (!t.world().contains_resource<PredictedLocalPlayerActions>()) t.world().insert_resource(PredictedLocalPlayerActions{});
    // Fetches the resource again on each use instead of holding one reference across the updates.
    const auto predicted = [&]() -> PredictedLocalPlayerActions& { return t.res<PredictedLocalPlayerActions>(); };
    const auto [started, sequence] = predicted().begin_transform(
        {yeln_protocol::client_to_server::SkillTargetRequest::Player{"00000000-0000-0000-0000-000000000002"}}, "TRANSFORM");
    // The steps below need a prediction that is really pending; had none started, the rollback
    // checks would mean nothing.
    ASSERT_TRUE(started);
    // Built from the returned sequence number, so the test doesn't depend on where numbering
    // starts. The reason is the text of the failed event sent further down.
    const std::string rejected_line =
        "Transform local presentation rejected: sequence=" + std::to_string(sequence) + " reason=Not now";

    t.send(ServerToClient{yeln_protocol::inventory::ItemUseResultEvent{true, "Potion used"}});
    EXPECT_TRUE(predicted().pending_transform) << "a success leaves the prediction alone";
    EXPECT_EQ(t.messages().back(), "System: Potion used");

    // The event names no transform; a failed item use alone is enough to roll back the pending
    // one.
    t.send(ServerToClient{yeln_protocol::inventory::ItemUseResultEvent{false, "Not now"}});
    EXPECT_FALSE(predicted().pending_transform);
    EXPECT_TRUE(t.log->has(engine::log::Level::Info, rejected_line));
    EXPECT_EQ(t.messages().back(), "Item use failed: Not now");

    // Nothing left to roll back: the message alone, no second rejection line.
    t.send(ServerToClient{yeln_protocol::inventory::ItemUseResultEvent{false, "Still no"}});
    EXPECT_EQ(t.messages().back(), "Item use failed: Still no");
    // Counted by prefix, so a second rejection would be noticed whatever its sequence or reason.
    // Two failures were sent, but only the first found something pending.
    EXPECT_EQ(std::ranges::count_if(t.log->lines, [](const auto& l) { return l.second.starts_with("Transform local"); }), 1);
}

}  // namespace
