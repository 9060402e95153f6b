#pragma once
// The combat feedback's resources and its two systems: the floating text
// with the cast visuals, and the effect runtime.

#include "engine/app/app.hpp"
#include "engine/ecs/system_param.hpp"
#include "hud/combat_feedback.hpp"

namespace yeln_client::combat_feedback {

// Leaving the world forgets what was queued for it and its hit timings.
void end_combat_feedback_session(engine::ResMut<PendingCombatFeedback> pending,
                                 engine::ResMut<ComboStaggerTracker> stagger,
                                 engine::ResMut<PendingLocalProjectileImpacts> impacts);

void plugin(engine::App& app);

}  // namespace yeln_client::combat_feedback
