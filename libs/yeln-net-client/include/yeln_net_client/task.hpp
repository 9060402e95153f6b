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

// Shared by the network thread and its owner: the owner raises `stop`, the
// thread reports when it has wound down, so the owner can wait with a bound.
class NetThreadControl {
public:
    void request_stop() { stop_->store(true); }
    bool stop_requested() const { return stop_->load(); }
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
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
};

// Starts the thread; it ends once every command sender is gone, or a stop is
// requested: then queued commands are dropped, the transfer in flight is
// aborted and the world session is cancelled.
std::thread spawn_net_client_task(NetClientConfig config, Receiver<NetCommand> commands, Sender<NetEvent> events,
                                  std::shared_ptr<PositionOutbox> outbox,
                                  std::shared_ptr<NetThreadControl> control = nullptr);

}  // namespace yeln_net_client
