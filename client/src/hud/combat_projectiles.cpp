/*
 * Turns queued casts and delayed impacts into entities, then moves, attaches and retires those
 * entities frame by frame. play_due_casts drains PendingCombatFeedback through a CastWorld, which
 * wraps the optional stores; a cast whose projectile needs time to fly puts its hits back into the
 * same pending state for a later call. The spawning half and tick_combat_projectiles meet through
 * components: one inserts projectile, impact and transient timers, the other advances them. A
 * projectile that lands can trade its projectile component for a transient one, so its trail runs
 * out before the entity goes.
 */
#include "hud/combat_projectiles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>

#include "characters/npc_spawner/archetype_bodies.hpp"
#include "world_objects/thing_animation_system.hpp"

namespace yeln_client::combat_feedback {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::combat_feedback";
constexpr float EPSILON = 1.1920929e-7f;
constexpr std::size_t MAX_TRAIL_DEPTH = 64;

using Catalog = yeln_archive::catalog::LpqCatalog;
using thing_animation_system::NonLoopingThingAnimation;

float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// The colour comes in as sRGB and is converted because base_color is filled with linear values;
// alpha is no colour channel and passes through unchanged. Additive blending without light or fog
// keeps the glow equally bright anywhere in the scene. Each call adds a new material to the store.
engine::Handle<engine::StandardMaterial> glow_material(engine::Assets<engine::StandardMaterial>& materials,
                                                       glm::vec4 srgb) {
    engine::StandardMaterial m;
    m.base_color = {srgb_to_linear(srgb.r), srgb_to_linear(srgb.g), srgb_to_linear(srgb.b), srgb.a};
    m.unlit = true;
    m.alpha_mode = engine::AlphaMode::Add;
    m.fog_enabled = false;
    return materials.add(std::move(m));
}

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// One cast or delayed impact's reach into the stores; none when a store is missing.
struct CastWorld {
    engine::Commands& commands;
    CombatCastSources& sources;
    ModelEffectTableCache& cache;
    engine::MessageWriter<scene_audio::PlaySfxEvent>& sounds;

    // Null both when the resource is absent and when it holds no archives, so callers need only
    // one test.
    const Catalog* catalog() const {
        return sources.catalog && sources.catalog->archives ? sources.catalog->archives.get() : nullptr;
    }
    bool has_world() const { return catalog() && sources.terrain; }
    bool has_orb_stores() const { return sources.stores.meshes && sources.stores.standard_materials; }
    bool has_effect_stores() const { return has_orb_stores() && sources.stores.images; }

