/*
 * Keeps the worn items and cosmetics of the loopback character in memory and answers the requests
 * that change them. A request passes through answer(), which parses the frame, moves an item
 * between items_ and the caller's backpack, and returns full snapshots rather than single changes.
 * An item changes shape on the way: worn_from() turns a carried record into a worn one and
 * carried_from() turns it back. The attribute functions stand apart from that class and work
 * directly on the character record passed to them.
 */
#include "equipment_screens.hpp"

#include <algorithm>
#include <array>

#include "engine/core/text.hpp"
#include "engine/json/record.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/presence.hpp"

namespace yeln_test_game {

namespace {

namespace c2s = yeln_protocol::client_to_server;
using yeln_protocol::items::CosmeticEquipmentDto;
using yeln_protocol::items::EquippedItemDto;
using yeln_protocol::items::InventoryItemDto;

// Builds a blue sample item at full durability (80 of 80). The template id, description and icon
// path are derived from the arguments: "item-leather-vest" gives "tpl-item-leather-vest", and
// "Leather Vest" gives "The sample's Leather Vest."
EquippedItemDto worn(const char* id, const char* name, const char* slot, const char* type, const char* icon,
                     std::uint32_t level) {
    EquippedItemDto i;
    i.instance_id = id;
    i.template_id = std::string("tpl-") + id;
    i.display_name = name;
    i.description = std::string("The sample's ") + name + ".";
    i.icon_path = std::string("ICONS\\ITEM\\") + icon + ".DDS";
    i.slot_key = slot;
    i.rarity = yeln_protocol::items::ItemRarity::Blue;
    i.equipment.equipment_type = type;
    i.equipment.required_level = level;
    i.equipment.durability = i.equipment.maximum_durability = 80;
    return i;
}

// Where a piece of equipment goes, by the words of its type.
std::optional<std::string> slot_for_type(std::string_view type) {
    struct Rule {
        std::string_view word, slot;
    };
    // The first matching row wins, so the order matters: "earring" contains "ring" and must be
    // tested before it, or earrings would go to the ring slot.
    static constexpr std::array<Rule, 9> RULES{{{"earring", "earring_left"},
                                                {"ring", "ring_right"},
                                                {"necklace", "necklace"},
                                                {"armor", "armor"},
                                                {"helm", "helmet"},
                                                {"glove", "gloves"},
                                                {"boot", "boots"},
                                                {"sword", "weapon"},
                                                {"staff", "weapon"}}};
    // The rule words are lower case, so the type is folded before the search. "Light Plate Armor"
    // becomes "light plate armor", contains "armor" and goes to the armor slot; a type with none
    // of the words gives nullopt.
    const std::string folded = engine::text::ascii_lower(type);
    for (const Rule& rule : RULES)
        if (folded.find(rule.word) != std::string::npos) return std::string(rule.slot);
    return std::nullopt;
}

// The slot comes from the caller because it is worked out from the equipment type by
// slot_for_type(), not read from the carried item.
EquippedItemDto worn_from(const InventoryItemDto& item, std::string slot) {
    EquippedItemDto w;
    w.instance_id = item.instance_id;
    w.template_id = item.template_id;
    w.display_name = item.display_name;
    w.description = item.description;
    w.icon_path = item.icon_path;
    w.slot_key = std::move(slot);
    w.rarity = item.rarity;
    // The equipment part is optional on a carried item; without it the worn record keeps its
    // default figures. answer() gets here only with an item that has one, since the slot is
    // derived from it.
    if (item.equipment) w.equipment = *item.equipment;
    return w;
}

// The reverse of worn_from(). No slot_index is set here, so the caller must choose the backpack
// slot before handing the result to put().
InventoryItemDto carried_from(const EquippedItemDto& w) {
    InventoryItemDto item;
    item.instance_id = w.instance_id;
    item.template_id = w.template_id;
    item.display_name = w.display_name;
    item.description = w.description;
    item.icon_path = w.icon_path;
    item.item_kind = "equipment";
    item.rarity = w.rarity;
    item.equipment = w.equipment;
    item.quantity = 1;
    return item;
}

}  // namespace

// Current and base values start equal. spend_attribute() later raises just the current one, so the
// gap between the two shows the points spent.
void give_starting_figures(yeln_protocol::character::CharacterDto& character) {
    auto& s = character.stats;
    s.str = s.str_base = 12;
    s.dex = s.dex_base = 10;
    s.int_ = s.int_base = 8;
    s.sta = s.sta_base = 11;
    s.con = s.con_base = 9;
    s.kar = s.kar_base = 7;
    s.remaining_attribute_points = STARTING_ATTRIBUTE_POINTS;
    s.atk = 40;
    s.matk = 22;
    s.def = 31;
    s.mdef = 18;
    s.critical_rate_percent = 7.25f;
    s.hit_rate_percent = 90.0f;
}

// The sample starts with an armor piece and a ring worn and one cosmetic in the "body" slot, so
// both snapshots have content before any request arrives.
LoopbackEquipment::LoopbackEquipment() {
    EquippedItemDto vest = worn("item-leather-vest", "Leather Vest", "armor", "Light Plate Armor", "STANDIN_COAT", 1);
    // The preview shows the vest on the sample's second body.
    vest.equipment_stem = "M_BODY12001";
    vest.equipment_texture_stem = "M_BODY1200101";
    vest.equipment.star_level = 3;
    vest.equipment.stats = {{"physical_defense", "Physical Defence", yeln_protocol::items::EquipmentStatGroup::Base,
                             yeln_protocol::items::EquipmentStatUnit::Flat, 12, 15}};
    EquippedItemDto ring = worn(RING_ID, "Silver Ring", "ring_right", "Ring", "STANDIN_SHARD", 1);
    items_ = {vest, ring};
    CosmeticEquipmentDto gown;
    gown.instance_id = GOWN_ID;
    gown.template_id = "tpl-festival-gown";
    gown.display_name = "Festival Gown";
    gown.description = "Worn over the armour on festival days.";
    gown.icon_path = "ICONS\\ITEM\\STANDIN_COAT.DDS";
    gown.slot_key = "body";
    // A costume stands for the whole figure; the sample's gown has sleeves and a skirt.
    gown.equipment_stem = "M_BODY19001";
    gown.equipment_texture_stem = "M_BODY1900101";
    cosmetics_ = {gown};
}

// Changes whatever is worn in the armor slot, and nothing if that slot is empty. No frame is sent
// from here; the new stems reach a client with the next equipment snapshot.
void LoopbackEquipment::wear_unknown_vest() {
    for (auto& worn : items_)
        if (worn.slot_key == "armor") {
            worn.equipment_stem = "M_BODY19901";
            worn.equipment_texture_stem = "M_BODY1990101";
        }
}

// These names must match the branches of answer(), which returns no frames for any other type.
bool LoopbackEquipment::is_equipment_request(std::string_view type) {
    return type == "equipItem" || type == "unequipItem" || type == "unequipCosmetic";
}

std::string LoopbackEquipment::items_frame() const {
    return world_message("equipmentSnapshot", yeln_protocol::inventory::EquipmentSnapshotEvent{items_});
}

std::string LoopbackEquipment::cosmetics_frame() const {
    return world_message("cosmeticEquipmentSnapshot",
                         yeln_protocol::inventory::CosmeticEquipmentSnapshotEvent{cosmetics_});
}

std::vector<std::string> LoopbackEquipment::arrival_frames() const { return {items_frame(), cosmetics_frame()}; }

std::vector<std::string> LoopbackEquipment::answer(std::string_view type, std::string_view frame,
                                                   LoopbackBackpack& backpack) {
    // Returns an iterator into items_, so it must be used before the vector is changed. The equip
    // branch relies on one item per slot: it removes the old one before adding the new.
    const auto by_slot = [&](const std::string& slot) {
        return std::ranges::find_if(items_, [&](const EquippedItemDto& i) { return i.slot_key == slot; });
    };
    if (type == "equipItem") {
        const auto equip = engine::json::from_text<c2s::EquipItem>(frame);
        if (!equip) return {};
        const auto carried = backpack.find(equip->instance_id);
        // The slot stays empty when the backpack lacks the item, when the item has no equipment
        // part, or when its type matches no rule. All three end in the same reply.
        const auto slot = carried && carried->equipment ? slot_for_type(carried->equipment->equipment_type)
                                                        : std::nullopt;
        // Nothing has moved yet, so both snapshots repeat the current state and a client that
        // already showed the change can fall back to it.
        if (!slot) return {backpack.snapshot_frame(), items_frame()};
        // The item was found above, so the optional is dereferenced directly. Taking it before the
        // swap frees its slot for the piece coming off.
        const InventoryItemDto item = *backpack.take(equip->instance_id);
        // What was worn there goes into the backpack slot the item left.
        if (const auto old = by_slot(*slot); old != items_.end()) {
            // With a vest worn and new armor equipped from backpack slot 4, the vest goes into
            // slot 4. A swap therefore needs no free slot and works with a full backpack.
            InventoryItemDto back = carried_from(*old);
            back.slot_index = item.slot_index;
            backpack.put(std::move(back));
            // The erase comes after the copy and before push_back(), which could invalidate the
            // iterator.
            items_.erase(old);
        }
        items_.push_back(worn_from(item, *slot));
        return {items_frame(), backpack.snapshot_frame()};
    }
    if (type == "unequipItem") {
        const auto unequip = engine::json::from_text<c2s::UnequipItem>(frame);
        if (!unequip) return {};
        const auto it = by_slot(unequip->slot_key);
        if (it == items_.end()) return {items_frame()};
        // Taking off has no vacated slot to reuse, so room is looked for before anything is
        // changed.
        const auto free = backpack.free_slot();
        if (!free) return {items_frame()};  // no room: it stays on
        InventoryItemDto item = carried_from(*it);
        item.slot_index = *free;
        backpack.put(std::move(item));
        items_.erase(it);
        return {items_frame(), backpack.snapshot_frame()};
    }
    if (type == "unequipCosmetic") {
        const auto unequip = engine::json::from_text<c2s::UnequipCosmetic>(frame);
        if (!unequip) return {};
        // A slot with no cosmetic in it removes nothing, and the snapshot is sent all the same.
        // The cosmetic does not go to the backpack.
        std::erase_if(cosmetics_, [&](const CosmeticEquipmentDto& c) { return c.slot_key == unequip->slot_key; });
        return {cosmetics_frame()};
    }
    return {};
}

bool spend_attribute(yeln_protocol::character::CharacterDto& character, std::string_view frame) {
    const auto spend = engine::json::from_text<c2s::SpendAttribute>(frame);
    if (!spend) return false;
    auto& s = character.stats;
    // Stays null for an unknown key, so the check below covers both a wrong name and a lack of
    // points before either number is touched.
    std::int32_t* value = nullptr;
    if (spend->attribute == "str") value = &s.str;
    if (spend->attribute == "dex") value = &s.dex;
    if (spend->attribute == "int") value = &s.int_;
    if (spend->attribute == "sta") value = &s.sta;
    if (spend->attribute == "con") value = &s.con;
    if (spend->attribute == "kar") value = &s.kar;
    if (!value || s.remaining_attribute_points <= 0) return false;
    // Both changes happen together: spending on "str" at the start takes the points from 3 to 2
    // and str from 12 to 13, while str_base stays 12.
    --s.remaining_attribute_points;
    ++*value;
    return true;
}

std::string character_updated_frame(const yeln_protocol::world::WorldPlayerDto& self) {
    return world_message("characterUpdated", yeln_protocol::presence::CharacterUpdatedEvent{self});
}

}  // namespace yeln_test_game
