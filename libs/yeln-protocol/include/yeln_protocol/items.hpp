/*
 * The item vocabulary that the inventory and crafting messages build on. EquipmentTooltipDto is
 * the shared core, with a stat list and an optional resonance inside: equipped items always hold
 * one, inventory items may, and cosmetic items have none. A rarity can also be turned into its
 * word and back outside JSON, through item_rarity_text and parse_item_rarity.
 */
#pragma once

// Items as the server holds them: equipped, inventory and cosmetic items,
// their equipment tooltips, item rarity and mounts.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/record.hpp"

namespace yeln_protocol::items {

// The index follows this order, from 0 for White to 4 for Purple, so a comparison by number puts
// Green (3) above Yellow (2).
enum class ItemRarity : std::uint8_t { White, Blue, Yellow, Green, Purple };

// The rarity's word ("white" … "purple").
std::string_view item_rarity_text(ItemRarity rarity);
// Lenient reading of a rarity word: Unicode white space trimmed, ASCII case
// folded. Fails with "unsupported item rarity `<input>`".
std::expected<ItemRarity, std::string> parse_item_rarity(std::string_view text);

// Tells how EquipmentStatDto::value is read: 15 is fifteen points when Flat and fifteen percent
// when Percent.
enum class EquipmentStatUnit : std::uint8_t { Flat, Percent };
enum class EquipmentStatGroup : std::uint8_t { Base, Attribute, Bonus, Elemental, Divine, Special };

struct EquipmentStatDto {
    std::string key;
    std::string display_name;
    EquipmentStatGroup group = EquipmentStatGroup::Base;
    EquipmentStatUnit unit = EquipmentStatUnit::Flat;
    std::int32_t value = 0;
    // No value means that no maximum is given, while 0 is a maximum of zero. Nothing here holds
    // value below it.
    std::optional<std::int32_t> maximum;
    friend bool operator==(const EquipmentStatDto&, const EquipmentStatDto&) = default;
};

struct EquipmentResonanceDto {
    std::string paired_item_name;
    std::string required_prefix;
    std::string effect_key;
    std::string effect_name;
    std::uint32_t value_percent = 0;
    // A resonance can be present but inactive, so a tooltip has three cases: none, present and
    // off, present and on.
    bool active = false;
    friend bool operator==(const EquipmentResonanceDto&, const EquipmentResonanceDto&) = default;
};

struct EquipmentTooltipDto {
    std::string equipment_type;
    std::uint32_t required_level = 0;
    std::uint32_t material_level = 0;
    std::string material_name;
    std::optional<std::string> creator_name;
    std::optional<std::string> prefix;
    std::optional<std::string> title;
    std::uint32_t durability = 0;
    // Starts at 0, so check it before working out a share. In whole numbers multiply first: 30 of
    // 120 is 30 * 100 / 120 = 25, while 30 / 120 is already 0. Large values need a wider type, as
    // the product can overflow 32 bits.
    std::uint32_t maximum_durability = 0;
    bool bound = false;
    std::uint32_t star_level = 0;
    std::uint32_t kingdom_forge_count = 0;
    bool sky_crystal_bound = false;
    std::uint32_t flame_level = 0;
    std::vector<EquipmentStatDto> stats;
    std::optional<EquipmentResonanceDto> resonance;
    std::string reconstruction_confidence;
    friend bool operator==(const EquipmentTooltipDto&, const EquipmentTooltipDto&) = default;
};

struct EquippedItemDto {
    std::string instance_id;
    std::string template_id;
    std::string display_name;
    std::string description;
    std::string icon_path;
    std::string slot_key;
    ItemRarity rarity = ItemRarity::White;
    EquipmentTooltipDto equipment;
    // Optional here, whereas CosmeticEquipmentDto holds both stems as plain strings; code that
    // serves both has to handle the missing case for equipped items.
    std::optional<std::string> equipment_stem;
    std::optional<std::string> equipment_texture_stem;
    friend bool operator==(const EquippedItemDto&, const EquippedItemDto&) = default;
};

struct InventoryItemDto {
    std::string instance_id;
    std::string template_id;
    std::string display_name;
    std::string description;
    std::string icon_path;
    std::string item_kind;
    // Starts as Yellow, not as White like EquippedItemDto and CraftingCandidateDto. Moving the
    // shared members into one base would change what a default-built inventory item shows.
    ItemRarity rarity = ItemRarity::Yellow;
    // Has no value for an item without an equipment tooltip, so check it before reading stats or
    // durability.
    std::optional<EquipmentTooltipDto> equipment;
    std::uint32_t quantity = 0;
    // Independent of the position in the snapshot's list: two items in slots 0 and 5 make a list
    // of two, so never index the list by slot.
    std::uint32_t slot_index = 0;
    friend bool operator==(const InventoryItemDto&, const InventoryItemDto&) = default;
};

struct CosmeticEquipmentDto {
    std::string instance_id;
    std::string template_id;
    std::string display_name;
    std::string description;
    std::string icon_path;
    std::string slot_key;
    std::string equipment_stem;
    std::string equipment_texture_stem;
    bool hide_hair = false;
    friend bool operator==(const CosmeticEquipmentDto&, const CosmeticEquipmentDto&) = default;
};

// One mount a character owns.
struct CharacterMountDto {
    std::string instance_id;
    std::string definition_id;
    std::string name;
    std::string mount_type;
    std::string body_stem;
    std::string body_texture_stem;
    std::uint32_t level = 0;
    std::uint32_t speed = 0;
    // Unsigned, while the health of monsters and players in the combat records is signed. In a
    // mixed comparison -1 turns into 4294967295, so convert first.
    std::uint32_t current_hp = 0;
    std::uint32_t max_hp = 0;
    std::uint64_t experience = 0;
    std::string gender;
    std::string relationship;
    std::string temperament;
    std::uint32_t physical_attack = 0;
    std::uint32_t magic_attack = 0;
    std::uint32_t physical_defense = 0;
    std::uint32_t magic_defense = 0;
    friend bool operator==(const CharacterMountDto&, const CharacterMountDto&) = default;
};

// Enums and records use differently named functions, and the pointer type selects among the
// overloads, so each new type needs its own declaration here.
const engine::json::EnumDesc& json_enum_desc(const ItemRarity*);
const engine::json::EnumDesc& json_enum_desc(const EquipmentStatUnit*);
const engine::json::EnumDesc& json_enum_desc(const EquipmentStatGroup*);
const engine::json::RecordDesc& json_record_desc(const EquipmentStatDto*);
const engine::json::RecordDesc& json_record_desc(const EquipmentResonanceDto*);
const engine::json::RecordDesc& json_record_desc(const EquipmentTooltipDto*);
const engine::json::RecordDesc& json_record_desc(const EquippedItemDto*);
const engine::json::RecordDesc& json_record_desc(const InventoryItemDto*);
const engine::json::RecordDesc& json_record_desc(const CosmeticEquipmentDto*);
const engine::json::RecordDesc& json_record_desc(const CharacterMountDto*);

}  // namespace yeln_protocol::items
