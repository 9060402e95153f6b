// The log lines of received server messages and network errors.

#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "net/net_event_log.hpp"
#include "yeln_protocol/snapshot.hpp"

using namespace yeln_client;
namespace server = yeln_protocol::server_to_client;

// The level is looked up from the message kind alone, while the text needs the whole message
// because it prints counts and ids. An empty level means the kind is not logged at all, which
// differs from Trace.
TEST(NetEventLog, LinesAndLevelsByMessage) {
    using engine::log::Level;
    yeln_protocol::snapshot::SnapshotEvent snapshot;
    snapshot.players.resize(2);
    snapshot.npcs.emplace(3);  // mobs absent: counted as 0
    yeln_protocol::snapshot::MobSnapshotChunkEvent chunk;
    chunk.scene_id = 10300;
    // The index counts from zero but the log line counts from one, so index 0 of 4 is expected as
    // "chunk=1/4".
    chunk.chunk_index = 0;
    chunk.chunk_count = 4;
    chunk.mobs.resize(5);
    yeln_protocol::snapshot::MobSnapshotEvent mobs;
    mobs.scene_id = 7;

    const struct {
        server::ServerToClient message;
        Level level;
        std::string line;
    } cases[] = {
        {{snapshot}, Level::Info, "Client received Snapshot: players=2, mobs=0, npcs=3"},
        {{chunk}, Level::Debug, "Client received MobSnapshotChunk: scene=10300, chunk=1/4, mobs=5"},
        {{mobs}, Level::Debug, "Client received MobSnapshot: scene=7, mobs=0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server_event_log_level(c.message.kind()), c.level) << c.line;
        EXPECT_EQ(server_event_log_text(c.message), c.line);
    }
    for (auto kind : {server::ServerKind::MobTransform, server::ServerKind::MobVitals,
                      server::ServerKind::PlayerTransform})
        EXPECT_FALSE(server_event_log_level(kind));
    EXPECT_EQ(server_event_log_level(server::ServerKind::GuildSnapshot), Level::Trace);
    // The error text is quoted and escaped, so a line break inside it appears as a backslash and
    // an n and the entry stays on one line.
    EXPECT_EQ(network_error_log_line("lost \"link\"\n"), "Client received NetworkErrorEvent: \"lost \\\"link\\\"\\n\"");
}

TEST(NetEventLog, FrequentUpdatesLogNothing) {
    engine::App app;
    app.add_message<yeln_net_client::ServerWorldEvent>().add_message<yeln_net_client::NetworkErrorEvent>();
    app.add_systems(engine::Update, handle_net_events_system);
    auto& messages = *app.world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>();
    server::ServerToClient transform;
    // The payload is chosen by position, so this relies on the ServerKind values matching the
    // order of the payload's alternatives.
    transform.payload.emplace<static_cast<std::size_t>(server::ServerKind::MobTransform)>();
    for (int i = 0; i < 300; ++i) messages.write({transform});
    // The capture starts before the update, because the system writes its lines while the update
    // runs.
    engine::log::Capture capture;
    ASSERT_TRUE(app.update());
    EXPECT_EQ(capture.count_containing("Client received"), 0u);

    // The same capture is still counting. It stood at zero after 300 transforms, so the single
    // match comes from this error.
    app.world().get_resource_mut<engine::Messages<yeln_net_client::NetworkErrorEvent>>()->write({"gone"});
    ASSERT_TRUE(app.update());
    EXPECT_EQ(capture.count_containing("Client received NetworkErrorEvent: \"gone\""), 1u);
}