    void orb(glm::vec3 from, glm::vec3 to, float flight) {
        if (!has_orb_stores()) return;
        spawn_skill_projectile(commands, sources.stores.meshes.write(), sources.stores.standard_materials.write(), from,
                               to, flight);
    }
    // Gives nothing when the mesh, material or image store or the catalog is absent. The legacy
    // material store and the custom spawner are optional and go on as null pointers instead.
    std::optional<engine::Entity> effect(std::uint32_t id, glm::vec3 at, float yaw, bool attached) {
        if (!has_effect_stores() || !catalog()) return std::nullopt;
        EffectSpawnContext ctx{commands,
                               {sources.stores.meshes.write(), sources.stores.standard_materials.write(), nullptr,
                                sources.stores.legacy_effect_materials
                                    ? &sources.stores.legacy_effect_materials.write()
                                    : nullptr,
                                sources.stores.images.write()},
                               *catalog(),
                               sources.stores.spawner ? &*sources.stores.spawner : nullptr};
        return spawn_original_skill_effect(ctx, cache, id, at, yaw, attached);
    }
    void sound(std::uint32_t id, std::uint8_t policy, glm::vec3 at) {
        if (const Catalog* c = catalog()) emit_skill_effect_sound(sounds, *c, cache, id, policy, at);
    }
    // Dereferences the catalog without a test, so call it only after has_world() or a successful
    // effect() has shown that there is one.
    const ModelEffectTable& table() { return cache.get(*catalog()); }
};

// The caller has already taken the impact off the waiting list, so one that cannot be shown is
// dropped, not retried. The sound comes last and is skipped too when no effect was spawned.
void play_delayed_impact(CastWorld& w, const DelayedImpactEffect& d) {
    if (!w.has_world()) return;
    const auto spawned = w.effect(d.effect_id, d.position, 0.0f, false);
    if (!spawned) return;
    // Bit 0 of the flags makes the animation play once instead of looping.
    if (d.flags & 1) w.commands.entity(*spawned).insert(NonLoopingThingAnimation{});
    attach_transient_original_effect(w.commands, w.table(), d.effect_id, *spawned, d.target_anchor);
    w.sound(d.effect_id, d.sound_policy, d.position);
}

// Places the monster body at the target, with its yaw measured from the target to the caster.
// Returns false when no body could be made, and play_cast then goes on with the skill's other
// effects.
bool spawn_demon(CastWorld& w, const CombatSkillCastFeedbackSpawn& cast) {
    const float yaw = facing_yaw(cast.target_position, cast.caster_position);
    std::optional<engine::Entity> demon;
    // A spawner held by the world takes precedence, and its empty result is final: the archives
    // are not tried after it. The archive route needs the catalog and all four stores.
    if (w.sources.demon && w.sources.demon->spawn) {
        demon = w.sources.demon->spawn(w.commands, cast.target_position, yaw);
    } else if (const auto& stores = w.sources.stores; w.catalog() && stores.meshes && stores.images &&
                                                      w.sources.demon_stores.materials && w.sources.demon_stores.clips) {
        const npc_spawner::ArchetypeStores body{stores.meshes.write(), w.sources.demon_stores.materials.write(),
                                                w.sources.demon_stores.clips.write(), stores.images.write()};
        demon = npc_spawner::spawn_mob_archetype(w.commands, body, *w.catalog(), DEMON_MODEL, DEMON_TEXTURE,
                                                 cast.target_position, yaw, DEMON_ACTION, false);
    }
    if (!demon) {
        engine::log::warn(LOG_TARGET, "Devil Strike demon visual could not be loaded from packed game assets");
        return false;
    }
    const glm::vec3 p = cast.target_position;
    engine::log::debug(LOG_TARGET, "[DEVIL-STRIKE] spawned {} action 19 at ({}, {}, {})", DEMON_MODEL, p.x, p.y, p.z);
    engine::Transform t = engine::Transform::from_translation(p);
    t.rotation = glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    t.scale = glm::vec3(0.1265f);
    // The transient component gives the body 7 seconds, after which the ageing step of
    // tick_combat_projectiles removes it.
    w.commands.entity(*demon).insert(t, TransientCombatEffect{0.0f, 7.0f}, SceneTransient{});
    return true;
}

// Runs one due cast from caster to target. `anything` records that some visual was started; it
// decides at the end whether the generic orb has to stand in for the whole skill.
void play_cast(CastWorld& w, PendingCombatFeedback& pending, const CombatSkillCastFeedbackSpawn& cast) {
    // Without catalog and terrain no table effect is tried. The orb then flies between the plain
    // positions, without the launch and hit heights used further down.
    if (!w.has_world()) {
        w.orb(cast.caster_position, cast.target_position,
              projectile_travel_seconds(cast.caster_position, cast.target_position, cast.fly_speed));
        return;
    }
    const std::uint8_t policy = cast.presentation_kind;
    // An anchor without an entity is replaced by one on the caster or target itself, so attached
    // effects have something to follow.
    const CombatEffectAnchor caster = cast.caster_anchor.entity ? cast.caster_anchor : CombatEffectAnchor{cast.caster, {}};
    const CombatEffectAnchor target = cast.target_anchor.entity ? cast.target_anchor : CombatEffectAnchor{cast.target, {}};
    const bool hold = cast.sing_loop || cast.hold_seconds.has_value();
    // An explicit hold time wins over the sing loop's length.
    const float hold_seconds = cast.hold_seconds.value_or(cast.sing_loop_seconds);
    bool anything = false;
    bool queued = false;
    if (cast.skill_id == DEMON_SKILL && !cast.hit_effects.empty()) anything = spawn_demon(w, cast) || anything;

    for (const std::uint32_t id : cast.cast_effects) {
        // A held effect is spawned as attached and keeps looping; the others get the play-once
        // marker.
        const bool held = contains(cast.loop_effects, id) || contains(cast.held_cast_effects, id);
        const auto e = w.effect(id, cast.caster_position, 0.0f, held);
        if (!e) continue;
        anything = true;
        // A held effect gets a new lifetime only when the cast asks for a hold, and then at least
        // 0.05 s: a hold of 0 still shows it for 0.05 s. Without a hold it keeps the lifetime it
        // was spawned with.
        if (!held) w.commands.entity(*e).insert(NonLoopingThingAnimation{});
        else if (hold) w.commands.entity(*e).insert(TransientCombatEffect{0.0f, std::max(hold_seconds, 0.05f)});
        attach_transient_original_effect(w.commands, w.table(), id, *e, caster);
        w.sound(id, policy, cast.caster_position);
    }

    const glm::vec3 launch = cast.caster_position + glm::vec3(0.0f, LAUNCH_HEIGHT, 0.0f);
    const glm::vec3 hit = cast.target_position + glm::vec3(0.0f, HIT_HEIGHT, 0.0f);
    // Measured between the raised points, and shared by the projectiles, the substitute orb and
    // the delayed hits so that they all end together.
    const float flight = projectile_travel_seconds(launch, hit, cast.fly_speed);
    const float yaw = facing_yaw(launch, hit);

    for (const std::uint32_t id : cast.fire_effects) {
        const auto e = w.effect(id, launch, yaw, false);
        if (!e) continue;
        anything = true;
        w.commands.entity(*e).insert(NonLoopingThingAnimation{});
        w.sound(id, policy, launch);
    }

    bool flew = false;
    for (const std::uint32_t id : cast.fly_effects) {
        const auto e = w.effect(id, launch, yaw, false);
        if (!e) continue;
        flew = anything = true;
        // The transient component has to go, or the ageing step could despawn the effect in
        // mid-flight; from here on arrival ends it. The scale stays at 0.2 for the whole flight
        // because growing is off.
        w.commands.entity(*e).remove<TransientCombatEffect>().insert(
            CombatSkillProjectile{launch, hit, 0.0f, flight, glm::vec3(0.2f), false});
        w.sound(id, policy, launch);
    }
    // The skill wants a projectile but none of its effects could be made, so the orb covers the
    // same path in the same time and the delayed hits still match it.
    if (!cast.fly_effects.empty() && !flew) {
        w.orb(launch, hit, flight);
        anything = true;
    }

    // Hits wait only if something flies and the flight takes time; otherwise they play at once in
    // the other branch. play_due_casts has already aged the delayed list by now, so a hit added
    // here first counts down in the next call.
    if (!cast.fly_effects.empty() && flight > 0.0f) {
        for (const std::uint32_t id : cast.hit_effects)
            pending.delayed_impacts.push_back(DelayedImpactEffect{target, id, cast.target_position, flight, policy, 1});
        queued = !cast.hit_effects.empty();
    } else {
        for (const std::uint32_t id : cast.hit_effects) {
            const auto e = w.effect(id, cast.target_position, 0.0f, false);
            if (!e) continue;
            anything = true;
            w.commands.entity(*e).insert(NonLoopingThingAnimation{});
            attach_transient_original_effect(w.commands, w.table(), id, *e, target);
            w.sound(id, policy, cast.target_position);
        }
    }
    // Reached with nothing shown when the skill has no fly effects and its other effects are
    // absent or failed to spawn.
    if (!anything && !queued)
        w.orb(cast.caster_position, cast.target_position,
              projectile_travel_seconds(cast.caster_position, cast.target_position, cast.fly_speed));
}

// Every entity below `root`, depth bounded so a damaged hierarchy cannot loop.
std::vector<engine::Entity> descendants(const engine::Query<const engine::Children&>& children, engine::Entity root) {
    std::vector<engine::Entity> out;
    std::vector<std::pair<engine::Entity, std::size_t>> stack{{root, 0}};
    std::unordered_set<std::uint64_t> seen;
    while (!stack.empty()) {
        const auto [e, depth] = stack.back();
        stack.pop_back();
        // The root has depth 0, so entities down to 64 levels below it are listed, but those on
        // level 64 are not searched further.
        if (depth >= MAX_TRAIL_DEPTH) continue;
        const auto kids = children.get(e);
        if (!kids) continue;
        for (const engine::Entity child : **kids) {
            // Index and generation together form the key, so a reused index counts as a different
            // entity. A child reached twice is listed once.
            if (!seen.insert((std::uint64_t{child.index} << 32) | child.generation).second) continue;
            out.push_back(child);
            stack.emplace_back(child, depth + 1);
        }
    }
    return out;
}

}  // namespace

