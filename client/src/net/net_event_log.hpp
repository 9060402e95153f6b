#pragma once
// A line in the client log for the server messages and network errors that
// arrive. The system keeps the main module's name
// (`yeln_client::handle_net_events_system`) and logs under its target.

#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs/system_param.hpp"
#include "engine/log/log.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client {

// The level a received server message is logged at; none for the frequent
// transform and vitals updates.
std::optional<engine::log::Level> server_event_log_level(yeln_protocol::server_to_client::ServerKind kind);
std::string server_event_log_text(const yeln_protocol::server_to_client::ServerToClient& message);
std::string network_error_log_line(std::string_view error);

void handle_net_events_system(engine::MessageReader<yeln_net_client::ServerWorldEvent> server_events,
                              engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors);

}  // namespace yeln_client
