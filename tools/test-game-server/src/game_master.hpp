#pragma once
// Game masters on the loopback server: the panel opened for a game-master
// character once its scene shows (again after each teleport), and the answer to "gameMasterTeleport",
// which the server authorises itself: a character without the flag is refused.

#include <optional>
#include <string>
#include <string_view>

#include "yeln_protocol/character.hpp"

namespace yeln_test_game {

inline constexpr const char* TELEPORT_REFUSAL = "Only game masters may teleport.";
inline constexpr const char* TELEPORT_PANEL_MESSAGE = "Game master: the teleport panel is open.";

// "gameMasterCommand" with the action "openTeleport".
std::string open_teleport_frame();

// The answer to one "gameMasterTeleport" frame: "sceneTransitionAccepted" at
// the destination's centre for a game master (who is stored there), else
// "sceneTransitionRejected". None when the frame is not such a request. A
// game master who has arrived finds the panel open again, to go on from there.
struct TeleportAnswer {
    std::string frame;
    bool accepted = false;
};
std::optional<TeleportAnswer> answer_game_master_teleport(std::string_view frame,
                                                          yeln_protocol::character::CharacterDto* character);

}  // namespace yeln_test_game