// A speed value of 100 means 20 units a second, so 10 units take 0.5 s. An absent value or 0 uses
// the default of 24, which covers 12 units in the same time.
float projectile_travel_seconds(glm::vec3 from, glm::vec3 to, std::optional<std::uint32_t> speed) {
    const float units = speed && *speed != 0 ? static_cast<float>(*speed) * 0.2f : DEFAULT_PROJECTILE_SPEED;
    if (!(units > EPSILON)) return 0.0f;
    return glm::length(from - to) / units;
}

// Height is ignored. The added pi turns the -z axis, not +z, towards `to`: a goal straight along
// +z gives pi, one along +x gives 1.5 pi.
float facing_yaw(glm::vec3 from, glm::vec3 to) {
    const float dx = to.x - from.x, dz = to.z - from.z;
    if (std::abs(dx) <= EPSILON && std::abs(dz) <= EPSILON) return 0.0f;
    return std::atan2(dx, dz) + std::numbers::pi_v<float>;
}

ProjectileStep projectile_step(const CombatSkillProjectile& p) {
    // A flight of practically no length counts as arrived at once, which also avoids dividing by
    // zero.
    float t = p.flight <= EPSILON ? 1.0f : std::clamp(p.elapsed / p.flight, 0.0f, 1.0f);
    // The clamp lets NaN through. Treating it as arrival makes sure that a projectile with broken
    // numbers ends instead of flying forever.
    if (!std::isfinite(t)) t = 1.0f;
    ProjectileStep s;
    s.t = t;
    s.translation = p.from + (p.to - p.from) * t;
    // A growing orb swells by 35 % along the way: with base scale 1 it is 1.175 at half the flight
    // and 1.35 on arrival.
    s.scale = p.grow ? p.base_scale * (1.0f + 0.35f * t) : p.base_scale;
    s.arrived = t >= 1.0f;
    return s;
}

