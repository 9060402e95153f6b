/*
 * Declares systems that pass a charge along through the ActiveCharge resource: the interception
 * fills it, the tick advances and empties it, and the bar reads it without changing it.
 * MovementLocked follows the same course, set by the first and released by the second.
 */
#pragma once
// The systems of the charged skills: the interception that starts a charge
// from the pending request, the tick that releases or cancels it, and the bar.

#include "control/charge.hpp"
#include "control/skill_cast.hpp"
#include "control/skill_presentation.hpp"
#include "core/client_state.hpp"
#include "core/selected_target.hpp"
#include "engine/app/app.hpp"
#include "engine/ui/node.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::charge {

// True for skills that are not charged; the charged ones depend on their kind.
bool local_release_predicts_effects(std::uint32_t skill, const net::combat_sync::DfmSkillDataBundle& data);

// Leaves requests for skills that are not charged pending, so the instant cast has to look at them
// afterwards.
void intercept_charge_skills(engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skills,
                             engine::Res<net::combat_sync::DfmSkillDataBundle> data,
                             engine::Res<net::combat_sync::SelectedTarget> selected,
                             engine::ResMut<ActiveCharge> charge, engine::ResMut<MovementLocked> locked,
                             net::combat_sync::SkillCastGuards guards,
                             net::combat_sync::LocalSkillActionContext action,
                             net::combat_sync::SkillCastFeedbackContext feedback);

// Does nothing unless a charge is running, so it can run every frame. This is where the cast
// message is written.
void tick_active_charge(engine::ResMut<ActiveCharge> charge, engine::ResMut<MovementLocked> locked,
                        engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                        engine::ResMut<net::combat_sync::LocalSkillCombatState> combat,
                        engine::Res<net::combat_sync::DfmSkillDataBundle> data,
                        engine::Res<yeln_dfm_client::controller::skill::DfmSkillState> skills,
                        net::combat_sync::LocalSkillActionContext action,
                        net::combat_sync::SkillCastFeedbackContext feedback);

// Removes the bar as soon as the charge ends or the game state is left.
void tick_charge_bar_ui(engine::Commands commands, engine::Res<engine::Time<>> time,
                        engine::Res<engine::State<client_state::ClientState>> client_state,
                        engine::Res<ActiveCharge> charge, engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                        engine::ResMut<ChargeBarAssets> assets, engine::ResMut<engine::Assets<engine::Image>> images,
                        engine::Query<engine::Entity, engine::With<ChargeBarRoot>> roots,
                        engine::Query<engine::Mut<engine::Node>, engine::With<ChargeBarFillClip>> fills);

// Creates the shared resources that these systems need.
void plugin(engine::App& app);

}  // namespace yeln_client::charge
