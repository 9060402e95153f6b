#pragma once
// A local cast shown at once instead of after the server's answer: the
// skill's action clip on the player's body, its effect cues queued for the
// combat screens, an own buff icon for a buff cast on oneself, and the
// projectile's flight time so the server's hit shows when it lands. The
// transform skill (209) also opens a numbered prediction the server settles.

#include <cstdint>
#include <optional>
#include <vector>

#include "characters/player_animation.hpp"
#include "core/buff_status.hpp"
#include "core/forced_movement.hpp"
#include "core/predicted_actions.hpp"
#include "core/remote_mob.hpp"
#include "core/remote_player.hpp"
#include "core/runtime_thing_asset.hpp"
#include "core/skill_effect_cues.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "hud/combat_feedback.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "world_events/player_actions.hpp"
#include "world_events/taxi_passenger.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_protocol/client_message.hpp"

namespace yeln_client::net::combat_sync {

using yeln_dfm_client::skill_data::DfmSkillDataBundle;
using yeln_protocol::client_to_server::SkillTargetRequest;

// Seconds a projectile flies from the caster to the target; 0 without one.
double local_projectile_delay_seconds(const SkillEffectCues& cues, glm::vec3 caster, glm::vec3 target);
// The sing loop of a charged skill: its length, or none.
std::optional<float> charged_sing_loop_seconds(std::uint32_t skill, const DfmSkillDataBundle& data,
                                               const SkillEffectCues& cues);

using LocalPlayerTransformQuery =
    engine::Query<engine::Entity, engine::Mut<engine::Transform>, engine::With<PlayerCharacter>>;
using LocalTaxiPassengerQuery =
    engine::Query<engine::Entity, engine::With<PlayerCharacter>, engine::With<taxi::TaxiPassenger>>;
using MobTransformQuery = engine::Query<const engine::Transform&, const server_event_apply::RemoteMob&>;
using RemotePlayerTransformQuery =
    engine::Query<const engine::GlobalTransform&, const server_event_apply::RemotePlayer&>;

// What the cast, the charge and the presentation share to test and show a cast.
struct SkillCastFeedbackContext {
    engine::Res<engine::Time<>> time;
    engine::Res<yeln_dfm_client::controller::hud::DfmHeroHudState> hero_hud;
    engine::Res<yeln_dfm_client::controller::pet::DfmPetState> pet_state;
    engine::MessageWriter<combat_feedback::InsufficientMpNotice> insufficient_mp_notices;
    engine::ResMut<combat_feedback::PendingCombatFeedback> feedback;
    engine::ResMut<combat_feedback::PendingLocalProjectileImpacts> local_projectile_impacts;
    engine::ResMut<dfm_buff_status_ui::DfmBuffStatusState> buff_status;
    engine::ResMut<movement_sync::PendingForcedMovementCorrection> pending_forced_movement;
    LocalPlayerTransformQuery local_player;
    LocalTaxiPassengerQuery taxi;
    MobTransformQuery mobs;
    RemotePlayerTransformQuery remote_players;

    double now() const { return time->elapsed_secs_f64(); }
    std::optional<glm::vec3> player_position() const;
    bool player_is_taxi_passenger() const { return !taxi.is_empty(); }
    std::optional<glm::vec3> target_position(const SkillTargetRequest& target) const;
};

using ActionBodyQuery =
    engine::Query<engine::Entity, engine::Mut<runtime_thing_asset::AnimatedThingInstance>,
                  engine::Mut<player_animation::PlayerAnimationSet>,
                  engine::Opt<const player_animation::PlayerFramePrefix&>,
                  engine::Opt<engine::Mut<server_event_apply::PlayerActionClips>>>;

struct LocalSkillActionContext {
    engine::Commands commands;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<runtime_thing_asset::RuntimeAssetStore> runtime_assets;
    engine::ResMut<predicted_actions::PredictedLocalPlayerActions> predicted_actions;
    engine::Query<engine::Entity, engine::With<PlayerCharacter>> players;
    engine::Query<const engine::Children&> children;
    ActionBodyQuery bodies;
};

// MP check of the cast; writes one notice when it fails.
bool has_sufficient_local_mp(std::uint32_t skill, const DfmSkillDataBundle& data,
                             const yeln_dfm_client::controller::skill::DfmSkillState& skills,
                             SkillCastFeedbackContext& ctx);

std::optional<engine::Entity> find_local_player_action_body(engine::Entity player, const LocalSkillActionContext& ctx);
bool local_skill_action_is_playing(const LocalSkillActionContext& ctx);
void play_local_skill_action(std::uint32_t skill, const DfmSkillDataBundle& data, LocalSkillActionContext& ctx,
                             bool record_prediction, float duration);
void record_local_skill_cast_feedback(std::uint32_t skill, const SkillTargetRequest& target,
                                      const DfmSkillDataBundle& data, SkillCastFeedbackContext& ctx,
                                      SkillCuePhase phase);
void begin_local_skill_presentation_prediction(std::uint32_t skill, const SkillTargetRequest& target,
                                               const DfmSkillDataBundle& data, LocalSkillActionContext& ctx);
void cancel_local_skill_presentation_prediction(std::uint32_t skill, LocalSkillActionContext& ctx);
void mark_local_skill_request_sent(std::uint32_t skill, LocalSkillActionContext& ctx);

// Debug notation of a target, for the log.
std::string describe_target(const SkillTargetRequest& target);

}  // namespace yeln_client::net::combat_sync