// A negative time clamps to 0 and stays hidden, which is how a flash waits for its projectile. The
// flash appears at 0.144 s; at 0.232 s u is 0.725 and the scale 0.5 * 1.25 + 0.2 = 0.825.
ImpactFlash impact_flash(float elapsed) {
    const float u = std::clamp(elapsed / IMPACT_FLASH_SECONDS, 0.0f, 1.0f);
    ImpactFlash f;
    if (u < 0.45f) return f;
    f.visible = true;
    f.scale = std::clamp((u - 0.45f) / 0.55f, 0.0f, 1.0f) * 1.25f + 0.2f;
    f.done = u >= 1.0f;
    return f;
}

std::vector<engine::Entity> effects_over_cap(std::vector<std::pair<float, engine::Entity>> remembered) {
    if (remembered.size() <= MAX_TRANSIENT_EFFECTS) return {};
    // Nearest first, so what lies past the cap is the farthest: of 100 effects the last 4 are
    // returned. The stable sort keeps equal distances in the order they came in.
    std::stable_sort(remembered.begin(), remembered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<engine::Entity> out;
    for (std::size_t i = MAX_TRANSIENT_EFFECTS; i < remembered.size(); ++i) out.push_back(remembered[i].second);
    return out;
}

// The bone name is tried first, whatever `use_bone_slot` says; the slot's names follow only if
// that flag is set, and their order is their priority. The pose count limits the search because
// the caller indexes the pose matrices with the result.
std::optional<std::size_t> find_attachment_node(std::span<const runtime_thing_asset::RuntimePoseNode> nodes,
                                                std::size_t pose_count, const std::optional<std::string>& bone_name,
                                                bool use_bone_slot, std::int8_t bone_slot) {
    const auto find = [&](std::string_view name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < nodes.size() && i < pose_count; ++i)
            if (engine::text::ascii_iequals(nodes[i].name, name)) return i;
        return std::nullopt;
    };
    if (bone_name)
        if (const auto found = find(*bone_name)) return found;
    if (!use_bone_slot) return std::nullopt;
    for (const std::string_view name : bone_slot_names(bone_slot))
        if (const auto found = find(name)) return found;
    return std::nullopt;
}

