#pragma once
// The game-master flags: whether the local player is a game master and
// whether the teleport panel is asked open. The world events set them; the
// nameplates and the game-master screens read them.

namespace yeln_client::game_master {

struct GameMasterState {
    bool game_master = false;          // the local player may use the game-master tools
    bool teleport_panel_open = false;  // the teleport panel is asked open
    bool operator==(const GameMasterState&) const = default;
};

}  // namespace yeln_client::game_master
