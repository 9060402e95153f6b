#pragma once
// The combat feedback's resources and its two systems: the floating text
// with the cast visuals, and the effect runtime.

#include "engine/app/app.hpp"

namespace yeln_client::combat_feedback {

void plugin(engine::App& app);

}  // namespace yeln_client::combat_feedback
