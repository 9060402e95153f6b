#pragma once
// The level-up feedback: when the server confirms a higher level of the
// played character, the system messages say so, the level-up sound plays and
// the level-up effect rises from the player, following it for its life.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "core/dfm_system_message.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "scene/scene_audio.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_state.hpp"
#include "world_objects/single_thing_spawner.hpp"
#include "yeln_protocol/world.hpp"

namespace yeln_client::level_up_feedback {

inline constexpr std::string_view LEVEL_UP_SOUND = "AUDIO\\SFX\\LEVEL_UP.WAV";
inline constexpr std::string_view LEVEL_UP_MODEL = "EFFECT\\EFM\\LEVEL_UP.OBJ";
inline constexpr std::string_view LEVEL_UP_LABEL = "level_up";
// The effect's life when its model gives none.
inline constexpr float LEVEL_UP_EFFECT_SECONDS = 4.0f;

// A character update raised the local character's level: the level-up
// feedback shows it with the maxima the faceplate showed before.
struct LocalLevelUp {
    yeln_protocol::world::WorldPlayerDto record;
    std::int32_t previous_max_hp = 0;
    std::int32_t previous_max_mp = 0;
    std::optional<engine::Entity> local_player;
    std::optional<glm::vec3> local_position;
};

// The lines the system messages get, in order; a maximum that did not grow
// shows + 0.
std::vector<std::string> level_up_lines(std::int32_t previous_max_hp, std::int32_t previous_max_mp,
                                        std::int32_t max_hp, std::int32_t max_mp);

// The spawner the effect goes through; tests put their own in the world.
struct LevelUpEffectSpawner {
    std::function<std::optional<engine::Entity>(engine::Commands&, animated_thing_spawner::SingleThingStores,
                                                const yeln_archive::catalog::LpqCatalog&,
                                                const animated_thing_spawner::SingleThingRequest&)>
        spawn;
};

struct LevelUpEffectStores {
    engine::ResMutOpt<engine::Assets<engine::Mesh>> meshes;
    engine::ResMutOpt<engine::Assets<engine::StandardMaterial>> standard_materials;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<LevelUpEffectSpawner> spawner;
};

void trigger_level_up_feedback(engine::Commands& commands, LevelUpEffectStores& stores,
                               std::optional<engine::Entity> local_player, std::optional<glm::vec3> player_position,
                               dfm_system_message_ui::DfmSystemMessageState& messages,
                               engine::MessageWriter<scene_audio::PlaySfxEvent>& sounds,
                               std::int32_t previous_max_hp, std::int32_t previous_max_mp,
                               const yeln_protocol::character::CharacterStatsDto& stats);

// Every level-up the world events raised this frame.
void apply_local_level_ups(engine::Commands commands,
                           engine::MessageReader<LocalLevelUp> level_ups,
                           engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
                           engine::MessageWriter<scene_audio::PlaySfxEvent> sounds, LevelUpEffectStores stores);

void plugin(engine::App& app);

}  // namespace yeln_client::level_up_feedback
