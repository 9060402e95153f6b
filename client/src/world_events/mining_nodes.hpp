#pragma once
// Ore veins are monsters of one body stem: the server's state words make them
// vanish when broken and play each strike's sound and impact a moment after
// the strike, so they land with the pick.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/time/time.hpp"
#include "scene/scene_audio.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_state.hpp"
#include "world_events/resources.hpp"
#include "world_objects/single_thing_spawner.hpp"

namespace yeln_client::net::server_event_apply {

inline constexpr std::string_view MINING_NODE_STEM = "mob_09007001";
inline constexpr float MINING_BREAK_VANISH_SECONDS = 2.5f;
inline constexpr float MINING_SOUND_DELAY_SECONDS = 0.5833333f;
inline constexpr float MINING_IMPACT_DELAY_SECONDS = 0.7083333f;
inline constexpr std::string_view MINING_STRIKE_SOUND = "AUDIO\\BEING\\Mob_0116.WAV";
inline constexpr std::string_view MINING_IMPACT_MODEL = "EFFECT\\EFM\\MINING.OBJ";
inline constexpr std::string_view MINING_IMPACT_LABEL = "mining_impact";
inline constexpr float MINING_IMPACT_FALLBACK_SECONDS = 1.6f;

bool is_mining_node_stem(std::string_view stem);
// "mining_hit", "mining_hit_alt" or "mining_break", letter case ignored.
bool is_mining_strike_state(std::string_view state);

// A broken node shows for the vanish time, then hides; any other state shows
// it again and drops the countdown. Nothing for other stems.
void sync_mining_break_presentation(engine::Commands& commands, engine::Entity node, std::string_view stem,
                                    std::string_view state);

// What a strike at `position` spawns once its impact delay has run out.
animated_thing_spawner::SingleThingRequest mining_impact_request(glm::vec3 position,
                                                                 const scene_loader::SceneTerrain& terrain);

// How long a spawned impact lives: its model's own duration, else the fallback.
float mining_impact_lifetime(const yeln_archive::catalog::LpqCatalog& catalog);

// The spawner the impacts go through; tests put their own in the world.
struct MiningImpactSpawner {
    std::function<std::optional<engine::Entity>(engine::Commands&, animated_thing_spawner::SingleThingStores,
                                                const yeln_archive::catalog::LpqCatalog&,
                                                const animated_thing_spawner::SingleThingRequest&)>
        spawn;
};

struct MiningImpactStores {
    engine::ResMutOpt<engine::Assets<engine::Mesh>> meshes;
    engine::ResMutOpt<engine::Assets<engine::StandardMaterial>> standard_materials;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResOpt<MiningImpactSpawner> spawner;
    // The effect model's own material, where the program has it.
    engine::ResMutOpt<engine::Assets<legacy_effect_material::LegacyEffectMaterial>> legacy_effect_materials;
};

void tick_pending_mining_impacts(engine::Commands commands, engine::Res<engine::Time<>> time,
                                 engine::ResOpt<scene_loader::SceneTerrain> terrain, MiningImpactStores stores,
                                 engine::MessageWriter<scene_audio::PlaySfxEvent> sounds,
                                 engine::Query<engine::Entity, engine::Mut<PendingMiningImpact>> impacts);

}  // namespace yeln_client::net::server_event_apply
