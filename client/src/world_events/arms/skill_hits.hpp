#pragma once
// The server's combat results on screen: a skill hit on a monster or player
// (its cast's cues or a plain projectile, hit points, numbers spread by the
// stagger, immunity), a buff applied or ended (its cues, the status, the
// local predictions it settles), and a monster hitting the local player.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/active_charge.hpp"
#include "core/buff_status.hpp"
#include "core/predicted_actions.hpp"
#include "engine/ecs/system_param.hpp"
#include "hud/combat_feedback.hpp"
#include "world_events/arms/monsters.hpp"
#include "world_events/remote_registry.hpp"
#include "world_events/resources.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_protocol/combat.hpp"

namespace yeln_client::net::server_event_apply {

inline constexpr std::uint32_t IMMUNITY_SKILL = 2307;
inline constexpr std::uint32_t HIDDEN_ASSASSIN_SKILL = 12203;
inline constexpr std::uint32_t NO_BUFF_CUES_SKILL = 2290;
inline constexpr float PROJECTILE_SPEED = 24.0f;  // units per second
inline constexpr float CASTER_LIFT = 1.25f;
inline constexpr float HIT_LIFT = 1.0f;
inline constexpr float BUFF_PULSE_LIFT = 0.8f;

// Where a combo hit's numbers go: the main one at `start`, extra component
// i at start + step × (i + 1).
struct HitStagger {
    float start = 0.0f;
    float step = 0.0f;
};

// The extra elemental and divine numbers a skill's description promises
// (else its name, for one element), each staggered on the target's key.
std::vector<yeln_protocol::combat::DamageKind> extra_damage_kinds(std::string_view tip, std::string_view name);
void push_extra_skill_damage_feedback(std::vector<combat_feedback::DamageFeedbackEntry>& entries,
                                      std::uint32_t skill, std::int32_t amount, glm::vec3 anchor,
                                      const std::string& key, combat_feedback::ComboStaggerTracker& stagger,
                                      float now, float base_delay, const yeln_dfm::DfmResourceBundle* texts);

// The character's entity and the position relative to it, so an effect
// follows the character; none when the character is not found.
std::optional<combat_feedback::CombatEffectAnchor> character_effect_anchor(
    const LocalPlayerRootQuery& local, const RemotePlayerQuery& players, const RemoteMobQuery& mobs,
    const std::optional<std::string>& local_character_id, std::string_view id, glm::vec3 world_position);

struct SkillHitArmContext {
    const MonsterArmContext& monsters;
    const RemotePlayerQuery& remote_players;
    const engine::ResMut<PendingVisualSwaps>& swaps;
    const yeln_dfm_client::skill_data::DfmSkillDataBundle* skill_data;
    const yeln_dfm::DfmResourceBundle* texts;
    const engine::ResMutOpt<combat_feedback::PendingLocalProjectileImpacts>& impacts;
    const engine::ResMutOpt<dfm_buff_status_ui::DfmBuffStatusState>& statuses;
    const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted;
    const engine::ResMutOpt<charge::ActiveCharge>& active_charge;
    const engine::MessageWriter<combat_feedback::ImmuneNotice>& immune;
};

void apply_skill_hit(const yeln_protocol::combat::SkillHitEvent& e, const SkillHitArmContext& ctx,
                     std::optional<HitStagger> stagger);
void apply_player_hit(const yeln_protocol::combat::PlayerHitEvent& e, const SkillHitArmContext& ctx);
void apply_buff_presentation(const yeln_protocol::combat::BuffAppliedEvent& e, const SkillHitArmContext& ctx);

}  // namespace yeln_client::net::server_event_apply
