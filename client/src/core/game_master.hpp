#pragma once
// Whether the local player is a game master and whether the teleport panel is
// open. The game-master screens land later; the world events set it now.

namespace yeln_client::game_master {

struct GameMasterState {
    bool game_master = false;
    bool teleport_panel_open = false;
    bool operator==(const GameMasterState&) const = default;
};

}  // namespace yeln_client::game_master
