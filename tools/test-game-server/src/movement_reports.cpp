/*
 * Picks the position messages out of the frames a server recorded, pairing them with their
 * recorded times, and builds the transform message that places a player.
 */
#include "yeln_test_game/movement_reports.hpp"

#include "engine/json/record.hpp"
#include "engine/json/writer.hpp"
#include "yeln_protocol/presence.hpp"

namespace yeln_test_game {

std::vector<PositionReport> position_reports(const GameServer& server) {
    const std::vector<std::string> frames = server.world_frames();
    const auto times = server.world_frame_times();
    std::vector<PositionReport> reports;
    // Frames and times are paired by index and come from two separate calls, so the shorter list
    // sets the bound.
    for (std::size_t i = 0; i < frames.size() && i < times.size(); ++i) {
        // A cheap text test before the parse; it expects no space after the colon.
        if (frames[i].find("\"type\":\"position\"") == std::string::npos) continue;
        auto position = engine::json::from_text<yeln_protocol::client_to_server::Position>(frames[i]);
        if (position) reports.push_back({std::move(*position), times[i]});
    }
    return reports;
}

std::string player_transform_frame(std::string_view character_id, float x, float y, float z, std::uint32_t scene_id,
                                   std::string_view scene_path, float yaw_degrees) {
    yeln_protocol::presence::PlayerTransformEvent e;
    e.character_id = std::string(character_id);
    e.position = {x, y, z};
    e.scene_id = scene_id;
    e.scene_path = std::string(scene_path);
    e.yaw_degrees = yaw_degrees;
    const std::string body = engine::json::to_text(e);
    // Splices the type in as the first member by dropping the body's opening brace: {"a":1}
    // becomes {"type":"playerTransform","a":1}. An empty body {} takes no comma.
    return "{\"type\":\"playerTransform\"" + (body.size() > 2 ? "," + body.substr(1) : std::string("}"));
}

}  // namespace yeln_test_game
