/*
 * Describes the JSON form of the crafting station and of a crafting result. The event that opens a
 * station has rows for categories, recipes and quality odds, and the records for those have their
 * own tables here; the result event has a row for candidates in the same way. Lookup goes by
 * pointer type to a constant table, so no call depends on an earlier one.
 */
#include "yeln_protocol/crafting.hpp"

namespace yeln_protocol::crafting {

using namespace engine::json;

const RecordDesc& json_record_desc(const CraftingCategoryDto*) {
    using T = CraftingCategoryDto;
    static constexpr FieldDesc fields[] = {
        required<&T::category_id>("categoryId"),
        required<&T::display_name>("displayName"),
    };
    static constexpr RecordDesc desc = record("CraftingCategoryDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CraftingMaterialRequirementDto*) {
    using T = CraftingMaterialRequirementDto;
    // quality_material has a key separate from material_family and quantity, so a requirement
    // carries the flag itself and a reader need not work it out from the family name.
    static constexpr FieldDesc fields[] = {
        required<&T::material_family>("materialFamily"),
        required<&T::quantity>("quantity"),
        required<&T::quality_material>("qualityMaterial"),
    };
    static constexpr RecordDesc desc = record("CraftingMaterialRequirementDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CraftingRecipeDto*) {
    using T = CraftingRecipeDto;
    // category_id and fee_soul_crowns are marked optional, so a recipe can lack a category or a
    // fee. An empty fee is not the same as a fee of 0; code that shows the price has to tell the
    // two apart.
    static constexpr FieldDesc fields[] = {
        required<&T::recipe_id>("recipeId"),
        required<&T::display_name>("displayName"),
        required<&T::equipment_level>("equipmentLevel"),
        optional<&T::category_id>("categoryId"),
        required<&T::materials>("materials"),
        optional<&T::fee_soul_crowns>("feeSoulCrowns"),
        required<&T::crafting_enabled>("craftingEnabled"),
    };
    static constexpr RecordDesc desc = record("CraftingRecipeDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CraftingQualityOddsDto*) {
    using T = CraftingQualityOddsDto;
    // The four colours have a percentage row apiece, and nothing in this table checks that they
    // add up to 100. Code that draws from the odds cannot take the sum for granted.
    static constexpr FieldDesc fields[] = {
        required<&T::material_level>("materialLevel"),
        required<&T::white_percent>("whitePercent"),
        required<&T::blue_percent>("bluePercent"),
        required<&T::yellow_percent>("yellowPercent"),
        required<&T::green_percent>("greenPercent"),
        required<&T::verified>("verified"),
    };
    static constexpr RecordDesc desc = record("CraftingQualityOddsDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CraftingStationOpenedEvent*) {
    using T = CraftingStationOpenedEvent;
    // categories is marked defaulted while recipes and quality_odds are required.
    static constexpr FieldDesc fields[] = {
        required<&T::npc_placement_id>("npcPlacementId"),
        required<&T::station_name>("stationName"),
        optional<&T::dialogue>("dialogue"),
        required<&T::scene_id>("sceneId"),
        required<&T::equipment_level_cap>("equipmentLevelCap"),
        defaulted<&T::categories>("categories"),
        required<&T::recipes>("recipes"),
        required<&T::quality_odds>("qualityOdds"),
    };
    static constexpr RecordDesc desc = record("CraftingStationOpenedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CraftingCandidateDto*) {
    using T = CraftingCandidateDto;
    static constexpr FieldDesc fields[] = {
        required<&T::display_name>("displayName"),
        required<&T::icon_path>("iconPath"),
        required<&T::rarity>("rarity"),
        required<&T::equipment>("equipment"),
    };
    static constexpr RecordDesc desc = record("CraftingCandidateDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CraftEquipmentResultEvent*) {
    using T = CraftEquipmentResultEvent;
    // success and message are required whatever the outcome, while the item id and the winner
    // index use optional_tail. A winner_index of 0 is a real value, so test whether it is present,
    // not whether it is nonzero.
    static constexpr FieldDesc fields[] = {
        required<&T::success>("success"),
        required<&T::message>("message"),
        optional_tail<&T::crafted_item_instance_id>("craftedItemInstanceId"),
        defaulted<&T::candidates>("candidates"),
        optional_tail<&T::winner_index>("winnerIndex"),
    };
    static constexpr RecordDesc desc = record("CraftEquipmentResultEvent", fields);
    return desc;
}

}  // namespace yeln_protocol::crafting