void spawn_skill_projectile(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                            engine::Assets<engine::StandardMaterial>& materials, glm::vec3 from, glm::vec3 to,
                            float flight) {
    commands.spawn(engine::Mesh3d{meshes.add(engine::Mesh::sphere(0.16f))},
                   engine::MeshMaterial3d<engine::StandardMaterial>{
                       glow_material(materials, {0.35f, 1.0f, 0.45f, 0.95f})},
                   engine::Transform::from_translation(from), engine::Visibility::Visible,
                   CombatSkillProjectile{from, to, 0.0f, flight, glm::vec3(1.0f), true}, SceneTransient{});
    // The flash is spawned together with the orb but hidden, its clock set to minus the flight
    // time. With a flight of 0.5 s it reaches 0 as the orb lands and shows 0.144 s later.
    engine::Transform impact = engine::Transform::from_translation(to);
    impact.scale = glm::vec3(0.2f);
    commands.spawn(engine::Mesh3d{meshes.add(engine::Mesh::sphere(0.22f))},
                   engine::MeshMaterial3d<engine::StandardMaterial>{
                       glow_material(materials, {0.25f, 1.0f, 0.35f, 0.5f})},
                   impact, engine::Visibility::Hidden, CombatSkillImpact{-flight}, SceneTransient{});
}

// Reuses the impact component with its clock at 0, so the flash step of tick_combat_projectiles
// drives the pulse and despawns it after 0.32 s.
void spawn_buff_pulse(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                      engine::Assets<engine::StandardMaterial>& materials, glm::vec3 position) {
    engine::Transform t = engine::Transform::from_translation(position);
    t.scale = glm::vec3(0.35f);
    commands.spawn(engine::Mesh3d{meshes.add(engine::Mesh::sphere(0.32f))},
                   engine::MeshMaterial3d<engine::StandardMaterial>{
                       glow_material(materials, {0.3f, 0.85f, 1.0f, 0.55f})},
                   t, engine::Visibility::Visible, CombatSkillImpact{0.0f}, SceneTransient{});
}

void play_due_casts(engine::Commands& commands, float dt, PendingCombatFeedback& pending, ModelEffectTableCache& cache,
                    CombatCastSources& sources, engine::MessageWriter<scene_audio::PlaySfxEvent>& sounds) {
    CastWorld w{commands, sources, cache, sounds};
    std::vector<DelayedImpactEffect> waiting;
    // Delayed impacts go first, and the list is replaced before any cast plays, because play_cast
    // appends to it. The other order would age new hits in the call that created them, or lose
    // them in the replacement.
    for (DelayedImpactEffect& d : pending.delayed_impacts) {
        d.remaining -= dt;
        if (d.remaining > 0.0f) waiting.push_back(d);
        else play_delayed_impact(w, d);
    }
    pending.delayed_impacts = std::move(waiting);
    std::vector<CombatSkillCastFeedbackSpawn> due;
    std::vector<CombatSkillCastFeedbackSpawn> later;
    // Casts are split into due and later before any is played; a cast with no delay left plays in
    // this same call.
    for (CombatSkillCastFeedbackSpawn& cast : pending.skill_casts) {
        cast.delay -= dt;
        (cast.delay > 0.0f ? later : due).push_back(std::move(cast));
    }
    pending.skill_casts = std::move(later);
    for (const auto& cast : due) play_cast(w, pending, cast);
    // Orbs and pulses the world events ask for directly.
    for (const GenericProjectileRequest& orb : pending.generic_projectiles) w.orb(orb.from, orb.to, orb.flight_seconds);
    pending.generic_projectiles.clear();
    // Pulses are cleared even when the stores are missing, so requests do not pile up and burst
    // out later.
    if (w.has_orb_stores())
        for (const BuffPulseRequest& pulse : pending.buff_pulses)
            spawn_buff_pulse(commands, sources.stores.meshes.write(), sources.stores.standard_materials.write(),
                             pulse.position);
    pending.buff_pulses.clear();
}

