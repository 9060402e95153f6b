#pragma once
// The player's skill requests turned into "useSkill": the request the hotkey
// bars leave and the active skill that repeats on the selected target. Every
// cast is tested locally, shown at once, and walked into range when needed;
// charged skills are left to the charge interception.

#include <cstdint>
#include <optional>

#include "core/dfm_system_message.hpp"
#include "control/combat_input.hpp"
#include "control/skill_presentation.hpp"
#include "control/targeting.hpp"
#include "core/party_ui_state.hpp"
#include "engine/ecs/system_param.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_navigation.hpp"

namespace yeln_client::net::combat_sync {

inline constexpr double DASH_STOP_DISTANCE = 1.35;

std::optional<SkillTargetRequest> resolve_skill_target(std::uint32_t skill, const SelectedTarget& selected,
                                                       const DfmSkillDataBundle& data);

// Range + 1 when the skill has a `Range`, else 6; in range is strictly closer
// on the ground plane. An unresolved self target counts as in range.
float local_skill_range(std::uint32_t skill, const DfmSkillDataBundle& data);
bool skill_target_in_range(std::uint32_t skill, const SkillTargetRequest& target, const DfmSkillDataBundle& data,
                           std::optional<glm::vec3> player, std::optional<glm::vec3> target_position);
bool skill_target_is_in_local_range(std::uint32_t skill, const SkillTargetRequest& target,
                                    const DfmSkillDataBundle& data, const SkillCastFeedbackContext& ctx);

// Where the approach walks to: the target moved towards the player by the
// approach distance, at the target's height; none above the target.
std::optional<glm::vec3> skill_approach_destination(std::uint32_t skill, const DfmSkillDataBundle& data,
                                                    glm::vec3 player, glm::vec3 target);

struct AutoCombatMoveContext {
    engine::ResMut<player_movement::ClickToMoveState> click_to_move;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<scene_navigation::SceneNavigation> navigation;
};

// An approach that does not get there is retried with back-off instead of
// every frame, and its log line is written once per skill and target.
struct AutoApproachMemory {
    std::optional<std::uint32_t> skill;
    std::optional<SkillTargetRequest> target;
    double next_attempt_at = 0.0;
    double backoff_seconds = 0.0;
    static constexpr double FIRST_BACKOFF = 0.5;
    static constexpr double MAX_BACKOFF = 8.0;
    // Whether to plan now; a new skill or target starts over and may log.
    bool should_attempt(std::uint32_t skill, const SkillTargetRequest& target, double now, bool walking,
                        bool& first);
};

// Asks for a walk into the skill's range; false when none can be made (no
// terrain to walk, or the target's position is unknown).
bool request_auto_move_to_skill_range(std::uint32_t skill, const SkillTargetRequest& target,
                                      const DfmSkillDataBundle& data, const SkillCastFeedbackContext& ctx,
                                      AutoCombatMoveContext& move, bool log);

// The dash end in front of the target, or none when the skill does not dash
// or the player is already close.
std::optional<glm::vec3> skill_dash_end(glm::vec3 player, glm::vec3 target);
void predict_skill_dash(std::uint32_t skill, const SkillTargetRequest& target, const DfmSkillDataBundle& data,
                        SkillCastFeedbackContext& ctx);

struct SkillCastGuards {
    engine::Res<engine::State<client_state::ClientState>> client_state;
    engine::Res<ChatFocusState> chat_focus;
    engine::Res<scene_state::ScenePickerState> picker;
    engine::Res<yeln_dfm_client::focus::DfmKeyboardCaptured> keyboard_captured;
    engine::Res<yeln_dfm_client::focus::DfmFocusTarget> focus;
    yeln_dfm_client::focus::EditQuery edits;
};

void client_skill_cast_system(engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skills,
                              engine::Res<SelectedTarget> selected, engine::Res<party_ui::PartyUiState> party,
                              engine::Res<DfmSkillDataBundle> data, engine::ResMut<LocalSkillCombatState> combat,
                              engine::MessageWriter<yeln_net_client::SendWorldMessage> send, SkillCastGuards guards,
                              SkillCastFeedbackContext feedback, LocalSkillActionContext action,
                              AutoCombatMoveContext move, engine::Local<AutoApproachMemory> approach,
                              engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages);

}  // namespace yeln_client::net::combat_sync
