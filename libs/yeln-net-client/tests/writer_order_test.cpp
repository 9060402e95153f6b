/*
 * Tests the world session's writer at two levels. The first test calls position_before_control
 * directly with a table of carried positions, slot values and control numbers. The second runs
 * run_writer as a coroutine on a local io_context, with a clock the test moves by hand and a
 * connection that counts calls. No network or real waiting is involved: the writer advances only
 * inside io.poll().
 */
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include "task/world_session.hpp"

using namespace yeln_net_client;
using namespace yeln_net_client::task;

namespace {
// The position itself stays value-initialized, so the cases are told apart by sequence number
// alone.
SequencedPosition pos(std::uint64_t n) { return SequencedPosition{{}, n}; }
}  // namespace

TEST(WriterOrder, PositionBeforeControlKeepsSequenceOrder) {
    struct Case {
        const char* what;
        std::optional<std::uint64_t> preceding;
        std::optional<std::uint64_t> slot;  // a new, unseen slot value
        std::uint64_t control;
        std::uint64_t last_sent;
        std::optional<std::uint64_t> expect;
        bool slot_seen_after;
    };
    const Case cases[] = {
        {"newer slot value than the carried one", 7, 9, 10, 5, 9, true},
        {"slot value after the control stays for later", 7, 12, 10, 5, 7, false},
        {"equal numbers: the slot's copy", 8, 8, 10, 5, 8, true},
        {"carried position already sent", 4, std::nullopt, 10, 5, std::nullopt, false},
        {"nothing waiting", std::nullopt, std::nullopt, 10, 0, std::nullopt, false},
        {"first position of the session", 1, std::nullopt, 2, 0, 1, false},
        {"position equal to the last sent is not sent again", 5, 5, 10, 5, std::nullopt, true},
    };
    for (const auto& c : cases) {
        PositionSlot slot;
        slot.writers = 1;
        std::uint64_t seen = 0;
        if (c.slot) {
            slot.write(pos(*c.slot));
        }
        // Read after the write, so that seen == before_version afterwards means the call consumed
        // the slot's value. With slot 12 and control 10 the two must differ, or position 12 would
        // never be sent later.
        const auto before_version = slot.version;
        std::optional<SequencedPosition> preceding;
        if (c.preceding) preceding = pos(*c.preceding);
        const auto got = position_before_control(slot, seen, c.control, preceding, c.last_sent);
        // In the first row 7 and 9 are both below control 10 and above last_sent 5, and the newer
        // one, 9, is expected.
        EXPECT_EQ(got ? std::optional<std::uint64_t>(got->sequence) : std::nullopt, c.expect) << c.what;
        // Rows without a slot value have nothing to consume, so their slot_seen_after is not read.
        if (c.slot) {
            EXPECT_EQ(seen == before_version, c.slot_seen_after) << c.what;
        }
    }
    // A closed slot offers nothing.
    PositionSlot closed;
    // Position 3 lies between last_sent 0 and control 10, so only the slot being closed can hold
    // it back. Unlike the slots above, this one never has writers set.
    closed.write(pos(3));
    std::uint64_t seen = 0;
    EXPECT_FALSE(position_before_control(closed, seen, 10, std::nullopt, 0));
}

namespace {

// A connection that only counts what the writer sends.
struct CountingConnection final : websocket::Connection {
    int pings = 0, texts = 0, closes = 0;
    boost::asio::awaitable<websocket::Incoming> read() override { co_return websocket::Incoming{}; }
    boost::asio::awaitable<std::expected<void, std::string>> send_text(std::string) override {
        ++texts;
        co_return std::expected<void, std::string>{};
    }
    boost::asio::awaitable<std::expected<void, std::string>> ping() override {
        ++pings;
        co_return std::expected<void, std::string>{};
    }
    boost::asio::awaitable<void> close() override {
        ++closes;
        co_return;
    }
    void drop() override {}
};

}  // namespace

TEST(WriterKeepalive, AStallGivesOnePingAndThePeriodGoesOn) {
    boost::asio::io_context io;
    auto connection = std::make_shared<CountingConnection>();
    auto shutdown = std::make_shared<Shutdown>();
    auto queue = std::make_shared<CommandQueue>();
    auto slot = std::make_shared<PositionSlot>();
    ShutdownSender shutdown_sender(shutdown);
    SlotWriter slot_writer(slot);
    // The manual clock starts far ahead of the real one, so the writer's real
    // timer never fires: it runs only when the test wakes it.
    auto clock = std::chrono::steady_clock::now() + std::chrono::hours(1);
    // The clock is captured by reference, so each advance changes the time the writer reads. The
    // coroutine first runs at the io.poll() below.
    boost::asio::co_spawn(io, run_writer(connection, shutdown, queue, slot, [&] { return clock; }),
                          boost::asio::detached);
    // The clock must move before the notify, so that the resumed writer sees the new time. poll()
    // runs what is ready and returns without waiting for timers.
    const auto advance = [&](std::chrono::steady_clock::duration by) {
        clock += by;
        slot->wake->notify();  // what the timer would do once the time has come
        io.poll();
    };

    io.poll();
    EXPECT_EQ(connection->pings, 1) << "the first tick is due at once";
    advance(std::chrono::seconds(9));
    EXPECT_EQ(connection->pings, 1);

    advance(KEEPALIVE_PERIOD * 100 + std::chrono::milliseconds(3500));  // the writer stalled
    EXPECT_EQ(connection->pings, 2) << "one ping for the late tick, no catch-up burst";
    advance(KEEPALIVE_PERIOD - std::chrono::milliseconds(1));
    EXPECT_EQ(connection->pings, 2) << "the next tick is a full period after the late one";
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(connection->pings, 3);
    // Three steps of exactly one period give one ping each: 3 + 3 = 6.
    for (int i = 0; i < 3; ++i) advance(KEEPALIVE_PERIOD);
    EXPECT_EQ(connection->pings, 6);

    shutdown_sender.fire();
    io.poll();
    EXPECT_EQ(connection->closes, 1);
    EXPECT_EQ(connection->texts, 0);
}
