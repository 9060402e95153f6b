/*
 * Runs the plugin inside a real engine App while the test stands in for the network side: messages
 * written to the world must come out as commands on one channel, and events pushed into the other
 * must change resources and messages. Each test builds its own Rig, queues messages or events,
 * calls update for one frame and then looks at the results. Items queued before the same update
 * check how the plugin orders and filters them within a frame. Commands are compared by their
 * variant index alone, so their contents are not checked here.
 */
#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "yeln_net_client/plugin.hpp"

using namespace yeln_net_client;
namespace c2s = yeln_protocol::client_to_server;
namespace s2c = yeln_protocol::server_to_client;

namespace {

const yeln_types::CharacterId HERO = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-00000000000a");
const yeln_types::CharacterId OTHER = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-00000000000b");

// An app with the plugin whose bridge the test drives: the test holds the far
// ends of both channels, so commands and events are seen and made here.
struct Rig {
    engine::App app;
    std::optional<Receiver<NetCommand>> commands;
    std::optional<Sender<NetEvent>> events;

    // The config goes in before the plugin, since the first test checks that a resource already
    // present is kept. The bridge goes in after it, so the channel ends held here belong to the
    // bridge the world has at the first update.
    Rig() {
        NetClientConfig config;
        config.auth_url = config.game_server_url = "http://127.0.0.1:9";
        config.version_manifest_url = "http://127.0.0.1:9/v";
        config.websocket_url = "ws://127.0.0.1:9/world";
        app.insert_resource(config);
        app.add_plugins(YelnNetClientPlugin{});
        auto [ctx, crx] = channel<NetCommand>();
        auto [etx, erx] = channel<NetEvent>();
        app.insert_resource(ChannelBridge(std::move(ctx), std::move(erx), std::make_shared<PositionOutbox>()));
        commands.emplace(std::move(crx));
        events.emplace(std::move(etx));
    }
    // Copies the messages still held, from the oldest id up to but not including next_id, and
    // consumes none. T must already be registered in the world, as the pointer is not checked.
    template <class T>
    std::vector<T> read() {
        std::vector<T> out;
        auto* m = app.world().get_resource<engine::Messages<T>>();
        for (std::uint64_t id = m->oldest_id(); id < m->next_id(); ++id) out.push_back(*m->at(id));
        return out;
    }
    // Empties the command channel, so a call returns only what was sent since the one before. The
    // numbers are positions in the NetCommand variant; reordering its alternatives changes the
    // values the tests expect.
    std::vector<std::size_t> sent() {
        std::vector<std::size_t> out;
        NetCommand c;
        while (commands->try_recv(c) == RecvStatus::Value) out.push_back(c.index());
        return out;
    }
    NetConnectionState state() { return *app.world().get_resource<NetConnectionState>(); }
};

}  // namespace

TEST(NetPlugin, KeepsResourcesInsertedBeforeAndForwardsRequestsInTableOrder) {
    Rig rig;
    EXPECT_EQ(rig.app.world().get_resource<NetClientConfig>()->websocket_url, "ws://127.0.0.1:9/world");
    EXPECT_EQ(rig.state(), NetConnectionState::Disconnected);
    auto& w = rig.app.world();
    // Written in another order than the one expected below: logout stands before the logins and
    // the disconnect comes last, yet the logins must lead and the disconnect must precede the
    // chat.
    w.get_resource_mut<engine::Messages<LogoutRequested>>()->write({});
    w.get_resource_mut<engine::Messages<LoginRequested>>()->write({"a", "b"});
    w.get_resource_mut<engine::Messages<LoginRequested>>()->write({"c", "d"});
    w.get_resource_mut<engine::Messages<SendWorldMessage>>()->write({c2s::ClientToServer{c2s::Chat{}}});
    w.get_resource_mut<engine::Messages<SendWorldMessage>>()->write(
        {c2s::ClientToServer{c2s::Position{{1, 2, 3}, 1, "S", 0}}});
    w.get_resource_mut<engine::Messages<WorldDisconnectRequested>>()->write({});
    ASSERT_TRUE(rig.app.update());
    // Login twice, logout, disconnect, then the chat; the position only waits in the outbox.
    EXPECT_EQ(rig.sent(), (std::vector<std::size_t>{0, 0, 1, 14, 13}));
    EXPECT_TRUE(w.get_resource<ChannelBridge>()->position_outbox->state.pending_position.has_value());
}

