#pragma once
// The player's combat wired into the frame: the combat resources, the fixed
// chain of the combat systems, the chat-focus flag, the target faceplate,
// the character whose cooldowns apply, and the combat state emptied at both
// edges of the game world, on a lost world session and on a character change.

#include <optional>

#include "characters/portrait_capture.hpp"
#include "control/charged_skills.hpp"
#include "control/combat_input.hpp"
#include "core/predicted_actions.hpp"
#include "engine/app/app.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/events.hpp"

namespace yeln_client::net::combat_sync {

inline constexpr std::string_view CHAT_EDIT_NAME = "editchat";

void sync_chat_focus_state(engine::Res<yeln_dfm_client::focus::DfmFocusTarget> focus,
                           engine::Query<const yeln_dfm_client::widget::DfmControl&> controls,
                           engine::ResMut<ChatFocusState> chat_focus);

// The faceplate the selection asks for, and the selection with the parts
// whose entity is gone (or who boarded a taxi) cleared; none leaves the
// faceplate as it is.
struct TargetHudDecision {
    SelectedTarget selection;
    std::optional<yeln_dfm_client::controller::hud::DfmTargetHudState> faceplate;
};
TargetHudDecision decide_target_hud(const SelectedTarget& selected,
                                    const yeln_dfm_client::controller::hud::DfmTargetHudState& shown,
                                    std::optional<engine::Handle<engine::Image>> portrait,
                                    const MobQuery& mobs, const RemotePlayerQuery& players,
                                    const engine::Query<const server_event_apply::RemoteNpc&>& npcs);
// Whether two faceplates differ in what they show (ratios by more than the epsilon).
bool target_hud_differs(const yeln_dfm_client::controller::hud::DfmTargetHudState& a,
                        const yeln_dfm_client::controller::hud::DfmTargetHudState& b);

void sync_selected_target_hud(engine::ResMut<SelectedTarget> selected,
                              engine::ResOpt<portrait_capture::PortraitRenderTarget> portraits, MobQuery mobs,
                              RemotePlayerQuery players, engine::Query<const server_event_apply::RemoteNpc&> npcs,
                              engine::ResMut<yeln_dfm_client::controller::hud::DfmTargetHudState> target_hud);

struct CombatResetTargets {
    engine::ResMut<predicted_actions::PredictedLocalPlayerActions> predicted;
    engine::ResMut<LocalSkillCombatState> combat;
    engine::ResMut<SelectedTarget> selected;
    engine::ResMut<charge::ActiveCharge> active_charge;
    engine::ResMut<charge::MovementLocked> movement_locked;
    engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skills;
    engine::ResMut<PendingMiningApproach> mining;
};
// Empties the session's combat state; the cooldowns are kept.
void empty_combat_state(CombatResetTargets& targets);

void sync_local_skill_combat_character(engine::Res<yeln_net_client::SelectedCharacterSession> session,
                                       engine::ResMut<LocalSkillCombatState> combat);
void reset_combat_sync_state(CombatResetTargets targets);
// A lost world session or another character ends the combat state too.
void reset_combat_state_on_session_end(engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                       engine::Res<yeln_net_client::SelectedCharacterSession> session,
                                       engine::Local<std::optional<std::optional<yeln_types::CharacterId>>> seen,
                                       CombatResetTargets targets);

void finish_pending_mining_approach(engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                                    engine::Res<engine::State<client_state::ClientState>> client_state,
                                    engine::ResMut<PendingMiningApproach> pending,
                                    engine::ResMut<player_movement::ClickToMoveState> click_to_move,
                                    engine::Query<engine::Mut<engine::Transform>, engine::With<PlayerCharacter>> players,
                                    MobQuery mobs, engine::MessageWriter<yeln_net_client::SendWorldMessage> send);

void plugin(engine::App& app);

}  // namespace yeln_client::net::combat_sync
