#pragma once
// The network thread: one single-threaded runtime running the command loop,
// the HTTP calls and the world sessions.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "yeln_net_client/channels.hpp"
#include "yeln_net_client/config.hpp"

namespace yeln_net_client {

// Shared by the network thread and its owner. The owner asks for a quit (the
// thread says goodbye to the server, briefly) or a stop (at once); the thread
// reports when it has wound down, so the owner can wait with a bound.
class NetThreadControl {
public:
    // Ends the loop after its farewell; aborts the transfer in flight unless
    // it is the farewell's own.
    void request_quit() {
        std::lock_guard lock(mutex_);
        quit_ = true;
        if (!farewell_) stop_->store(true);
    }
    bool quit_requested() const {
        std::lock_guard lock(mutex_);
        return quit_;
    }
    // Ends the loop at once: aborts every transfer, the farewell's too.
    void request_stop() {
        std::lock_guard lock(mutex_);
        hard_stop_ = true;
        stop_->store(true);
    }
    bool stop_requested() const {
        std::lock_guard lock(mutex_);
        return hard_stop_;
    }
    // The thread's farewell begins: transfers may run again, unless a stop
    // came first (then false).
    bool begin_farewell() {
        std::lock_guard lock(mutex_);
        if (hard_stop_) return false;
        farewell_ = true;
        stop_->store(false);
        return true;
    }
    // The flag itself, for the HTTP transfers that poll it.
    std::shared_ptr<const std::atomic<bool>> stop_flag() const { return stop_; }

    void mark_finished() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
    }
    // Whether the thread finished within `bound`.
    bool wait_finished(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [this] { return finished_; });
    }

private:
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    mutable std::mutex mutex_;
    bool quit_ = false;
    bool hard_stop_ = false;
    bool farewell_ = false;
    std::condition_variable changed_;
    bool finished_ = false;
};

// Starts the thread; it ends once every command sender is gone or a quit is
// requested: then queued commands are dropped, the transfer in flight is
// aborted, and within FAREWELL_BOUND the world session sends its close frame
// and a logged-in account logs out. A stop skips the farewell.
inline constexpr std::chrono::milliseconds FAREWELL_BOUND{300};
std::thread spawn_net_client_task(NetClientConfig config, Receiver<NetCommand> commands, Sender<NetEvent> events,
                                  std::shared_ptr<PositionOutbox> outbox,
                                  std::shared_ptr<NetThreadControl> control = nullptr);

}  // namespace yeln_net_client
