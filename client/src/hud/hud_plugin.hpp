#pragma once
// The in-world HUD's systems, added by the start-up in one row.

#include "engine/app/app.hpp"

namespace yeln_client::hud_plugin {

void plugin(engine::App& app);

}  // namespace yeln_client::hud_plugin
