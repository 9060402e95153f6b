/*
 * Turns the server's inventory, wallet, equipment and mount events into the state the screens
 * read. The pet helpers take the state by value and return the changed copy, so the caller can
 * compare it with the current one before writing. The equipment events only raise a flag that the
 * body's visuals changed, whereas a mount event for the local player rebuilds the body here and
 * lowers that flag. Mount events for others are queued for the remote players.
 */
#include "world_events/arms/possessions.hpp"

#include <utility>

#include "engine/log/log.hpp"
#include "world_events/equipment_visuals.hpp"
#include "world_events/remote_registry.hpp"
#include "world_events/resources.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_client::net::server_event_apply {

namespace ctl = yeln_dfm_client::controller;
namespace inventory = yeln_protocol::inventory;
namespace items = yeln_protocol::items;

std::map<std::uint32_t, ctl::dialog::DfmBackpackItem> backpack_items(const std::vector<items::InventoryItemDto>& list,
                                                                     WorldRecordBounds* bounds) {
    std::map<std::uint32_t, ctl::dialog::DfmBackpackItem> by_slot;
    std::size_t count = list.size();
    if (bounds && count > MAX_BACKPACK_ITEMS) {
        // The cap goes by place in the list, not by slot number, and the warning names the first
        // item left out.
        bounds->warn_once(BoundedRecord::BackpackItem, BoundBreach::LiveCap, list[MAX_BACKPACK_ITEMS].instance_id);
        count = MAX_BACKPACK_ITEMS;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto& item = list[i];
        // A slot past the backpack is reported, yet the item stays in the map under that number.
        if (bounds && item.slot_index >= BACKPACK_SLOTS)
            bounds->warn_once(BoundedRecord::BackpackItem, BoundBreach::OutOfRange,
                              "item " + item.instance_id + " (slot " + std::to_string(item.slot_index) + ")");
        // Has to be checked before the insert, which replaces the entry: of two items in slot 3,
        // the later in the list remains.
        if (bounds && by_slot.contains(item.slot_index))
            bounds->warn_once(BoundedRecord::BackpackItem, BoundBreach::Duplicate,
                              "slot " + std::to_string(item.slot_index));
        // The values are matched to the fields by position, so a change in the order of
        // DfmBackpackItem's fields must be followed here.
        by_slot.insert_or_assign(item.slot_index,
                                 ctl::dialog::DfmBackpackItem{item.instance_id, item.template_id, item.display_name,
                                                              item.description, item.icon_path, item.item_kind,
                                                              std::string(items::item_rarity_text(item.rarity)),
                                                              item.quantity, item.equipment});
    }
    return by_slot;
}

ctl::pet::DfmPetState with_mount_roster(ctl::pet::DfmPetState pets, const std::vector<items::CharacterMountDto>& mounts) {
    std::vector<ctl::pet::DfmPetMountEntry> roster;
    roster.reserve(mounts.size());
    for (const auto& mount : mounts) roster.push_back(ctl::pet::DfmPetMountEntry::from_dto(mount));
    pets.replace_mounts(std::move(roster));
    return pets;
}

ctl::pet::DfmPetState with_ridden_mount(ctl::pet::DfmPetState pets, const std::optional<items::CharacterMountDto>& mount) {
    // Dismounting clears the id and leaves the roster alone. An id the roster does not hold still
    // becomes the active one, with no entry changed.
    pets.active_mount_id = mount ? std::optional<std::string>(mount->instance_id) : std::nullopt;
    if (mount)
        for (auto& entry : pets.mounts)
            if (entry.instance_id == mount->instance_id) {
                // The ridden mount's record is the newer one, so its speed and looks replace those
                // in the roster.
                entry.speed = mount->speed;
                entry.body_stem = mount->body_stem;
                entry.body_texture_stem = mount->body_texture_stem;
            }
    return pets;
}

