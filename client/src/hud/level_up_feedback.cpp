/*
 * Shows a level-up as system messages, a sound and an effect model on the player. Each
 * LocalLevelUp message is passed to trigger_level_up_feedback, which gives text and sound first
 * and then checks what the effect needs. A missing scene or player therefore costs the effect but
 * not the rest. Once spawned, the effect is handed to the combat-effect runtime through its
 * components.
 */
#include "hud/level_up_feedback.hpp"

#include <algorithm>

#include "core/said_once.hpp"
#include "engine/log/log.hpp"
#include "hud/combat_effects.hpp"

namespace yeln_client::level_up_feedback {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::level_up_feedback";

// Widens to 64 bits before subtracting, so far-apart values cannot overflow. 120 to 150 gives 30;
// 150 to 120 gives 0.
std::int64_t growth(std::int32_t before, std::int32_t after) {
    const std::int64_t grown = static_cast<std::int64_t>(after) - before;
    return grown < 1 ? 0 : grown;
}

}  // namespace

// Only the last two lines depend on the arguments: HP 100 to 130 and MP 50 to 50 end in "Maximum
// HP + 30" and "Maximum MP + 0". The attribute and skill point lines are fixed text.
std::vector<std::string> level_up_lines(std::int32_t previous_max_hp, std::int32_t previous_max_mp,
                                        std::int32_t max_hp, std::int32_t max_mp) {
    return {"Congratulations!",
            "Your level has increased!",
            "Character attributes + 2",
            "Skill points + 1",
            "Maximum HP + " + std::to_string(growth(previous_max_hp, max_hp)),
            "Maximum MP + " + std::to_string(growth(previous_max_mp, max_mp))};
}

void trigger_level_up_feedback(engine::Commands& commands, LevelUpEffectStores& stores,
                               std::optional<engine::Entity> local_player, std::optional<glm::vec3> player_position,
                               dfm_system_message_ui::DfmSystemMessageState& messages,
                               engine::MessageWriter<scene_audio::PlaySfxEvent>& sounds,
                               std::int32_t previous_max_hp, std::int32_t previous_max_mp,
                               const yeln_protocol::character::CharacterStatsDto& stats) {
    for (const auto& line : level_up_lines(previous_max_hp, previous_max_mp, stats.max_hp, stats.max_mp))
        messages.push(line);
    sounds.write(scene_audio::PlaySfxEvent{std::string(LEVEL_UP_SOUND), std::nullopt, 1.0f});

    // The catalog, its archives and the three asset stores are dereferenced below without another
    // test, so all of them must be present here.
    const bool scene = stores.catalog && stores.catalog->archives && stores.meshes && stores.standard_materials &&
                       stores.images;
    // The entity is needed as the target the effect is attached to, the position as the place
    // where it spawns.
    if (!scene || !local_player || !player_position) {
        engine::log::warn(LOG_TARGET, "Level-up effect could not spawn because the local player scene was unavailable");
        return;
    }
    animated_thing_spawner::SingleThingRequest request{.asset_path = LEVEL_UP_MODEL,
                                                       .mesh_key = LEVEL_UP_LABEL,
                                                       .position = *player_position,
                                                       .yaw = 0.0f,
                                                       .scale = 1.0f,
                                                       .world_space = true,
                                                       .loop_effects = false};
    // Without terrain the request keeps its default bounds and the effect is still spawned.
    if (stores.terrain) request.terrain_bounds = {stores.terrain->extent[1], stores.terrain->extent[3]};
    const animated_thing_spawner::SingleThingStores things{stores.meshes.write(), stores.standard_materials.write(),
                                                            nullptr, nullptr, stores.images.write()};
    // A spawner resource holding an empty function counts as no spawner, because calling an empty
    // std::function throws. Both branches get the same stores, archives and request.
    const auto spawned = stores.spawner && stores.spawner->spawn
                             ? stores.spawner->spawn(commands, things, *stores.catalog->archives, request)
                             : animated_thing_spawner::spawn_single_legacy_animated_thing(
                                   commands, things, *stores.catalog->archives, request);
    if (!spawned) {
        if (said_once::first_time("level-up effect"))
            engine::log::warn(LOG_TARGET, "Failed to spawn original level-up effect");
        return;
    }
    // The combat-effect runtime ages it out and keeps it on the player.
    const float lifetime = combat_feedback::native_skill_effect_duration_seconds(*stores.catalog->archives, LEVEL_UP_MODEL)
                               .value_or(LEVEL_UP_EFFECT_SECONDS);
    // The lifetime is the model's own duration, or 4 seconds when it gives none. Without these
    // components the spawned entity would have neither a lifetime nor a player to follow.
    commands.entity(*spawned).insert(combat_feedback::TransientCombatEffect{0.0f, lifetime},
                                     combat_feedback::AttachedCombatEffect{.target = *local_player}, SceneTransient{});
}

void apply_local_level_ups(engine::Commands commands,
                           engine::MessageReader<LocalLevelUp> level_ups,
                           engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
                           engine::MessageWriter<scene_audio::PlaySfxEvent> sounds, LevelUpEffectStores stores) {
    // Messages are not merged: two level-ups read in one run push twelve lines, write two sounds
    // and try two effects.
    for (const auto& up : level_ups.read())
        trigger_level_up_feedback(commands, stores, up.local_player, up.local_position, messages.write(), sounds,
                                  up.previous_max_hp, up.previous_max_mp, up.record.character.stats);
}

void plugin(engine::App& app) {
    // Both message types are registered here because the system reads one and writes the other.
    app.add_message<LocalLevelUp>();
    app.add_message<scene_audio::PlaySfxEvent>();
    app.add_systems(engine::Update, apply_local_level_ups);
}

}  // namespace yeln_client::level_up_feedback
