#pragma once
// The dispatcher's arms about monsters and summons: the monster lists of a
// scene, single spawns and despawns, movement and state, hit points, and
// hits, which also carry the local character's experience and level.

#include <optional>
#include <string>

#include "core/combat_feedback_anchor.hpp"
#include "core/dfm_system_message.hpp"
#include "core/nameplate_anchor.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/transform/transform.hpp"
#include "hud/combat_feedback.hpp"
#include "world_events/arms/character_update.hpp"
#include "world_events/arms/local_character.hpp"
#include "world_events/remote_mobs.hpp"
#include "yeln_protocol/combat.hpp"
#include "yeln_protocol/snapshot.hpp"

namespace yeln_client::net::server_event_apply {

// Where damage numbers over a character appear.
struct DamageAnchorQueries {
    engine::Query<const combat_feedback::CombatFeedbackAnchor&> anchors;
    engine::Query<const dfm_nameplate_ui::CharacterNameplateAnchor&, const engine::GlobalTransform&> nameplates;
};

// The feedback anchor's offset through the target's transform, else the
// nameplate anchor naming it, else the target's own position.
glm::vec3 damage_anchor_position(engine::Entity target, const engine::Transform& transform,
                                 const DamageAnchorQueries& queries);

struct MonsterArmContext {
    RemoteMobIntake intake;
    const engine::ResMut<combat_feedback::PendingCombatFeedback>& feedback;
    const engine::ResMut<combat_feedback::ComboStaggerTracker>& stagger;
    const DamageAnchorQueries& anchors;
    const engine::ResMut<dfm_system_message_ui::DfmSystemMessageState>& system_messages;
    const engine::ResMut<AuthoritativeLevelState>& level_state;
    const LocalPlayerRootQuery& local_roots;
    const engine::MessageWriter<LocalLevelUp>& level_ups;
    LocalCharacterScreens screens;
    const std::optional<std::string>& local_character_id;  // hyphenated lower-case UUID text
    // When the local player's own projectile lands on the monster; absent without the combat screens.
    const engine::ResMutOpt<combat_feedback::PendingLocalProjectileImpacts>& local_projectile_impacts;
};

void apply_mob_list(const std::vector<yeln_protocol::mob::WorldMobDto>& mobs, const MonsterArmContext& ctx);
// The list is every monster there is: the others go, the ones it names are
// refreshed in place (no new arrivals, so a full second's share of a flood
// cannot refuse them) and the rest are added.
void replace_mob_list(const std::vector<yeln_protocol::mob::WorldMobDto>& mobs, const MonsterArmContext& ctx);

void apply_mob_snapshot(const yeln_protocol::snapshot::MobSnapshotEvent& e, const MonsterArmContext& ctx);
void apply_mob_snapshot_chunk(const yeln_protocol::snapshot::MobSnapshotChunkEvent& e, const MonsterArmContext& ctx);
void apply_mob_spawned(const yeln_protocol::snapshot::MobSpawnedEvent& e, const MonsterArmContext& ctx);
void apply_mob_despawned(const yeln_protocol::snapshot::MobDespawnedEvent& e, const MonsterArmContext& ctx);
void apply_mob_transform(const yeln_protocol::snapshot::MobTransformEvent& e, const MonsterArmContext& ctx);
void apply_mob_vitals(const yeln_protocol::combat::MobVitalsEvent& e, const MonsterArmContext& ctx);
// `stagger_start`: where a combo hit's numbers start, when the intake set it.
void apply_mob_hit(const yeln_protocol::combat::MobHitEvent& e, const MonsterArmContext& ctx,
                   std::optional<float> stagger_start);

}  // namespace yeln_client::net::server_event_apply
