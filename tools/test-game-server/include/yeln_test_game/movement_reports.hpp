#pragma once
// The position reports the world sessions sent, with their arrival times,
// and the server's position statement that corrects a player.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/client_message.hpp"
#include "yeln_test_game/server.hpp"

namespace yeln_test_game {

struct PositionReport {
    yeln_protocol::client_to_server::Position position;
    std::chrono::steady_clock::time_point received;
};

// Every "position" frame received so far, in arrival order.
std::vector<PositionReport> position_reports(const GameServer& server);

// A "playerTransform" frame that puts the character at the position.
std::string player_transform_frame(std::string_view character_id, float x, float y, float z, std::uint32_t scene_id,
                                   std::string_view scene_path, float yaw_degrees);

}  // namespace yeln_test_game
