#pragma once
// One world session: the connection, its writer and its reader.

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "task/session_parts.hpp"
#include "websocket/connection.hpp"
#include "yeln_net_client/channels.hpp"
#include "yeln_net_client/error.hpp"

namespace yeln_net_client::task {

inline constexpr std::chrono::seconds KEEPALIVE_PERIOD{10};

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// When the next keepalive ping is due: at once when the writer starts, then a
// full period after each tick is taken. A tick taken late is not made up, so
// a stalled writer sends one ping, not one per missed period.
class KeepaliveSchedule {
public:
    explicit KeepaliveSchedule(std::chrono::steady_clock::time_point start) : due_(start) {}
    bool due(std::chrono::steady_clock::time_point now) const { return now >= due_; }
    void taken(std::chrono::steady_clock::time_point now) { due_ = now + KEEPALIVE_PERIOD; }
    std::chrono::steady_clock::time_point next() const { return due_; }

private:
    std::chrono::steady_clock::time_point due_;
};

// The position to send ahead of control message `control_sequence`, given the
// one it carried, the slot and the last position sent. May mark the slot seen.
std::optional<SequencedPosition> position_before_control(const PositionSlot& slot, std::uint64_t& seen_version,
                                                         std::uint64_t control_sequence,
                                                         const std::optional<SequencedPosition>& preceding,
                                                         std::uint64_t last_sent);

struct SessionInputs {
    Sender<NetEvent> events;
    std::optional<std::string> cookie;
    std::string world_url;
    std::shared_ptr<CommandQueue> queue;     // reading end for the writer
    std::shared_ptr<PositionSlot> slot;      // reading end for the writer
    std::shared_ptr<PositionOutbox> outbox;  // shared with the game
    std::shared_ptr<std::atomic<std::uint64_t>> generation;
    yeln_types::CharacterId character;
    std::optional<std::string> origin;
    std::uint64_t session_generation = 0;
};

// `now` is the keepalive's clock (tests pass a manual one).
boost::asio::awaitable<void> run_writer(std::shared_ptr<websocket::Connection> connection,
                                        std::shared_ptr<Shutdown> shutdown, std::shared_ptr<CommandQueue> queue,
                                        std::shared_ptr<PositionSlot> slot,
                                        SteadyNow now = [] { return std::chrono::steady_clock::now(); });

boost::asio::awaitable<void> run_reader(std::shared_ptr<websocket::Connection> connection, Sender<NetEvent> events,
                                        std::shared_ptr<std::atomic<std::uint64_t>> generation,
                                        std::uint64_t session_generation, yeln_types::CharacterId character,
                                        SlotWriter slot, std::shared_ptr<PositionOutbox> outbox,
                                        ShutdownSender shutdown);

// Opens the session and runs it until its reader or writer ends.
boost::asio::awaitable<std::expected<void, NetError>> run_websocket(SessionInputs inputs);

}  // namespace yeln_net_client::task