std::string item_use_line(const inventory::ItemUseResultEvent& e) {
    // A success with the message "Done" reads "System: Done", a refusal "Item use failed: Done".
    return std::string(e.success ? "System" : "Item use failed") + ": " + e.message;
}

void apply_inventory_snapshot(const inventory::InventorySnapshotEvent& e, const PossessionScreens& ui) {
    // Replaces the whole item map, so slots missing from the snapshot become empty, while the
    // money in the same state is untouched.
    ui.backpack.write().items = backpack_items(e.items, ui.bounds);
}

void apply_wallet(const inventory::WalletEvent& e, const PossessionScreens& ui) {
    // Starts from the current state so that the items survive, and an unchanged balance causes no
    // write.
    auto next = *ui.backpack;
    next.crowns = e.crowns;
    next.soul_crowns = e.soul_crowns;
    next.shillings = e.shillings;
    next.soul_shillings = e.soul_shillings;
    ui.backpack.set_if_neq(std::move(next));
}

void apply_equipment_snapshot(const inventory::EquipmentSnapshotEvent& e, const PossessionScreens& ui,
                              bool& equipment_visuals_changed) {
    // Taken in once here: the screens, previews and the body read no empty stem.
    std::vector<items::EquippedItemDto> taken;
    taken.reserve(e.items.size());
    for (const auto& item : e.items) taken.push_back(yeln_protocol::stems::without_empty_stems(item));
    ui.equipment.write().items = items_by_slot_key(taken);
    // The body is not rebuilt here; the caller learns through the flag that it has to be.
    equipment_visuals_changed = true;
}

void apply_cosmetic_equipment_snapshot(const inventory::CosmeticEquipmentSnapshotEvent& e,
                                       const PossessionScreens& ui, bool& equipment_visuals_changed) {
    ui.cosmetics.write().items = items_by_slot_key(e.items);
    equipment_visuals_changed = true;
}

void apply_mount_roster(const yeln_protocol::presence::MountRosterEvent& e, const PossessionScreens& ui) {
    ui.pets.set_if_neq(with_mount_roster(*ui.pets, e.mounts));
}

void apply_mount_ride_state(const yeln_protocol::presence::MountRideStateEvent& e, const PossessionScreens& ui,
                            const RemotePlayerArmContext& players, bool& equipment_visuals_changed) {
    // Another player's ride touches neither the local pets nor the flag.
    if (!players.is_local(e.character_id)) {
        queue_remote_player_visual_change(players.intake, e.character_id, VisualChange{.mount = e.mount});
        return;
    }
    ui.pets.set_if_neq(with_ridden_mount(*ui.pets, e.mount));
    const auto& body = players.local_body;
    if (body.catalog && body.catalog->archives) {
        // The mount comes straight from the event, together with the worn items, so the new body
        // has both.
        respawn_local_player_for_appearance(
            body.commands, body.queries, body.assets, *body.catalog->archives,
            local_equipment_visuals(body.cosmetics.items, body.equipment.items, costume_mode_of(body.options),
                                    mount_visual(e.mount)),
            KeepTaxiSeat{});
    }
    // The rebuild above already covers the worn items, so a change flagged earlier asks for no
    // second one.
    equipment_visuals_changed = false;
}

void apply_item_use_result(const inventory::ItemUseResultEvent& e, const PossessionScreens& ui,
                           const engine::ResMutOpt<predicted_actions::PredictedLocalPlayerActions>& predicted) {
    // A refused use undoes the transform the client showed ahead of the server.
    if (!e.success && predicted && predicted->pending_transform) {
        // Runs for any refused use while a transform is pending, and logs only when a sequence was
        // really taken back.
        if (const auto sequence = predicted.write().reject_transform())
            engine::log::info(LOG_TARGET, "Transform local presentation rejected: sequence={} reason={}", *sequence,
                              e.message);
    }
    // The line is shown for both outcomes, after the prediction has been settled.
    ui.system_messages.write().push(item_use_line(e));
}

}  // namespace yeln_client::net::server_event_apply
