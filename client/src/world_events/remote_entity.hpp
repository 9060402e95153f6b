#pragma once
// How another player's entity is built: the visual inputs its body takes
// from the recipe, the observed equipment, the mount and the taxi seat; the
// components the entity carries; and the rebuild of every entity whose look
// changed, the new body spawned in the same run as the old one goes.

#include <optional>
#include <span>
#include <string>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "scene/scene_state.hpp"
#include "world_events/body_assembly.hpp"
#include "world_events/entity_tree.hpp"
#include "world_events/remote_interpolation.hpp"
#include "core/remote_player.hpp"
#include "world_events/resources.hpp"

namespace yeln_client::net::server_event_apply {

using ObservedEquipment = std::span<const yeln_protocol::world::ObservedEquipmentDto>;

AdditionalEquipmentVisuals additional_observed_equipment(ObservedEquipment equipment);
// A "body" entry decides alone; else any "helmet", or a "head" that hides hair.
bool observed_headwear_hides_hair(ObservedEquipment equipment);

// Every visual input of a remote body but the recipe itself.
CharacterBodyVisuals remote_body_visuals(ObservedEquipment equipment,
                                         const std::optional<yeln_protocol::items::CharacterMountDto>& mount,
                                         const std::optional<std::string>& taxi_host_character_id,
                                         const CharacterAppearanceRecipe& recipe);

// Builds the entity of `spawn` and registers it; none when no body could be
// built (the registry is then left alone). A rebuild also drops the NPC
// marker the spawners put on a fresh body.
std::optional<engine::Entity> spawn_remote_player_entity(engine::Commands& commands, const BodyAssets& assets,
                                                         const yeln_archive::catalog::LpqCatalog& catalog,
                                                         RemotePlayerRegistry& registry,
                                                         const PendingVisualSwap& spawn, bool rebuild);

// Gives an entity spawned earlier in this run the component and place of
// `spawn` (a record that came after the one it was built for), its look
// unchanged.
void replace_spawned_remote_player_values(engine::Commands& commands, engine::Entity entity,
                                          const PendingVisualSwap& spawn);

void apply_pending_visual_swaps(engine::Commands commands, engine::ResMut<PendingVisualSwaps> swaps,
                                engine::ResOpt<scene_state::DurizIrirCatalog> catalog, BodyAssets assets,
                                engine::ResMut<RemotePlayerRegistry> registry,
                                engine::Query<engine::Entity, const RemotePlayer&> players, ChildrenQuery children);

}  // namespace yeln_client::net::server_event_apply
