/*
 * Turns a mining node's state words into what the player sees, and plays the delayed sound and
 * impact of each strike. sync_mining_break_presentation queues the change of a node's visibility
 * and break countdown. tick_pending_mining_impacts runs the two timers of each PendingMiningImpact
 * entity, writes the sound event, spawns the effect described by mining_impact_request and then
 * despawns the pending entity. The spawned effect carries its own lifetime from
 * mining_impact_lifetime.
 */
#include "world_events/mining_nodes.hpp"

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>

#include "core/said_once.hpp"
#include "hud/combat_effects.hpp"
#include "scene/scene_roots.hpp"

namespace yeln_client::net::server_event_apply {

using engine::text::ascii_iequals;

bool is_mining_node_stem(std::string_view stem) { return ascii_iequals(stem, MINING_NODE_STEM); }

bool is_mining_strike_state(std::string_view state) {
    return ascii_iequals(state, "mining_hit") || ascii_iequals(state, "mining_hit_alt") ||
           ascii_iequals(state, "mining_break");
}

void sync_mining_break_presentation(engine::Commands& commands, engine::Entity node, std::string_view stem,
                                    std::string_view state) {
    if (!is_mining_node_stem(stem)) return;
    // The state word is judged here and only the bool is captured, because the string views may no
    // longer be valid when the queued closure runs.
    const bool broken = ascii_iequals(state, "mining_break");
    // Applied where the node's current values are known, so a repeated
    // state word changes nothing that other systems wait on.
    commands.entity(node).queue([broken](engine::World& world, engine::Entity e) {
        if (broken) {
            // A repeated break starts the countdown over.
            world.insert(e, MiningBreakPresentation{MINING_BREAK_VANISH_SECONDS});
        } else if (world.has<MiningBreakPresentation>(e)) {
            world.remove<MiningBreakPresentation>(e);
        }
        // Both branches reach this, so a node hidden by an earlier break shows again even when the
        // new state is another break, and its fresh countdown starts from a visible node.
        if (auto visibility = world.get_mut<engine::Visibility>(e)) visibility.set_if_neq(engine::Visibility::Visible);
        else world.insert(e, engine::Visibility::Visible);
    });
}

animated_thing_spawner::SingleThingRequest mining_impact_request(glm::vec3 position,
                                                                 const scene_loader::SceneTerrain& terrain) {
    return {.asset_path = MINING_IMPACT_MODEL,
            .mesh_key = MINING_IMPACT_LABEL,
            .position = position,
            .yaw = 0.0f,
            .scale = 1.0f,
            .terrain_bounds = {terrain.extent[1], terrain.extent[3]},
            .world_space = true,
            .loop_effects = false};
}

float mining_impact_lifetime(const yeln_archive::catalog::LpqCatalog& catalog) {
    // Read from the same model path that the request spawns, so clip and lifetime agree. A model
    // that yields no duration lives 1.6 s.
    return combat_feedback::native_skill_effect_duration_seconds(catalog, MINING_IMPACT_MODEL)
        .value_or(MINING_IMPACT_FALLBACK_SECONDS);
}

void tick_pending_mining_impacts(engine::Commands commands, engine::Res<engine::Time<>> time,
                                 engine::ResOpt<scene_loader::SceneTerrain> terrain, MiningImpactStores stores,
                                 engine::MessageWriter<scene_audio::PlaySfxEvent> sounds,
                                 engine::Query<engine::Entity, engine::Mut<PendingMiningImpact>> impacts) {
    const float delta = time->delta_secs();
    for (auto [entity, impact] : impacts) {
        auto& pending = impact.write();
        pending.sound_delay -= delta;
        pending.impact_delay -= delta;
        // The flag keeps the sound to one event, since the entity lives on until its impact delay
        // ends too. The sound is tested before the impact, so one long frame that uses up both
        // delays still plays it before the entity goes.
        if (!pending.sound_played && pending.sound_delay <= 0.0f) {
            sounds.write(scene_audio::PlaySfxEvent{std::string(MINING_STRIKE_SOUND), pending.position, 1.0f});
            pending.sound_played = true;
        }
        if (pending.impact_delay > 0.0f) continue;
        // Without a scene there is nothing to strike: the sound alone played.
        const bool can_spawn = terrain && stores.catalog && stores.catalog->archives && stores.meshes &&
                               stores.standard_materials && stores.images;
        // The legacy effect materials are not part of this condition: without them the spawner
        // gets a null pointer and the impact is still attempted.
        if (can_spawn) {
            const auto request = mining_impact_request(pending.position, *terrain);
            const animated_thing_spawner::SingleThingStores things{
                stores.meshes.write(), stores.standard_materials.write(), nullptr,
                stores.legacy_effect_materials ? &stores.legacy_effect_materials.write() : nullptr,
                stores.images.write()};
            // A MiningImpactSpawner resource only takes over when its function is set, as calling
            // an empty std::function would throw.
            const auto spawned =
                stores.spawner && stores.spawner->spawn
                    ? stores.spawner->spawn(commands, things, *stores.catalog->archives, request)
                    : animated_thing_spawner::spawn_single_legacy_animated_thing(commands, things,
                                                                                 *stores.catalog->archives, request);
            // Every strike would meet the same failure: said once.
            if (!spawned && said_once::first_time("mining impact effect"))
                engine::log::warn(LOG_TARGET, "Failed to spawn original mining impact effect asset={}",
                                  MINING_IMPACT_MODEL);
            // The effect runtime ends it with its clip, so strikes never pile up.
            if (spawned)
                commands.entity(*spawned).insert(
                    combat_feedback::TransientCombatEffect{0.0f, mining_impact_lifetime(*stores.catalog->archives)},
                    SceneTransient{});
        }
        // Reached whether the effect spawned, failed or had no scene, so a strike is tried once
        // and never again on the next frame.
        commands.entity(entity).despawn();
    }
}

}  // namespace yeln_client::net::server_event_apply
