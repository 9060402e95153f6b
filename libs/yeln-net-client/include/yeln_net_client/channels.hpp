#pragma once
// The game's end of the two channels to the network thread, and the
// position outbox that keeps only the newest player position.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <concurrentqueue/concurrentqueue.h>

#include "yeln_net_client/commands.hpp"
#include "yeln_net_client/events.hpp"

namespace yeln_net_client {

namespace detail {
template <class T>
struct ChannelState {
    moodycamel::ConcurrentQueue<T> queue;
    std::atomic<std::int64_t> senders{0};
    std::atomic<bool> receiver_alive{true};
};
}  // namespace detail

// Unbounded, first in first out per sender, any number of senders. A send
// fails only when the receiver is gone; the receiver sees "disconnected" once
// every sender is gone and the queue is empty.
template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { ++state_->senders; }
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) ++state_->senders;
    }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() {
        if (state_) --state_->senders;
    }
    bool send(T value) const {
        if (!state_ || !state_->receiver_alive.load()) return false;
        return state_->queue.enqueue(std::move(value));
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

enum class RecvStatus { Value, Empty, Disconnected };

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    ~Receiver() {
        if (state_) state_->receiver_alive.store(false);
    }
    RecvStatus try_recv(T& out) const {
        if (state_->queue.try_dequeue(out)) return RecvStatus::Value;
        if (state_->senders.load() > 0) return RecvStatus::Empty;
        // The last sender may have sent just before going away.
        return state_->queue.try_dequeue(out) ? RecvStatus::Value : RecvStatus::Disconnected;
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

struct PositionOutboxState {
    std::optional<SequencedPosition> pending_position;
    std::uint64_t last_control_sequence = 0;
};

struct PositionOutbox {
    std::mutex mutex;
    PositionOutboxState state;
};

class ChannelBridge {
public:
    ChannelBridge(Sender<NetCommand> commands, Receiver<NetEvent> events, std::shared_ptr<PositionOutbox> outbox)
        : command_sender(std::move(commands)), event_receiver(std::move(events)), position_outbox(std::move(outbox)) {}

    // Positions wait in the outbox (the newest replaces the older one);
    // control messages go out as commands carrying the position that was
    // waiting, both numbered from one counter so the order survives.
    void send_world_message(yeln_protocol::client_to_server::ClientToServer message) const;

    Sender<NetCommand> command_sender;
    Receiver<NetEvent> event_receiver;
    std::shared_ptr<PositionOutbox> position_outbox;
    std::shared_ptr<std::atomic<std::uint64_t>> sequence_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace yeln_net_client
