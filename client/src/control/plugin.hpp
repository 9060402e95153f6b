#pragma once
// Player control's plugin: the local movement and its path, the follow
// camera and click-to-move, with the thin states they read.

#include "engine/app/app.hpp"

namespace yeln_client::player_control {

void plugin(engine::App& app);

}  // namespace yeln_client::player_control
