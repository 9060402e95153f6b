#pragma once
// The local player's entity follows the server's player record: moved in
// place while its look is unchanged, rebuilt when any visual input differs.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system_param.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_protocol/items.hpp>
#include <yeln_protocol/world.hpp>

#include "characters/character_appearance.hpp"
#include "characters/character_preview.hpp"
#include "world_events/body_assembly.hpp"
#include "world_events/resources.hpp"
#include "scene/scene_markers.hpp"
#include "world_events/taxi_passenger.hpp"

namespace yeln_client::net::server_event_apply {

using CosmeticsBySlot = std::map<std::string, yeln_protocol::items::CosmeticEquipmentDto>;
using ItemsBySlot = std::map<std::string, yeln_protocol::items::EquippedItemDto>;

struct LocalCosmeticVisualState {
    std::string slot_key;
    std::string instance_id;
    std::string template_id;
    std::string equipment_stem;
    std::string equipment_texture_stem;
    bool hide_hair = false;
    bool operator==(const LocalCosmeticVisualState&) const = default;
};

// On the local body built from a player record: the visual inputs it was
// built from. A record whose inputs differ rebuilds the body.
struct LocalPlayerVisualState {
    std::string scene_path;                           // normalised
    std::vector<LocalCosmeticVisualState> cosmetics;  // by slot key, ascending
    std::optional<std::string> mount_instance_id;
    std::optional<std::string> taxi_host_character_id;
    std::optional<std::string> armor_instance_id;
    std::optional<std::string> weapon_instance_id;
    std::optional<std::string> gloves_instance_id;
    std::uint32_t scene_id = 0;
    std::optional<std::uint8_t> taxi_seat_index;
    bool costume_mode = false;
    bool operator==(const LocalPlayerVisualState&) const = default;
};

// The local player's root with what its build and respawns read of it.
using LocalPlayerRootQuery =
    engine::Query<engine::Entity, engine::Opt<engine::Mut<engine::Transform>>,
                  engine::Opt<const LocalPlayerVisualState&>, engine::Opt<const taxi::TaxiPassenger&>,
                  engine::Opt<const character_appearance::PlayerAppearanceRecipe&>,
                  engine::Opt<const engine::Name&>, engine::With<PlayerCharacter>>;

// What the local body's build and respawns look at.
struct LocalPlayerQueries {
    LocalPlayerRootQuery roots;
    engine::Query<engine::Entity, engine::With<character_preview::CharacterPreview>> previews;
};

LocalPlayerVisualState local_player_visual_state(const yeln_protocol::world::WorldPlayerDto& player,
                                                 const CosmeticsBySlot& cosmetics, const ItemsBySlot& items,
                                                 bool costume_mode);

// Facing of a player from the server's yaw in degrees: the yaw plus half a turn.
glm::quat player_rotation_from_yaw(float yaw_degrees);

// The body recipe of a character's creation indices, a negative index read as 0.
CharacterAppearanceRecipe record_appearance_recipe(const yeln_protocol::character::CharacterDto& character);

namespace detail {
// Shared by the record-driven build and the respawns.
std::pair<std::optional<std::string>, std::optional<std::uint8_t>> taxi_seat_of(
    const taxi::TaxiPassenger& passenger);
// A body on foot is mirrored in X; a rider is not (its mount wrapper mirrors the rider).
glm::vec3 local_player_scale(bool mounted);
// Makes the newly built `body` the local player: the old roots go, the
// builder's markers come off, and it sits in a taxi only with both a host and a seat.
engine::EntityCommands adopt_local_body(engine::Commands& commands, const LocalPlayerQueries& queries,
                                        engine::Entity body, const engine::Transform& transform,
                                        std::optional<std::string> name, CharacterAppearanceRecipe recipe,
                                        const std::optional<std::string>& host_character_id,
                                        std::optional<std::uint8_t> seat_index);
}  // namespace detail

// Moves the local body to the record, or builds it anew when its look
// changed (at most once per 0.25 s for an unchanged taxi seat). A new body
// replaces the old ones only once it was built.
void update_or_spawn_local_player_from_dto(
    engine::Commands& commands, const LocalPlayerQueries& queries, const BodyAssets& assets,
    const yeln_archive::catalog::LpqCatalog& catalog, const yeln_protocol::world::WorldPlayerDto& player,
    const CosmeticsBySlot& cosmetics, const ItemsBySlot& items, bool costume_mode,
    const engine::ResMut<LocalTaxiVisualState>& local_taxi_visual, double now);

}  // namespace yeln_client::net::server_event_apply
