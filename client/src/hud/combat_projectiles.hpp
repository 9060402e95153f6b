#pragma once
// Skill cast visuals and the effect runtime. A queued cast plays a fixed
// script: effects at the caster, launch effects above it facing the target,
// projectiles that fly to the target and impacts when they land; when no
// effect of the table can be shown, a generic glowing orb flies instead.
// Every frame the runtime ages and culls transient effects, keeps attached
// ones on their character (on a named node where the model has one), flies
// projectiles, lets their trails fade and plays the generic impact flash.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include <glm/glm.hpp>

#include "characters/npc_spawner/mounts.hpp"
#include "characters/player_animation.hpp"
#include "core/runtime_thing_asset.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "hud/combat_effects.hpp"
#include "hud/combat_feedback.hpp"
#include "scene/legacy_effect_material.hpp"
#include "scene/scene_audio.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "world_objects/thing_particle.hpp"
#include "world_objects/thing_ribbons.hpp"

namespace yeln_client::combat_feedback {

inline constexpr float LAUNCH_HEIGHT = 1.25f;
inline constexpr float HIT_HEIGHT = 1.0f;
inline constexpr float DEFAULT_PROJECTILE_SPEED = 24.0f;
inline constexpr float MAX_TRANSIENT_EFFECTS_F = 96.0f;
inline constexpr std::size_t MAX_TRANSIENT_EFFECTS = 96;
inline constexpr float EFFECT_CULL_DISTANCE = 60.0f;
inline constexpr float IMPACT_FLASH_SECONDS = 0.32f;
inline constexpr float TRAIL_FADE_EXTRA_SECONDS = 0.05f;
inline constexpr std::uint32_t DEMON_SKILL = 2312;
inline constexpr std::string_view DEMON_MODEL = "MOB_07005003";

// A flying effect or generic orb.
struct CombatSkillProjectile {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    float elapsed = 0.0f;
    float flight = 0.0f;
    glm::vec3 base_scale{1.0f};
    bool grow = false;
    bool operator==(const CombatSkillProjectile&) const = default;
};

// A generic impact flash or buff pulse; a negative start delays the flash.
struct CombatSkillImpact {
    float elapsed = 0.0f;
    bool operator==(const CombatSkillImpact&) const = default;
};

// Seconds from `from` to `to`: the value × 0.2 units a second when present
// and not 0, else 24; 0 for a speed that rounds to nothing.
float projectile_travel_seconds(glm::vec3 from, glm::vec3 to, std::optional<std::uint32_t> speed);
// atan2(dx, dz) + pi, or 0 when both differences vanish.
float facing_yaw(glm::vec3 from, glm::vec3 to);

// A projectile's place and scale at elapsed seconds; t reaches 1 on arrival.
struct ProjectileStep {
    glm::vec3 translation{0.0f};
    glm::vec3 scale{1.0f};
    float t = 0.0f;
    bool arrived = false;
};
ProjectileStep projectile_step(const CombatSkillProjectile& p);

// The impact flash at elapsed seconds: hidden for its first 45 %, then
// growing from 0.2 to 1.45; done at 0.32 s.
struct ImpactFlash {
    bool visible = false;
    float scale = 0.2f;
    bool done = false;
};
ImpactFlash impact_flash(float elapsed);

// Which of the remembered effects (squared camera distance, entity) go
// when more than 96 are alive: the farthest.
std::vector<engine::Entity> effects_over_cap(std::vector<std::pair<float, engine::Entity>> remembered);

// The first node of `names` (ASCII case ignored) for a bone name, then for
// the slot's list; only nodes below `pose_count` count.
std::optional<std::size_t> find_attachment_node(std::span<const runtime_thing_asset::RuntimePoseNode> nodes,
                                                std::size_t pose_count, const std::optional<std::string>& bone_name,
                                                bool use_bone_slot, std::int8_t bone_slot);

// The stores the orb, the impact and the table effects are made in; tests put
// their own spawners in the world.
struct CombatEffectStores {
    engine::ResMutOpt<engine::Assets<engine::Mesh>> meshes;
    engine::ResMutOpt<engine::Assets<engine::StandardMaterial>> standard_materials;
    engine::ResMutOpt<engine::Assets<legacy_effect_material::LegacyEffectMaterial>> legacy_effect_materials;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
    engine::ResOpt<CombatEffectSpawner> spawner;
};

inline constexpr std::string_view DEMON_TEXTURE = "MOB_0700500300";
inline constexpr std::string_view DEMON_ACTION = "skill_flip";

// The demon of skill 2312 is a monster body from the NPC spawner, built from
// the archives; a world may hold this spawner instead (tests).
struct CombatDemonSpawner {
    std::function<std::optional<engine::Entity>(engine::Commands&, glm::vec3, float)> spawn;
};

// The stores a monster body is built into.
struct CombatDemonStores {
    engine::ResMutOpt<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>> materials;
    engine::ResMutOpt<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>> clips;
};

struct CombatCastSources {
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    CombatEffectStores stores;
    engine::ResOpt<CombatDemonSpawner> demon;
    CombatDemonStores demon_stores;
};

// The generic orb and its impact flash.
void spawn_skill_projectile(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                            engine::Assets<engine::StandardMaterial>& materials, glm::vec3 from, glm::vec3 to,
                            float flight);
void spawn_buff_pulse(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                      engine::Assets<engine::StandardMaterial>& materials, glm::vec3 position);

// The cast half of the combat feedback: due delayed impacts, then due casts.
void play_due_casts(engine::Commands& commands, float dt, PendingCombatFeedback& pending, ModelEffectTableCache& cache,
                    CombatCastSources& sources, engine::MessageWriter<scene_audio::PlaySfxEvent>& sounds);

struct CombatEffectQueries {
    engine::Query<engine::Entity, engine::Mut<TransientCombatEffect>, engine::Opt<const engine::GlobalTransform&>>
        transients;
    engine::Query<engine::Entity, engine::Mut<CombatSkillProjectile>, engine::Mut<engine::Transform>,
                  engine::Without<CombatSkillImpact>, engine::Without<AttachedCombatEffect>>
        projectiles;
    engine::Query<engine::Entity, engine::Mut<CombatSkillImpact>, engine::Mut<engine::Transform>,
                  engine::Mut<engine::Visibility>, engine::Without<CombatSkillProjectile>,
                  engine::Without<AttachedCombatEffect>>
        impacts;
    engine::Query<engine::Entity, const AttachedCombatEffect&, engine::Mut<engine::Transform>,
                  engine::Without<CombatSkillProjectile>, engine::Without<CombatSkillImpact>>
        attached;
};

struct CombatEffectTargets {
    engine::Query<const engine::Transform&, const engine::GlobalTransform&,
                  engine::Opt<const runtime_thing_asset::AnimatedThingInstance&>,
                  engine::Opt<const runtime_thing_asset::AnimatedThingPose&>,
                  engine::Opt<const npc_spawner::MountedPlayer&>, engine::Without<TransientCombatEffect>,
                  engine::Without<AttachedCombatEffect>>
        targets;
    engine::Query<const engine::Transform&, const runtime_thing_asset::AnimatedThingInstance&,
                  const runtime_thing_asset::AnimatedThingPose&, engine::With<player_animation::PlayerAnimationSet>,
                  engine::Without<AttachedCombatEffect>>
        riders;
    engine::ResOpt<runtime_thing_asset::RuntimeAssetStore> assets;
};

struct CombatTrailParts {
    engine::Query<const engine::Children&> children;
    engine::Query<engine::Entity, engine::With<engine::Mesh3d>> meshes;
    engine::Query<engine::Mut<thing_particle::ThingParticleEmitterBinding>> particles;
    engine::Query<engine::Mut<thing_ribbon::ThingRibbonBinding>> ribbons;
};

void tick_combat_projectiles(engine::Commands commands, engine::Res<engine::Time<>> time,
                             engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
                             CombatEffectQueries effects, CombatEffectTargets targets, CombatTrailParts trails);

}  // namespace yeln_client::combat_feedback
