#pragma once
// Every monster, summon and mining node the server replicates is one entity
// with a `RemoteMob`, a body built from its stem, and a transform that
// replays the server's poses a little behind real time. These are the
// operations the monster arms call: create-or-update from a record, despawn
// all, the state word's clip, ground placement and the summon rule.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "characters/npc_spawner/archetype_bodies.hpp"
#include "core/remote_mob.hpp"
#include "core/runtime_thing_asset.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "scene/scene_loader.hpp"
#include "statics/static_thing_spawner.hpp"
#include "world_events/body_assembly.hpp"
#include "world_events/entity_tree.hpp"
#include "world_events/record_bounds.hpp"
#include "world_events/resources.hpp"
#include "yeln_protocol/mob.hpp"

namespace yeln_client::net::server_event_apply {

using RemoteMobQuery =
    engine::Query<engine::Entity, engine::Mut<engine::Transform>, engine::Mut<RemoteMob>,
                  engine::Opt<engine::Mut<runtime_thing_asset::AnimatedThingInstance>>>;

using static_thing_spawner::SceneCollisionPlatforms;

// Where an actor stands: on the terrain, or on a higher collision plate
// there; without a terrain the given height is kept.
glm::vec3 actor_ground_position(float x, float y, float z, const scene_loader::SceneTerrain* terrain,
                                const SceneCollisionPlatforms* platforms);

// The facing of a server yaw: turned half a circle, about the vertical axis.
float mob_facing_angle(float yaw_degrees);
glm::quat mob_rotation_from_yaw(float yaw_degrees);

// The state word that picks the clip: a summon walking or chasing runs.
std::string mob_visual_state(std::string_view state, bool summon);

// The default texture a stem's body is drawn with when the record names none.
std::optional<std::string_view> default_mob_texture(std::string_view stem);
// The persistent effect a mob carries: 496 for the body-less anchor stem,
// 511 and 497 for two kinds of summon.
std::optional<std::uint32_t> persistent_summon_effect(std::string_view stem, bool summon);
bool is_effect_anchor_stem(std::string_view stem);

// Applies a state word to the body's clip. A repeated word with the same
// serial leaves the clip running; a new serial restarts it. The clip range
// is the instance's own, so bodies sharing an asset do not follow each other.
void apply_remote_mob_state(const engine::Mut<RemoteMob>& mob,
                            const engine::Mut<runtime_thing_asset::AnimatedThingInstance>& instance,
                            const runtime_thing_asset::RuntimeAssetStore& assets, std::string_view state,
                            bool serial_changed);

// What the mob body spawner is asked for.
struct MobBodyRequest {
    std::string stem;
    std::optional<std::string> texture;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;  // radians about the vertical axis
    std::string state;  // the visual state word
    bool translucent = false;
    bool operator==(const MobBodyRequest&) const = default;
};

// A persistent effect kept on a mob.
struct PersistentSummonEffect {
    std::uint32_t effect = 0;
    std::string owner_stem;
    engine::Entity owner;
    glm::vec3 position{0.0f};
};

// The spawners a mob comes from. A world may hold other ones (tests record
// what was asked for). Without them bodies come from the monster body
// spawner; the attached-effect spawner belongs to the combat feedback and
// is empty until that lands, so no persistent effect spawns yet.
struct RemoteMobSpawners {
    std::function<std::optional<engine::Entity>(engine::Commands&, const npc_spawner::ArchetypeStores&,
                                                const yeln_archive::catalog::LpqCatalog&, const MobBodyRequest&)>
        body;
    std::function<std::optional<engine::Entity>(engine::Commands&, const PersistentSummonEffect&)> summon_effect;
};

// What one mob record reads and writes.
struct RemoteMobIntake {
    engine::Commands& commands;
    const RemoteMobQuery& mobs;
    const ChildrenQuery& children;
    const BodyAssets& assets;
    const yeln_archive::catalog::LpqCatalog* catalog;  // none: no body can be built
    const engine::ResMut<RemoteMobRegistry>& registry;
    const engine::ResMut<MissingMobSpawns>& missing;
    const scene_loader::SceneTerrain* terrain;
    const SceneCollisionPlatforms* platforms;
    const RemoteMobSpawners* spawners;  // none: the standard ones
    double now;
    // The session's bounds on how many monsters live and arrive; none: unbounded.
    WorldRecordBounds* bounds = nullptr;
    // What a full bound keeps over the newest arrivals; none: the oldest goes.
    KeptOverArrivals* kept = nullptr;
};

// Refreshes the mob in place, or respawns it when its stem or texture
// changed, or spawns it. A mob whose body cannot be built is spawned with a
// stand-in body; its stem is not tried again until `MissingMobSpawns` is
// emptied. A record that names no body gets the stand-in without a look into
// the archives, and an empty texture is none. With bounds, a new mob beyond the second's share waits for a
// later list, and at the cap the oldest that `kept` does not hold on to goes.
void upsert_remote_mob(const RemoteMobIntake& intake, const yeln_protocol::mob::WorldMobDto& received);

// The component of a mob spawned earlier in this run, still on its way to the
// world: a record changes it here and inserts it again. None otherwise.
RemoteMob* unapplied_mob(const RemoteMobIntake& intake, const std::string& id);

// The registered mob of an id as the dispatcher's query holds it. None when
// the id is unknown, when its entity was spawned in this run (it waits), or
// when the entity is gone or no longer a mob (then the id is forgotten).
std::optional<RemoteMobQuery::Value> registered_mob(const RemoteMobIntake& intake, const std::string& id);

// Despawns and forgets one mob; an unknown id does nothing.
void despawn_remote_mob(engine::Commands& commands, const ChildrenQuery& children,
                        const engine::ResMut<RemoteMobRegistry>& registry, const std::string& id);

// Replays each mob's pose queue a fixed delay behind the frame clock.
void interpolate_remote_mob_transforms(engine::Res<engine::Time<>> time,
                                       engine::Query<engine::Mut<engine::Transform>, engine::Mut<RemoteMob>> mobs);

// A newly loaded scene tries the bodies that failed before again, and lets go
// of the shared bodies the last scene's monsters were built from.
void forget_missing_mob_spawns_on_scene_load(engine::ResOpt<scene_loader::SceneTerrain> terrain,
                                             engine::ResMut<MissingMobSpawns> missing,
                                             engine::ResMutOpt<npc_spawner::BodyAssetCache> shared_bodies);

}  // namespace yeln_client::net::server_event_apply
