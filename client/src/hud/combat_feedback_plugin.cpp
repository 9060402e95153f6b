/*
 * Registers the combat feedback state and runs its two systems every update, the text tick before
 * the effect tick. Both are ordered after the nameplate tick. On leaving the InGame state, the
 * queued feedback, stagger counts and projectile arrival times are emptied.
 */
#include "hud/combat_feedback_plugin.hpp"

#include "hud/combat_effects.hpp"
#include "hud/combat_feedback.hpp"
#include "hud/combat_projectiles.hpp"
#include "hud/combat_text.hpp"
#include "core/client_state.hpp"
#include "engine/app/schedule.hpp"
#include "hud/dfm_nameplate_ui.hpp"

namespace yeln_client::combat_feedback {

void end_combat_feedback_session(engine::ResMut<PendingCombatFeedback> pending,
                                 engine::ResMut<ComboStaggerTracker> stagger,
                                 engine::ResMut<PendingLocalProjectileImpacts> impacts) {
    // Each resource is compared with a default-built one first, so one that is already empty is
    // not written.
    pending.set_if_neq(PendingCombatFeedback{});
    stagger.set_if_neq(ComboStaggerTracker{});
    impacts.set_if_neq(PendingLocalProjectileImpacts{});
}

void plugin(engine::App& app) {
    // The mount code gets spawn_mount_born_effect through the MountBornEffectSpawner resource
    // inserted here.
    app.init_resource<PendingCombatFeedback>()
        .init_resource<CombatFeedbackUiState>()
        .init_resource<ComboStaggerTracker>()
        .init_resource<PendingLocalProjectileImpacts>()
        .add_message<scene_audio::PlaySfxEvent>()
        .insert_resource(mount_effects::MountBornEffectSpawner{spawn_mount_born_effect})
        // The numbers keep clear of the plates where they stand this frame.
        .add_systems(engine::Update, engine::chain(tick_combat_feedback, tick_combat_projectiles)
                                         .after(engine::optional_target(dfm_nameplate_ui::tick_nameplates)))
        .add_systems(engine::OnExit{client_state::ClientState::InGame}, end_combat_feedback_session);
}

}  // namespace yeln_client::combat_feedback
