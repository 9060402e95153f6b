#pragma once
// The network thread: one single-threaded runtime running the command loop,
// the HTTP calls and the world sessions.

#include <atomic>
#include <memory>
#include <thread>

#include "yeln_net_client/channels.hpp"
#include "yeln_net_client/config.hpp"

namespace yeln_net_client {

// Starts the thread; it ends once every command sender is gone, or `stop` is set.
std::thread spawn_net_client_task(NetClientConfig config, Receiver<NetCommand> commands, Sender<NetEvent> events,
                                  std::shared_ptr<PositionOutbox> outbox,
                                  std::shared_ptr<std::atomic<bool>> stop = nullptr);

}  // namespace yeln_net_client
