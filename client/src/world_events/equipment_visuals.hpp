#pragma once
// How the local player's look follows from what it wears: the slot rules,
// the selection of every visual input of its body, and the respawns that
// rebuild the body in place when equipment, cosmetics, the costume option,
// the mount or the taxi seat change.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system_param.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_dfm_client/controller/option_plus.hpp>
#include <yeln_dfm_client/controller/pet.hpp>

#include "core/equipped_items.hpp"
#include "world_events/body_assembly.hpp"
#include "world_events/local_player.hpp"
#include "scene/scene_state.hpp"

namespace yeln_client::net::server_event_apply {

// On the local player's first body of a world entry: its look still has to
// be taken from the equipment.
struct NeedsEquipmentAppearanceSync {};

using LocalAppearanceVisuals = CharacterBodyVisuals;

// A "head" cosmetic, else a "helmet" item; never a mix of the two.
SlotVisual equipped_helmet_visual(const CosmeticsBySlot& cosmetics, const ItemsBySlot& items);
// A "gloves" cosmetic, else a "gloves" item.
SlotVisual equipped_glove_visual(const CosmeticsBySlot& cosmetics, const ItemsBySlot& items);
AdditionalEquipmentVisuals additional_equipment_visuals(const ItemsBySlot& items);
bool equipped_headwear_hides_hair(const CosmeticsBySlot& cosmetics, const ItemsBySlot& items,
                                  bool costume_mode);

// The skeleton of a taxi passenger's seat; none without a host.
std::optional<std::string> taxi_frame_prefix(const std::optional<std::string>& taxi_host_character_id,
                                             const CharacterAppearanceRecipe& recipe);

// Everything but the taxi seat's prefix.
LocalAppearanceVisuals local_equipment_visuals(const CosmeticsBySlot& cosmetics, const ItemsBySlot& items,
                                               bool costume_mode, const SlotVisual& mount);
LocalAppearanceVisuals local_appearance_visuals(const CosmeticsBySlot& cosmetics, const ItemsBySlot& items,
                                                bool costume_mode, const SlotVisual& mount,
                                                const std::optional<std::string>& taxi_host_character_id,
                                                const CharacterAppearanceRecipe& recipe);

// The main-costume option of the applied settings.
bool costume_mode_of(const yeln_dfm_client::controller::option_plus::DfmOptionPlusState& options);
// The ridden mount's look from the pet screen's active mount; none when it
// has no active mount or does not list it.
SlotVisual active_mount_visual(const yeln_dfm_client::controller::pet::DfmPetState& pets);

// Which taxi seat a respawned body sits on.
struct KeepTaxiSeat {};
struct GivenTaxiSeat {
    std::optional<std::string> host_character_id;
    std::optional<std::uint8_t> seat_index;
};
using TaxiRequest = std::variant<KeepTaxiSeat, GivenTaxiSeat>;

// Replaces the local body by one with the given look, keeping its place,
// facing, name and recipe. The old body goes only once the new one exists.
void respawn_local_player_for_appearance(engine::Commands& commands, const LocalPlayerQueries& queries,
                                         const BodyAssets& assets,
                                         const yeln_archive::catalog::LpqCatalog& catalog,
                                         LocalAppearanceVisuals visuals, const TaxiRequest& taxi);

// What the equipment respawn reads of the screens.
struct LocalLookScreens {
    engine::Res<dfm_equip_ui::EquippedCosmeticsState> cosmetics;
    engine::Res<dfm_equip_ui::EquippedItemsState> equipment;
    engine::Res<yeln_dfm_client::controller::option_plus::DfmOptionPlusState> options;
    engine::Res<yeln_dfm_client::controller::pet::DfmPetState> pets;
};

void respawn_local_player_from_equipment_state(engine::Commands& commands, const LocalPlayerQueries& queries,
                                               const BodyAssets& assets,
                                               const yeln_archive::catalog::LpqCatalog& catalog,
                                               const LocalLookScreens& screens);
// The same from the states themselves, for callers that hold them for writing.
void respawn_local_player_from_equipment_state(engine::Commands& commands, const LocalPlayerQueries& queries,
                                               const BodyAssets& assets,
                                               const yeln_archive::catalog::LpqCatalog& catalog,
                                               const dfm_equip_ui::EquippedCosmeticsState& cosmetics,
                                               const dfm_equip_ui::EquippedItemsState& equipment,
                                               const yeln_dfm_client::controller::option_plus::DfmOptionPlusState& options,
                                               const yeln_dfm_client::controller::pet::DfmPetState& pets);

// One marked body a frame takes its look from the equipment.
void sync_new_local_player_equipment_appearance(
    engine::Commands commands,
    engine::Query<engine::Entity, engine::With<NeedsEquipmentAppearanceSync>> marked,
    LocalPlayerQueries queries, LocalLookScreens screens, BodyAssets assets,
    engine::Res<scene_state::DurizIrirCatalog> catalog);

// Every applied settings change after the first frame respawns the body, so
// the costume option shows at once.
void sync_main_costume_setting(engine::Commands commands, LocalLookScreens screens,
                               LocalPlayerQueries queries, BodyAssets assets,
                               engine::Res<scene_state::DurizIrirCatalog> catalog,
                               engine::Local<std::optional<std::uint64_t>> last_revision);

}  // namespace yeln_client::net::server_event_apply
