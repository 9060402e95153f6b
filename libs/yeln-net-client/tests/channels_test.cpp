/*
 * Tests the channels and the bridge that numbers world messages before queueing them. The bridge
 * test follows positions, which wait in an outbox until a control message takes or drops them. The
 * channel tests cover disconnection from both ends and the order of messages under several
 * senders.
 */
#include <gtest/gtest.h>

#include <thread>

#include "yeln_net_client/channels.hpp"

using namespace yeln_net_client;
namespace c2s = yeln_protocol::client_to_server;

namespace {
// Holds the far end of both channels, so a test can read what the bridge sends. The bridge gets a
// copy of the command sender but takes over the event receiver.
struct Bridge {
    std::pair<Sender<NetCommand>, Receiver<NetCommand>> commands = channel<NetCommand>();
    std::pair<Sender<NetEvent>, Receiver<NetEvent>> events = channel<NetEvent>();
    ChannelBridge bridge{commands.first, std::move(events.second), std::make_shared<PositionOutbox>()};

    // Empties the queue without blocking. std::get throws if a command is not SendWorld, which
    // fails the test.
    std::vector<SequencedWorldCommand> drain() {
        std::vector<SequencedWorldCommand> out;
        NetCommand c;
        while (commands.second.try_recv(c) == RecvStatus::Value) out.push_back(std::get<commands::SendWorld>(c).command);
        return out;
    }
    PositionOutboxState outbox() { return bridge.position_outbox->state; }
};
c2s::ClientToServer position(float x) { return {c2s::Position{{x, 0, 0}, 1, "MAP\\1.SCE", 0}}; }
c2s::ClientToServer chat() { return {c2s::Chat{}}; }
}  // namespace

TEST(ChannelBridge, PositionsWaitAndControlsCarryThem) {
    Bridge b;
    b.bridge.send_world_message(position(1));  // 1
    b.bridge.send_world_message(position(2));  // 2 replaces 1
    EXPECT_TRUE(b.drain().empty());
    b.bridge.send_world_message(chat());  // 3 carries position 2
    auto sent = b.drain();
    ASSERT_EQ(sent.size(), 1u);
    // Waiting positions use up sequence numbers too, so the first command to be sent is already
    // number 3.
    EXPECT_EQ(sent[0].sequence, 3u);
    ASSERT_TRUE(sent[0].preceding_position);
    EXPECT_EQ(sent[0].preceding_position->sequence, 2u);
    EXPECT_EQ(sent[0].preceding_position->position.position.x, 2.0f);
    EXPECT_FALSE(b.outbox().pending_position);
    EXPECT_EQ(b.outbox().last_control_sequence, 3u);

    // A resetting kind drops the waiting position; a control with none waiting still advances.
    b.bridge.send_world_message(position(4));  // 4
    b.bridge.send_world_message({c2s::SceneReady{}});  // 5
    b.bridge.send_world_message(chat());  // 6
    sent = b.drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].preceding_position);
    EXPECT_FALSE(sent[1].preceding_position);
    EXPECT_EQ(b.outbox().last_control_sequence, 6u);
}

TEST(Channels, SendFailsWithoutReceiverAndReceiverSeesDisconnection) {
    auto [tx, rx] = channel<int>();
    auto tx2 = tx;
    EXPECT_TRUE(tx.send(1));
    int v = 0;
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Value);
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Empty);
    {
        // Moving the sender into a local destroys it at the end of the block; tx2 alone then keeps
        // the channel connected.
        auto dropped = std::move(tx);
    }
    EXPECT_TRUE(tx2.send(2));
    { auto gone = std::move(tx2); }
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Value);  // sent before the last sender went
    EXPECT_EQ(v, 2);
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Disconnected);

    auto [tx3, rx3] = channel<int>();
    { auto gone = std::move(rx3); }
    EXPECT_FALSE(tx3.send(3));
}

TEST(Channels, ManyThreadsKeepPerSenderOrder) {
    auto [tx, rx] = channel<std::pair<int, int>>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread captures its own copy of the sender.
        threads.emplace_back([t, tx] {
            for (int i = 0; i < 1000; ++i) tx.send({t, i});
        });
    }
    for (auto& th : threads) th.join();
    // All senders have finished by now, so the first result other than Value means the queue is
    // drained. Threads may interleave, hence one expected counter per thread.
    std::array<int, 4> next{};
    std::pair<int, int> item;
    int count = 0;
    while (rx.try_recv(item) == RecvStatus::Value) {
        EXPECT_EQ(item.second, next[item.first]++);
        ++count;
    }
    EXPECT_EQ(count, 4000);
}
