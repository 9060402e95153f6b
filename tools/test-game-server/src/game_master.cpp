/*
 * Builds the frame that opens the teleport panel and decides teleport requests. A request is
 * parsed, checked against the server's own character record, and then either refused with that
 * record unchanged or accepted with the destination written into it. The accepted flag tells the
 * caller which of the two happened without reading the frame.
 */
#include "game_master.hpp"

#include "engine/json/record.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/session.hpp"

namespace yeln_test_game {

namespace {
// Where a teleported game master arrives: the middle of the scene, above the ground.
constexpr float ARRIVAL_X = 128.0f, ARRIVAL_Y = 10.0f, ARRIVAL_Z = 128.0f;
}  // namespace

std::string open_teleport_frame() {
    return world_message("gameMasterCommand",
                         yeln_protocol::session::GameMasterCommandEvent{"openTeleport", TELEPORT_PANEL_MESSAGE});
}

// The character is changed in place on acceptance; a null pointer is allowed and leads to a
// refusal.
std::optional<TeleportAnswer> answer_game_master_teleport(std::string_view frame,
                                                          yeln_protocol::character::CharacterDto* character) {
    const auto request = engine::json::from_text<yeln_protocol::client_to_server::GameMasterTeleport>(frame);
    if (!request) return std::nullopt;
    // The client's flag is only a hint: the right is checked here, on every request.
    if (character == nullptr || !character->is_game_master || request->scene_path.empty()) {
        yeln_protocol::session::SceneTransitionRejectedEvent rejected;
        // The request's transition id is returned in both outcomes so the client can match the
        // reply to its request.
        rejected.transition_id = request->transition_id;
        rejected.reason = TELEPORT_REFUSAL;
        return TeleportAnswer{world_message("sceneTransitionRejected", rejected), false};
    }
    yeln_protocol::session::SceneTransitionAcceptedEvent accepted;
    accepted.transition_id = request->transition_id;
    accepted.position = {ARRIVAL_X, ARRIVAL_Y, ARRIVAL_Z};
    accepted.scene_id = request->scene_id;
    accepted.scene_path = request->scene_path;
    // The stored scene and spawn must equal what the accepted frame says, or the server and the
    // client would place the character differently.
    character->scene_id = request->scene_id;
    character->scene_path = request->scene_path;
    character->spawn.x = ARRIVAL_X;
    character->spawn.y = ARRIVAL_Y;
    character->spawn.z = ARRIVAL_Z;
    return TeleportAnswer{world_message("sceneTransitionAccepted", accepted), true};
}

}  // namespace yeln_test_game