void tick_combat_projectiles(engine::Commands commands, engine::Res<engine::Time<>> time,
                             engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
                             CombatEffectQueries effects, CombatEffectTargets targets, CombatTrailParts trails) {
    // A negative time step counts as 0, so the timers below cannot run backwards.
    const float dt = std::max(time->delta_secs(), 0.0f);
    std::optional<glm::vec3> camera;
    std::size_t camera_count = 0;
    for (const engine::GlobalTransform& g : cameras) {
        camera = g.translation();
        ++camera_count;
    }
    // With no camera, or more than one, there is no single viewpoint: the distance cull is off and
    // every effect enters the cap with distance 0, which then keeps the first 96 in query order.
    if (camera_count != 1) camera.reset();

    // 1. Ageing, the distance cull and the cap.
    std::vector<std::pair<float, engine::Entity>> remembered;
    for (auto [e, effect, global] : effects.transients) {
        // An effect whose component was just added is neither aged nor culled by distance in this
        // run. It enters the cap with distance 0 and so ranks among the nearest.
        const bool aged = !effect.is_added();
        if (aged) effect.write().elapsed += dt;
        if (effect->elapsed >= effect->lifetime) {
            commands.entity(e).try_despawn();
            continue;
        }
        if (aged && global && camera) {
            const glm::vec3 d = global->translation() - *camera;
            const float d2 = glm::dot(d, d);
            // Compares squares, 60 * 60 = 3600, to spare the root; the same squared distance then
            // ranks the effect for the cap.
            if (d2 > EFFECT_CULL_DISTANCE * EFFECT_CULL_DISTANCE) {
                commands.entity(e).try_despawn();
                continue;
            }
            remembered.emplace_back(d2, e);
        } else {
            remembered.emplace_back(0.0f, e);
        }
    }
    for (const engine::Entity e : effects_over_cap(std::move(remembered))) commands.entity(e).try_despawn();

    // 2. Attached effects follow their target.
    for (auto [e, attached, transform] : effects.attached) {
        // The target query leaves out transient and attached effects, so an effect cannot hang on
        // another one. When the target is gone, its effect goes too.
        const auto target = targets.targets.get(attached.target);
        if (!target) {
            commands.entity(e).try_despawn();
            continue;
        }
        const auto& [local, global, instance, pose, mounted] = *target;
        glm::mat4 base;
        glm::quat rotation;
        const runtime_thing_asset::AnimatedThingInstance* model = instance;
        const runtime_thing_asset::AnimatedThingPose* model_pose = pose;
        if (attached.use_global_transform) {
            base = global.matrix;
            rotation = global.compute_transform().rotation;
        } else {
            base = local.compute_matrix();
            rotation = local.rotation;
            // For a mounted target the rider's local transform is applied on top, and model and
            // pose switch to the rider's, so that bone names are looked up in the rider's
            // skeleton. If the rider is not found, the target's own values stay in use.
            if (mounted) {
                if (const auto rider = targets.riders.get(mounted->rider)) {
                    const auto& [rider_local, rider_instance, rider_pose] = *rider;
                    base = base * rider_local.compute_matrix();
                    rotation = rotation * rider_local.rotation;
                    model = &rider_instance;
                    model_pose = &rider_pose;
                }
            }
        }
        std::optional<std::size_t> node;
        if (model && model_pose && targets.assets)
            if (const auto* asset = targets.assets->get(model->asset.id()))
                node = find_attachment_node(asset->nodes, model_pose->node_world_matrices.size(), attached.bone_name,
                                            attached.use_bone_slot, attached.bone_slot);
        engine::Transform next = *transform;
        if (node) {
            const glm::mat4& m = model_pose->node_world_matrices[*node];
            // The offset is added to the node's position before the base matrix is applied, so it
            // turns and scales with the character but not with the bone.
            next.translation = glm::vec3(base * glm::vec4(glm::vec3(m[3]) + attached.offset, 1.0f));
        } else {
            next.translation = glm::vec3(base * glm::vec4(attached.offset, 1.0f));
        }
        // The bone's rotation comes first. Without a node the effect falls back to the target's
        // rotation if it follows that, and otherwise keeps the one it has.
        if (node && attached.bone_rotation) {
            const glm::mat4& m = model_pose->node_world_matrices[*node];
            // quat_cast needs a pure rotation, so the scale is divided out of each axis; an axis
            // of almost no length is left alone to avoid dividing by zero.
            glm::mat3 axes(m);
            for (int i = 0; i < 3; ++i) {
                const float len = glm::length(axes[i]);
                if (len > EPSILON) axes[i] /= len;
            }
            next.rotation = glm::normalize(rotation * glm::quat_cast(axes));
        } else if (attached.follow_rotation) {
            next.rotation = rotation;
        }
        transform.set_if_neq(next);
    }

    // 3. Projectiles fly; on arrival their trails stop and fade.
    for (auto [e, projectile, transform] : effects.projectiles) {
        projectile.write().elapsed += dt;
        const ProjectileStep step = projectile_step(*projectile);
        engine::Transform next = *transform;
        next.translation = step.translation;
        next.scale = step.scale;
        transform.set_if_neq(next);
        if (!step.arrived) continue;
        // Collects the longest time any trail below the projectile still needs, in seconds.
        float longest = 0.0f;
        for (const engine::Entity d : descendants(trails.children, e)) {
            if (auto particles = trails.particles.get(d)) {
                auto& binding = particles->write();
                binding.emitting = false;
                // Particle life is kept in ticks, so the longest possible life, variance included,
                // is converted to seconds; ribbon samples are used as they are.
                const float ticks = std::max(binding.life + std::abs(binding.life_variance), 0.0f);
                longest = std::max(longest, ticks / thing_particle::TICKS_PER_SECOND);
            } else if (auto ribbon = trails.ribbons.get(d)) {
                auto& binding = ribbon->write();
                binding.emitting = false;
                for (const auto& sample : binding.samples) longest = std::max(longest, std::max(sample.life, 0.0f));
            } else if (trails.meshes.contains(d)) {
                // Plain meshes vanish on landing, while the particles and ribbons already emitted
                // fade out.
                commands.entity(d).insert(engine::Visibility::Hidden);
            }
        }
        // With 0.4 s of trail left the entity lives on for 0.45 s. Dropping the projectile
        // component keeps this loop from landing it again, and the ageing step removes it later.
        // With no trail or an infinite one it goes at once, since an infinite lifetime would never
        // run out.
        if (longest > 0.0f && std::isfinite(longest))
            commands.entity(e).remove<CombatSkillProjectile>().insert(
                TransientCombatEffect{0.0f, longest + TRAIL_FADE_EXTRA_SECONDS});
        else
            commands.entity(e).try_despawn();
    }

    // 4. The generic impact flash.
    for (auto [e, impact, transform, visibility] : effects.impacts) {
        impact.write().elapsed += dt;
        const ImpactFlash flash = impact_flash(impact->elapsed);
        if (!flash.visible) {
            visibility.set_if_neq(engine::Visibility::Hidden);
            continue;
        }
        visibility.set_if_neq(engine::Visibility::Visible);
        engine::Transform next = *transform;
        next.scale = glm::vec3(flash.scale);
        transform.set_if_neq(next);
        // The last frame still gets its full scale before the entity is despawned.
        if (flash.done) commands.entity(e).try_despawn();
    }
}

}  // namespace yeln_client::combat_feedback
