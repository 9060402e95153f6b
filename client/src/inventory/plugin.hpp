#pragma once
// The backpack's plugin: its pages and item actions as one chain, the money
// panels, the forge's shared state, and the end of a session's drags.

#include "engine/app/app.hpp"

namespace yeln_client::inventory {

void plugin(engine::App& app);

}  // namespace yeln_client::inventory