// Closing the game asks for a disconnect and the exit in one frame; the
// disconnect then waits for the quit's farewell, which says "leaveWorld"
// first. Had it gone ahead, the farewell would find no session to leave.
TEST(NetPlugin, ADisconnectInTheExitFrameIsLeftToTheFarewell) {
    Rig rig;
    auto& w = rig.app.world();
    w.get_resource_mut<engine::Messages<WorldDisconnectRequested>>()->write({});
    w.get_resource_mut<engine::Messages<engine::AppExit>>()->write(engine::AppExit::success());
    w.get_resource_mut<engine::Messages<LogoutRequested>>()->write({});
    ASSERT_TRUE(rig.app.update());
    EXPECT_EQ(rig.sent(), (std::vector<std::size_t>{1})) << "only the logout";
    // No new AppExit is written for this frame. The single 14 also shows that the disconnect held
    // back in the frame before is not sent late.
    w.get_resource_mut<engine::Messages<WorldDisconnectRequested>>()->write({});
    ASSERT_TRUE(rig.app.update());
    EXPECT_EQ(rig.sent(), (std::vector<std::size_t>{14})) << "without an exit the disconnect goes";
}

TEST(NetPlugin, EventDrainUpdatesStateAndFiltersStaleSessions) {
    Rig rig;
    auto& w = rig.app.world();
    engine::log::Capture capture;
    rig.events->send(LoginFailed{"invalid_credentials"});
    rig.events->send(LoginFailed{"invalid_credentials"});
    ASSERT_TRUE(rig.app.update());
    EXPECT_EQ(rig.state(), NetConnectionState::Failed);
    EXPECT_EQ(rig.read<LoginFailed>().size(), 2u);

    rig.events->send(LoginSucceeded{{}, "Hero"});
    // Set by hand before the update, because world events are compared with this id as they are
    // drained: HERO's is passed on, OTHER's is dropped with a log line.
    w.get_resource_mut<SelectedCharacterSession>()->character_id = HERO;
    rig.events->send(WorldConnected{});
    const auto closed = s2c::ServerToClient{yeln_protocol::session::WorldClosedEvent{}};
    rig.events->send(events::ServerWorld{HERO, closed});
    rig.events->send(events::ServerWorld{OTHER, closed});
    rig.events->send(events::CharacterDeleted{HERO});
    ASSERT_TRUE(rig.app.update());
    EXPECT_EQ(rig.state(), NetConnectionState::InGame);
    EXPECT_EQ(w.get_resource<AccountSession>()->display_name, "Hero");
    EXPECT_EQ(rig.read<ServerWorldEvent>().size(), 1u);
    EXPECT_EQ(capture.count_containing("Dropped world event from stale character session"), 1u);
    EXPECT_EQ(rig.sent(), (std::vector<std::size_t>{7, 3}));  // social snapshot, then the list after the deletion

    // The order matters: the disconnect is drained first and clears the selected character, so
    // HERO's event right behind it no longer matches and takes the drop count from 1 to 2.
    rig.events->send(WorldDisconnected{});
    rig.events->send(events::ServerWorld{HERO, closed});  // the session that just ended
    ASSERT_TRUE(rig.app.update());
    EXPECT_EQ(rig.state(), NetConnectionState::Connected);
    EXPECT_FALSE(w.get_resource<SelectedCharacterSession>()->character_id);
    EXPECT_EQ(capture.count_containing("Dropped world event from stale character session"), 2u);

    rig.events->send(events::LoggedOut{});
    ASSERT_TRUE(rig.app.update());
    EXPECT_EQ(rig.state(), NetConnectionState::Disconnected);
    EXPECT_FALSE(w.get_resource<AccountSession>()->display_name);
}
