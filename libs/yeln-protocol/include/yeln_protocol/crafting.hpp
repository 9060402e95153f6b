/*
 * Two messages frame a crafting session: the opened station brings categories, recipes and quality
 * odds, and the result brings the candidates and the winner among them. The parts refer to each
 * other by plain strings and numbers, a recipe by category_id and the result by winner_index, and
 * the types do not check that such a reference leads anywhere.
 */
#pragma once

// Equipment crafting at NPC stations.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/items.hpp"

namespace yeln_protocol::crafting {

struct CraftingCategoryDto {
    std::string category_id;
    std::string display_name;
    friend bool operator==(const CraftingCategoryDto&, const CraftingCategoryDto&) = default;
};

struct CraftingMaterialRequirementDto {
    std::string material_family;
    std::uint32_t quantity = 0;
    bool quality_material = false;
    friend bool operator==(const CraftingMaterialRequirementDto&, const CraftingMaterialRequirementDto&) = default;
};

struct CraftingRecipeDto {
    std::string recipe_id;
    std::string display_name;
    std::uint32_t equipment_level = 0;
    // May be empty, so code that groups recipes by category needs a place for those without one.
    std::optional<std::string> category_id;
    std::vector<CraftingMaterialRequirementDto> materials;
    // A held 0 is a known fee of nothing, so value_or(0) would blur it with an unknown fee.
    std::optional<std::uint64_t> fee_soul_crowns;  // no value: fee unknown
    bool crafting_enabled = false;
    friend bool operator==(const CraftingRecipeDto&, const CraftingRecipeDto&) = default;
};

struct CraftingQualityOddsDto {
    std::uint32_t material_level = 0;
    // The four shares are held independently and no sum is enforced: 50, 30, 15 and 5 make 100,
    // but 50, 30, 15 and 15 are held just as well. ItemRarity::Purple has no share here.
    std::uint32_t white_percent = 0;
    std::uint32_t blue_percent = 0;
    std::uint32_t yellow_percent = 0;
    std::uint32_t green_percent = 0;
    bool verified = false;
    friend bool operator==(const CraftingQualityOddsDto&, const CraftingQualityOddsDto&) = default;
};

struct CraftingStationOpenedEvent {
    std::string npc_placement_id;
    std::string station_name;
    std::optional<std::string> dialogue;
    std::uint32_t scene_id = 0;
    std::uint32_t equipment_level_cap = 0;
    std::vector<CraftingCategoryDto> categories;
    std::vector<CraftingRecipeDto> recipes;
    std::vector<CraftingQualityOddsDto> quality_odds;
    friend bool operator==(const CraftingStationOpenedEvent&, const CraftingStationOpenedEvent&) = default;
};

struct CraftingCandidateDto {
    std::string display_name;
    std::string icon_path;
    items::ItemRarity rarity = items::ItemRarity::White;
    // Held directly, not as an optional as in InventoryItemDto, so a candidate has a tooltip even
    // if it is a default one.
    items::EquipmentTooltipDto equipment;
    friend bool operator==(const CraftingCandidateDto&, const CraftingCandidateDto&) = default;
};

struct CraftEquipmentResultEvent {
    bool success = false;
    std::string message;
    std::optional<std::string> crafted_item_instance_id;
    std::vector<CraftingCandidateDto> candidates;
    // Compare it with candidates.size() before indexing: with three candidates 0 to 2 are usable
    // and 3 is past the end. It can also be set while the list is empty.
    std::optional<std::uint32_t> winner_index;  // not checked against candidates
    friend bool operator==(const CraftEquipmentResultEvent&, const CraftEquipmentResultEvent&) = default;
};

// The overloads live in the namespace of their records so that an unqualified call, like the one
// in debug_text, finds them by argument-dependent lookup.
const engine::json::RecordDesc& json_record_desc(const CraftingCategoryDto*);
const engine::json::RecordDesc& json_record_desc(const CraftingMaterialRequirementDto*);
const engine::json::RecordDesc& json_record_desc(const CraftingRecipeDto*);
const engine::json::RecordDesc& json_record_desc(const CraftingQualityOddsDto*);
const engine::json::RecordDesc& json_record_desc(const CraftingStationOpenedEvent*);
const engine::json::RecordDesc& json_record_desc(const CraftingCandidateDto*);
const engine::json::RecordDesc& json_record_desc(const CraftEquipmentResultEvent*);

}  // namespace yeln_protocol::crafting
