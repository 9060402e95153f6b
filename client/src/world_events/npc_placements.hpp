#pragma once
// NPC placements: one entity per placement id, kept in step with the
// server's placement records. The body is activation's; a change of the
// placement's look only tears the current body down so that it is rebuilt.

#include <optional>
#include <string>
#include <unordered_map>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/transform/transform.hpp"
#include "characters/npc_activation.hpp"
#include "core/remote_npc.hpp"
#include "scene/scene_loader.hpp"
#include "world_events/entity_tree.hpp"
#include "world_events/remote_mobs.hpp"
#include "yeln_protocol/npc.hpp"

namespace yeln_client::net::server_event_apply {

using npc_activation::ActiveNpcVisual;

using RemoteNpcQuery = engine::Query<engine::Entity, engine::Opt<engine::Mut<engine::Transform>>,
                                     engine::Mut<RemoteNpc>, engine::Opt<const ActiveNpcVisual&>>;

// Whether two records draw the same body: the body mode, the hidden meshes
// in order, every stem and override, and the weapon switch.
bool npc_appearance_equal(const yeln_protocol::npc::WorldNpcDto& a, const yeln_protocol::npc::WorldNpcDto& b);

// The placement's rotation: the record's yaw about the vertical axis, no turn without one.
glm::quat npc_placement_rotation(std::optional<float> yaw_degrees);
// The record's position, set on the ground (or a higher walkable plate) when a terrain is loaded.
glm::vec3 npc_placement_position(const yeln_protocol::npc::WorldNpcDto& record,
                                 const scene_loader::SceneTerrain* terrain,
                                 const SceneCollisionPlatforms* platforms = nullptr);

// The component's fields from a record; `id` comes from the record too.
RemoteNpc remote_npc_from_record(const yeln_protocol::npc::WorldNpcDto& record);

// The placements spawned during one run of the intake, by placement id:
// their entities reach the query only after the run, so a second record of
// the same id in that run updates the pending entity instead of spawning
// another one.
using NpcSpawnsThisRun = std::unordered_map<std::string, engine::Entity>;

// Creates or updates the entity of the record's placement. The record's
// empty stems are taken as absent, in what the entity keeps and compares.
void upsert_remote_npc_metadata(engine::Commands& commands, const RemoteNpcQuery& npcs,
                                const scene_loader::SceneTerrain* terrain,
                                const yeln_protocol::npc::WorldNpcDto& received,
                                const SceneCollisionPlatforms* platforms = nullptr,
                                NpcSpawnsThisRun* spawned = nullptr);

}  // namespace yeln_client::net::server_event_apply
