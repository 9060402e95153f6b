#pragma once
// The local character's possessions as the server states them: the
// backpack, the money, what it wears, its mounts and the ridden one, and the
// outcome of using an item. Each list replaces the one before it whole.

#include "engine/ecs/system_param.hpp"
#include "core/dfm_system_message.hpp"
#include "core/equipped_items.hpp"
#include "core/predicted_actions.hpp"
#include "world_events/arms/local_character.hpp"
#include "world_events/arms/remote_players.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_protocol/inventory.hpp"
#include "yeln_protocol/presence.hpp"

namespace yeln_client::net::server_event_apply {

struct PossessionScreens {
    const engine::ResMut<yeln_dfm_client::controller::dialog::DfmBackpackState>& backpack;
    const engine::ResMut<dfm_equip_ui::EquippedItemsState>& equipment;
    const engine::ResMut<dfm_equip_ui::EquippedCosmeticsState>& cosmetics;
    const engine::ResMut<yeln_dfm_client::controller::pet::DfmPetState>& pets;
    const engine::ResMut<dfm_system_message_ui::DfmSystemMessageState>& system_messages;
    WorldRecordBounds* bounds = nullptr;  // none: nothing is warned about
};

// The backpack by slot index; a later item on the same slot wins. With
// bounds, a slot given twice and a slot past the backpack's are each warned
// about once (the item is kept); items past the list bound are left out.
std::map<std::uint32_t, yeln_dfm_client::controller::dialog::DfmBackpackItem> backpack_items(
    const std::vector<yeln_protocol::items::InventoryItemDto>& items, WorldRecordBounds* bounds = nullptr);
// Items by slot key; a later one on the same key wins.
template <class Item>
std::map<std::string, Item> items_by_slot_key(const std::vector<Item>& items) {
    std::map<std::string, Item> by_slot;
    for (const auto& item : items) by_slot.insert_or_assign(item.slot_key, item);
    return by_slot;
}
// The pet screen after a new roster: the selection kept inside the list, its page shown.
yeln_dfm_client::controller::pet::DfmPetState with_mount_roster(
    yeln_dfm_client::controller::pet::DfmPetState pets, const std::vector<yeln_protocol::items::CharacterMountDto>& mounts);
// The pet screen after the local character mounts or dismounts.
yeln_dfm_client::controller::pet::DfmPetState with_ridden_mount(
    yeln_dfm_client::controller::pet::DfmPetState pets, const std::optional<yeln_protocol::items::CharacterMountDto>& mount);
// The system line of an item use.
std::string item_use_line(const yeln_protocol::inventory::ItemUseResultEvent& e);

void apply_inventory_snapshot(const yeln_protocol::inventory::InventorySnapshotEvent& e, const PossessionScreens& ui);
void apply_wallet(const yeln_protocol::inventory::WalletEvent& e, const PossessionScreens& ui);
// Both set the flag that rebuilds the local body after the frame's events.
void apply_equipment_snapshot(const yeln_protocol::inventory::EquipmentSnapshotEvent& e, const PossessionScreens& ui,
                              bool& equipment_visuals_changed);
void apply_cosmetic_equipment_snapshot(const yeln_protocol::inventory::CosmeticEquipmentSnapshotEvent& e,
                                       const PossessionScreens& ui, bool& equipment_visuals_changed);
void apply_mount_roster(const yeln_protocol::presence::MountRosterEvent& e, const PossessionScreens& ui);
// Another character's ride goes to the remote players; the local one
// rebuilds the local body at once and clears the flag.
void apply_mount_ride_state(const yeln_protocol::presence::MountRideStateEvent& e, const PossessionScreens& ui,
                            const RemotePlayerArmContext& players, bool& equipment_visuals_changed);
// A failed use also rolls back the newest predicted transform.
void apply_item_use_result(const yeln_protocol::inventory::ItemUseResultEvent& e, const PossessionScreens& ui,
                           const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted);

}  // namespace yeln_client::net::server_event_apply
