#pragma once
// The other players the server shows: one entity per character, found through
// the registry; each world-player record refreshes it in place, queues a
// body rebuild when it changes the look, or spawns it. Observed records are
// converted to world-player records first.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "characters/character_appearance.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/transform/transform.hpp"
#include "world_events/body_assembly.hpp"
#include "world_events/entity_tree.hpp"
#include "world_events/local_player.hpp"
#include "world_events/remote_entity.hpp"
#include "world_events/remote_interpolation.hpp"
#include "world_events/remote_mobs.hpp"
#include "core/remote_player.hpp"
#include "world_events/resources.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_protocol/world.hpp"

namespace yeln_client::net::server_event_apply {

using RemotePlayerQuery =
    engine::Query<engine::Entity, engine::Mut<RemotePlayer>, engine::Opt<engine::Mut<RemotePlayerInterpolation>>,
                  engine::Opt<const engine::Transform&>,
                  engine::Opt<const character_appearance::PlayerAppearanceRecipe&>>;

// What the intake of one record reads and writes.
struct RemotePlayerIntake {
    engine::Commands& commands;
    const RemotePlayerQuery& players;
    const BodyAssets& assets;
    const yeln_archive::catalog::LpqCatalog* catalog;  // none: no body can be built
    const engine::ResMut<RemotePlayerRegistry>& registry;
    const engine::ResMut<PendingVisualSwaps>& swaps;
    double now;
    // The session's bounds on how many players live and arrive; none: unbounded.
    WorldRecordBounds* bounds = nullptr;
    const ChildrenQuery* children = nullptr;  // to take an evicted player down whole
    // What a full bound keeps over the newest arrivals; none: the oldest goes.
    KeptOverArrivals* kept = nullptr;
    // The loaded scene's ground, which no player stands under; none: as the records say.
    const scene_loader::SceneTerrain* terrain = nullptr;
};

// Where a player the server puts at `at` stands: on the terrain when `at` lies
// under it (a server that knows no terrain reports a stored height, which may
// be 0), else at `at`, as the local player is placed at its spawn.
glm::vec3 raised_to_terrain(glm::vec3 at, const scene_loader::SceneTerrain* terrain);

yeln_protocol::world::WorldPlayerDto observed_player_to_world_player(const yeln_protocol::world::ObservedPlayerDto& observed);
yeln_protocol::items::CharacterMountDto observed_mount_to_character_mount(const yeln_protocol::world::ObservedMountDto& mount);

// The component's values from a record, with the equipment the body is built from.
RemotePlayer remote_player_from_record(const yeln_protocol::world::WorldPlayerDto& record, ObservedEquipment equipment);

// Whether a record keeps the body the component was built for: mount, taxi
// seat and equipment unchanged (appearance indices, name and stats aside).
bool keeps_current_look(const RemotePlayer& current, const yeln_protocol::world::WorldPlayerDto& record,
                        ObservedEquipment equipment);

// A transform for a player spawned earlier in this run (whose entity is not
// in the world yet): he is built where it puts him. False for any other.
bool place_spawned_remote_player(const RemotePlayerIntake& intake, engine::Entity entity, glm::vec3 position,
                                 glm::quat rotation);

void queue_or_spawn_remote_player(const RemotePlayerIntake& intake, const yeln_protocol::world::WorldPlayerDto& record,
                                  ObservedEquipment equipment);

void queue_visual_swap(PendingVisualSwaps& swaps, const RemotePlayer& current, CharacterAppearanceRecipe recipe,
                       glm::vec3 position, glm::quat rotation,
                       std::optional<yeln_protocol::items::CharacterMountDto> mount,
                       std::optional<std::string> taxi_host, std::optional<std::uint8_t> taxi_seat,
                       std::vector<yeln_protocol::world::ObservedEquipmentDto> equipment, double time);

// One look change of an observed player; absent members stay as they are.
struct VisualChange {
    std::optional<std::optional<yeln_protocol::items::CharacterMountDto>> mount;
    std::optional<std::vector<yeln_protocol::world::ObservedEquipmentDto>> equipment;
    std::optional<std::pair<std::optional<std::string>, std::optional<std::uint8_t>>> taxi;
};

void queue_remote_player_visual_change(const RemotePlayerIntake& intake, const std::string& character_id,
                                       VisualChange change);

// Keeps one entity per character: the registered one, else the first found.
void reconcile_remote_player_registry(engine::Commands commands, engine::ResMut<RemotePlayerRegistry> registry,
                                      engine::Query<engine::Entity, const RemotePlayer&> players,
                                      ChildrenQuery children);

// The local player when `id` is the local character, else the first remote
// player with that id, else the first monster with it.
std::optional<std::pair<engine::Entity, glm::vec3>> actor_entity_position_by_character_id(
    const LocalPlayerRootQuery& local, const RemotePlayerQuery& players, const RemoteMobQuery& mobs,
    const std::optional<std::string>& local_character_id, std::string_view id);

void sync_pet_active_mount_from_player(const engine::ResMut<yeln_dfm_client::controller::pet::DfmPetState>& pets,
                                       const yeln_protocol::world::WorldPlayerDto& record);

}  // namespace yeln_client::net::server_event_apply
