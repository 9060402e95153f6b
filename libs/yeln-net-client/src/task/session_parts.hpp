#pragma once
// The pieces one world session shares between the command loop, its writer
// and its reader. Everything here lives on the network thread's
// single-threaded runtime, so none of it needs a lock.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "yeln_net_client/commands.hpp"

namespace yeln_net_client::task {

// Wakes one waiting task; a notification that comes before the wait is kept.
class Wake {
public:
    explicit Wake(boost::asio::any_io_executor executor) : timer_(std::move(executor)) {}
    void notify() {
        pending_ = true;
        timer_.cancel();
    }
    // Returns when notified or at `deadline`, whichever is first.
    boost::asio::awaitable<void> wait_until(std::chrono::steady_clock::time_point deadline);

private:
    boost::asio::steady_timer timer_;
    bool pending_ = false;
};

// The session's unbounded queue of control messages.
struct CommandQueue {
    std::deque<SequencedWorldCommand> items;
    bool closed = false;       // the command loop let go of the session
    bool reader_gone = false;  // the writer ended
    std::shared_ptr<Wake> wake;
};

// The session's latest-position slot: every write advances the version.
struct PositionSlot {
    std::optional<SequencedPosition> value;
    std::uint64_t version = 0;
    int writers = 0;
    bool reader_gone = false;
    std::shared_ptr<Wake> wake;

    void write(std::optional<SequencedPosition> position) {
        value = std::move(position);
        ++version;
        if (wake) wake->notify();
    }
};

// Capacity-one signal from the reader (or the session's end) to the writer.
struct Shutdown {
    bool fired = false;
    int senders = 0;
    std::shared_ptr<Wake> wake;
};

// Owning ends that close their side when dropped.
class QueueSender {
public:
    explicit QueueSender(std::shared_ptr<CommandQueue> queue) : queue_(std::move(queue)) {}
    QueueSender(QueueSender&&) noexcept = default;
    QueueSender& operator=(QueueSender&&) noexcept = default;
    ~QueueSender() {
        if (queue_) {
            queue_->closed = true;
            if (queue_->wake) queue_->wake->notify();
        }
    }
    bool send(SequencedWorldCommand command) {
        if (queue_->reader_gone) return false;
        queue_->items.push_back(std::move(command));
        if (queue_->wake) queue_->wake->notify();
        return true;
    }

private:
    std::shared_ptr<CommandQueue> queue_;
};

class SlotWriter {
public:
    explicit SlotWriter(std::shared_ptr<PositionSlot> slot) : slot_(std::move(slot)) { ++slot_->writers; }
    SlotWriter(const SlotWriter& other) : slot_(other.slot_) { ++slot_->writers; }
    SlotWriter(SlotWriter&& other) noexcept : slot_(std::move(other.slot_)) {}
    SlotWriter& operator=(const SlotWriter&) = delete;
    ~SlotWriter() {
        if (slot_) {
            --slot_->writers;
            if (slot_->wake) slot_->wake->notify();
        }
    }
    bool has_reader() const { return !slot_->reader_gone; }
    void write(std::optional<SequencedPosition> position) { slot_->write(std::move(position)); }

private:
    std::shared_ptr<PositionSlot> slot_;
};

class ShutdownSender {
public:
    explicit ShutdownSender(std::shared_ptr<Shutdown> shutdown) : shutdown_(std::move(shutdown)) { ++shutdown_->senders; }
    ShutdownSender(const ShutdownSender& other) : shutdown_(other.shutdown_) { ++shutdown_->senders; }
    ShutdownSender& operator=(const ShutdownSender&) = delete;
    ~ShutdownSender() {
        --shutdown_->senders;
        if (shutdown_->wake) shutdown_->wake->notify();
    }
    void fire() {
        shutdown_->fired = true;
        if (shutdown_->wake) shutdown_->wake->notify();
    }

private:
    std::shared_ptr<Shutdown> shutdown_;
};

}  // namespace yeln_net_client::task
