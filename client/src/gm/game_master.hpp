#pragma once
// The game-master flags, under the name the world events and the screens use.

#include "gm/game_master_ui.hpp"

namespace yeln_client::game_master {

using game_master_ui::GameMasterState;

}  // namespace yeln_client::game_master
