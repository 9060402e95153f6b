/*
 * Keeps the items of a loopback backpack in one flat list, in which a slot is just a number on the
 * item, and turns each client request into a change of that list plus frames to send. The
 * constructor fills the list and the wallet, and arrival_frames reports both. After that, answer
 * parses a request, changes the list and sends the whole inventory again rather than the
 * difference. The equipment and crafting code can work on the same list through find, take, put
 * and free_slot, where find hands out copies and a change has to go through take and put.
 */
#include "backpack.hpp"

#include <algorithm>

#include "engine/json/record.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"

namespace yeln_test_game {

namespace {

namespace c2s = yeln_protocol::client_to_server;
using yeln_protocol::items::InventoryItemDto;

// The highest regular slot of the three pages and the two bag slots.
constexpr std::uint32_t LAST_REGULAR_SLOT = 119;

// Takes the bare icon name and builds the full path: "STANDIN_POTION" becomes
// "ICONS\ITEM\STANDIN_POTION.DDS". The template id comes from the instance id, so an item that
// needs a particular template has to be given it afterwards.
InventoryItemDto item(const char* id, const char* name, const char* kind, const char* icon, std::uint32_t quantity,
                      std::uint32_t slot) {
    InventoryItemDto i;
    i.instance_id = id;
    i.template_id = std::string("tpl-") + id;
    i.display_name = name;
    i.item_kind = kind;
    i.icon_path = std::string("ICONS\\ITEM\\") + icon + ".DDS";
    i.quantity = quantity;
    i.slot_index = slot;
    return i;
}

// The filled equipment record is what makes an item equipment for the code here: answer refuses to
// use an item that has one, whatever its kind text says.
InventoryItemDto equipment(const char* id, const char* name, const char* type, const char* icon, std::uint32_t slot,
                           std::uint32_t star) {
    InventoryItemDto i = item(id, name, "equipment", icon, 1, slot);
    i.equipment.emplace();
    i.equipment->equipment_type = type;
    i.equipment->required_level = 1;
    i.equipment->star_level = star;
    i.equipment->durability = i.equipment->maximum_durability = 100;
    return i;
}

std::string use_result(bool success, std::string message) {
    return world_message("itemUseResult", yeln_protocol::inventory::ItemUseResultEvent{success, std::move(message)});
}

}  // namespace

LoopbackBackpack::LoopbackBackpack() {
    // The order matters, because the shard is picked out by its index below. The coat starts at 11
    // stars, so one successful forging brings it to 12, where the forge master stops.
    items_ = {item(POTION_ID, "Red Potion", "consumable", "STANDIN_POTION", 5, 0),
              equipment(SWORD_ID, "Long Sword", "Long Sword", "STANDIN_SWORD", 1, 3),
              equipment("item-blue-coat", "Blue Coat", "Light Plate Armor", "STANDIN_COAT", 2, 11),
              item("item-mithril", "Mithril Shard", "material", "STANDIN_SHARD", 12, 3),
              item("item-draught", "Healing Draught", "charged_restorative", "STANDIN_POTION", 1'500'000, 4),
              item("item-bag-one", "Traveller's Bag", "additional_backpack", "STANDIN_BAG", 1, 251),
              item("item-bag-two", "Pedlar's Bag", "additional_backpack", "STANDIN_BAG", 1, 252),
              item("item-spare-potion", "Spare Potion", "consumable", "STANDIN_POTION", 2, 41)};
    // Index 3 is the Mithril Shard. The forge recognises shards by this template id, so with the
    // derived "tpl-item-mithril" it would refuse the stack.
    items_[3].template_id = "forge_mithril_shard";
    wallet_ = {1'234'567, 2'500, 880, 45};
}

// The slots are fixed and not checked, so this belongs before anything else has been put into
// slots 5 to 7.
void LoopbackBackpack::add_unknown_items() {
    items_.push_back(item("item-odd-charm", "Odd Charm", "consumable", "UNKNOWN_CHARM", 1, 5));
    items_.push_back(item("item-strange-ore", "Strange Ore", "material", "UNKNOWN_ORE", 7, 6));
    items_.push_back(item("item-murky-tonic", "Murky Tonic", "consumable", "UNKNOWN_TONIC", 3, 7));
    // Finds the new items by their icon path, so "item-odd-charm" gets the template
    // "tpl-unknown-item-odd-charm" while the starting items keep theirs.
    for (auto& i : items_)
        if (i.icon_path.find("UNKNOWN_") != std::string::npos) i.template_id = "tpl-unknown-" + i.instance_id;
}

bool LoopbackBackpack::is_backpack_request(std::string_view type) {
    return type == "moveInventoryItem" || type == "useInventoryItem" || type == "deleteInventoryItem";
}

std::string LoopbackBackpack::snapshot_frame() const {
    return world_message("inventorySnapshot", yeln_protocol::inventory::InventorySnapshotEvent{items_});
}

// Returns a copy, so changing the result leaves the backpack as it was.
std::optional<InventoryItemDto> LoopbackBackpack::find(std::string_view instance_id) const {
    const auto it = std::ranges::find_if(items_, [&](const InventoryItemDto& i) { return i.instance_id == instance_id; });
    if (it == items_.end()) return std::nullopt;
    return *it;
}

std::optional<InventoryItemDto> LoopbackBackpack::take(std::string_view instance_id) {
    const auto it = std::ranges::find_if(items_, [&](const InventoryItemDto& i) { return i.instance_id == instance_id; });
    if (it == items_.end()) return std::nullopt;
    // Moved out before the erase, which destroys the element and invalidates the iterator.
    InventoryItemDto item = std::move(*it);
    items_.erase(it);
    return item;
}

// The caller sets slot_index first, usually from free_slot; nothing here checks that the slot is
// empty.
void LoopbackBackpack::put(InventoryItemDto item) { items_.push_back(std::move(item)); }

// Tries the slots in rising order. The starting items fill 0 to 4 and 41, so the first answer is
// 5. The bags in 251 and 252 lie outside the range and take up no regular slot.
std::optional<std::uint32_t> LoopbackBackpack::free_slot() const {
    for (std::uint32_t slot = 0; slot <= LAST_REGULAR_SLOT; ++slot)
        if (std::ranges::none_of(items_, [&](const InventoryItemDto& i) { return i.slot_index == slot; })) return slot;
    return std::nullopt;
}

std::vector<std::string> LoopbackBackpack::arrival_frames() const {
    return {snapshot_frame(), world_message("wallet", wallet_)};
}

std::vector<std::string> LoopbackBackpack::answer(std::string_view type, std::string_view frame) {
    // Yields an iterator into items_ itself, unlike find, so the changes made through it below
    // stay.
    const auto by_id = [&](const std::string& id) {
        return std::ranges::find_if(items_, [&](const InventoryItemDto& i) { return i.instance_id == id; });
    };
    if (type == "moveInventoryItem") {
        const auto move = engine::json::from_text<c2s::MoveInventoryItem>(frame);
        if (!move) return {};
        const auto it = by_id(move->instance_id);
        const std::uint32_t target = move->target_slot_index;
        // An unknown item or a slot out of range changes nothing, but the snapshot still goes out
        // and shows the client where things really are.
        if (it != items_.end() && (target <= LAST_REGULAR_SLOT || target == 251 || target == 252)) {
            // A filled target trades places with the moved item.
            const std::uint32_t from = it->slot_index;
            // Runs before the moved item gets its new slot; otherwise the loop would match that
            // item too and send it back. Moving the potion from 0 to 3 puts the shards in 0.
            for (auto& other : items_)
                if (other.slot_index == target) other.slot_index = from;
            it->slot_index = target;
        }
        return {snapshot_frame()};
    }
    if (type == "useInventoryItem") {
        const auto use = engine::json::from_text<c2s::UseInventoryItem>(frame);
        if (!use) return {};
        const auto it = by_id(use->instance_id);
        if (it == items_.end()) return {use_result(false, "That item is gone."), snapshot_frame()};
        if (it->equipment) return {use_result(false, "The " + it->display_name + " cannot be used."), snapshot_frame()};
        // Built before the quantity drops, because using the last unit erases the item and its
        // name with it.
        std::string line = "You use the " + it->display_name + ".";
        if (--it->quantity == 0) items_.erase(it);
        return {use_result(true, std::move(line)), snapshot_frame()};
    }
    if (type == "deleteInventoryItem") {
        const auto remove = engine::json::from_text<c2s::DeleteInventoryItem>(frame);
        if (!remove) return {};
        // Removes the whole stack, whatever its quantity.
        if (const auto it = by_id(remove->instance_id); it != items_.end()) items_.erase(it);
        return {snapshot_frame()};
    }
    return {};
}

}  // namespace yeln_test_game
