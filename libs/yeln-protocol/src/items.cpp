/*
 * Maps items, equipment and mounts to their JSON keys, and converts item rarities to and from
 * text. The rarity word list serves both parse_item_rarity and the enum descriptor, so the two
 * accept the same words. Equipped, inventory and cosmetic items have separate tables that share
 * many keys but differ in which rows are required. Descriptors are compile-time constants chosen
 * by pointer type; no state is kept between calls.
 */
#include "yeln_protocol/items.hpp"

#include "engine/core/text.hpp"

namespace yeln_protocol::items {

using namespace engine::json;

const EnumDesc& json_enum_desc(const ItemRarity*) {
    // The index of a word is the numeric value of its enumerator, which parse_item_rarity relies
    // on when it casts the index back. ItemRarity therefore has to count up from 0 without gaps,
    // in this order: "white" 0, "blue" 1, "yellow" 2, "green" 3, "purple" 4.
    static constexpr std::string_view wire[] = {"white", "blue", "yellow", "green", "purple"};
    static constexpr EnumDesc desc = enumeration("ItemRarity", wire);
    return desc;
}

const EnumDesc& json_enum_desc(const EquipmentStatUnit*) {
    // Tells how the value of a stat is to be read, so 5 with "percent" and 5 with "flat" are
    // different stats. The words match the enumerators by position.
    static constexpr std::string_view wire[] = {"flat", "percent"};
    static constexpr EnumDesc desc = enumeration("EquipmentStatUnit", wire);
    return desc;
}

const EnumDesc& json_enum_desc(const EquipmentStatGroup*) {
    // Six words matched by position; a new group belongs at the end of both lists, so that the
    // existing indices stay as they are.
    static constexpr std::string_view wire[] = {"base", "attribute", "bonus", "elemental", "divine", "special"};
    static constexpr EnumDesc desc = enumeration("EquipmentStatGroup", wire);
    return desc;
}

// Gives the wire word, so its result can be passed to parse_item_rarity and yields the same rarity
// again.
std::string_view item_rarity_text(ItemRarity rarity) { return wire_name(rarity); }

// More lenient than an exact match: blanks around the word and ASCII upper case are ignored. "
// Yellow " becomes "yellow", matches index 2 and returns that enumerator. Empty or blank input
// matches no word and gives the error.
std::expected<ItemRarity, std::string> parse_item_rarity(std::string_view text) {
    const auto word = engine::text::ascii_lower(engine::text::trim(text));
    // The null pointer only selects the overload; the descriptor function never reads it.
    const auto& wire = json_enum_desc(static_cast<const ItemRarity*>(nullptr)).wire;
    for (std::size_t i = 0; i < wire.size(); ++i) {
        if (wire[i] == word) return static_cast<ItemRarity>(i);
    }
    // The message quotes the text as it came in, before trimming and lowering, so the caller sees
    // the real input.
    return std::unexpected("unsupported item rarity `" + std::string(text) + "`");
}

const RecordDesc& json_record_desc(const EquipmentStatDto*) {
    using T = EquipmentStatDto;
    // maximum uses optional_tail, so a stat may come without an upper bound; do not take a missing
    // one as 0.
    static constexpr FieldDesc fields[] = {
        required<&T::key>("key"),
        required<&T::display_name>("displayName"),
        required<&T::group>("group"),
        required<&T::unit>("unit"),
        required<&T::value>("value"),
        optional_tail<&T::maximum>("maximum"),
    };
    static constexpr RecordDesc desc = record("EquipmentStatDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const EquipmentResonanceDto*) {
    using T = EquipmentResonanceDto;
    static constexpr FieldDesc fields[] = {
        required<&T::paired_item_name>("pairedItemName"),
        required<&T::required_prefix>("requiredPrefix"),
        required<&T::effect_key>("effectKey"),
        required<&T::effect_name>("effectName"),
        required<&T::value_percent>("valuePercent"),
        defaulted<&T::active>("active"),
    };
    static constexpr RecordDesc desc = record("EquipmentResonanceDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const EquipmentTooltipDto*) {
    using T = EquipmentTooltipDto;
    // creator_name, prefix, title and resonance may be absent, while durability and its maximum
    // are both required. The star and flame levels, the binding flags and the stats list are
    // marked defaulted.
    static constexpr FieldDesc fields[] = {
        required<&T::equipment_type>("equipmentType"),
        required<&T::required_level>("requiredLevel"),
        required<&T::material_level>("materialLevel"),
        required<&T::material_name>("materialName"),
        optional_tail<&T::creator_name>("creatorName"),
        optional_tail<&T::prefix>("prefix"),
        optional_tail<&T::title>("title"),
        required<&T::durability>("durability"),
        required<&T::maximum_durability>("maximumDurability"),
        defaulted<&T::bound>("bound"),
        defaulted<&T::star_level>("starLevel"),
        defaulted<&T::kingdom_forge_count>("kingdomForgeCount"),
        defaulted<&T::sky_crystal_bound>("skyCrystalBound"),
        defaulted<&T::flame_level>("flameLevel"),
        defaulted<&T::stats>("stats"),
        optional_tail<&T::resonance>("resonance"),
        required<&T::reconstruction_confidence>("reconstructionConfidence"),
    };
    static constexpr RecordDesc desc = record("EquipmentTooltipDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const EquippedItemDto*) {
    using T = EquippedItemDto;
    // rarity and equipment are required here, but the two stems use optional_tail, so an equipped
    // item can come without a model of its own.
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
        required<&T::template_id>("templateId"),
        required<&T::display_name>("displayName"),
        required<&T::description>("description"),
        required<&T::icon_path>("iconPath"),
        required<&T::slot_key>("slotKey"),
        required<&T::rarity>("rarity"),
        required<&T::equipment>("equipment"),
        optional_tail<&T::equipment_stem>("equipmentStem"),
        optional_tail<&T::equipment_texture_stem>("equipmentTextureStem"),
    };
    static constexpr RecordDesc desc = record("EquippedItemDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const InventoryItemDto*) {
    using T = InventoryItemDto;
    // rarity is defaulted and equipment optional_tail, since an inventory also holds things that
    // are not equipment. Code that moves an item from here to an EquippedItemDto has to check for
    // equipment first.
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
        required<&T::template_id>("templateId"),
        required<&T::display_name>("displayName"),
        required<&T::description>("description"),
        required<&T::icon_path>("iconPath"),
        required<&T::item_kind>("itemKind"),
        defaulted<&T::rarity>("rarity"),
        optional_tail<&T::equipment>("equipment"),
        required<&T::quantity>("quantity"),
        required<&T::slot_index>("slotIndex"),
    };
    static constexpr RecordDesc desc = record("InventoryItemDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CosmeticEquipmentDto*) {
    using T = CosmeticEquipmentDto;
    // Both stems are required, unlike in EquippedItemDto, so they can be used without a presence
    // test.
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
        required<&T::template_id>("templateId"),
        required<&T::display_name>("displayName"),
        required<&T::description>("description"),
        required<&T::icon_path>("iconPath"),
        required<&T::slot_key>("slotKey"),
        required<&T::equipment_stem>("equipmentStem"),
        required<&T::equipment_texture_stem>("equipmentTextureStem"),
        defaulted<&T::hide_hair>("hideHair"),
    };
    static constexpr RecordDesc desc = record("CosmeticEquipmentDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CharacterMountDto*) {
    using T = CharacterMountDto;
    // instance_id and definition_id are separate keys: the first tells one mount from another, the
    // second is shared by mounts of the same definition.
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
        required<&T::definition_id>("definitionId"),
        required<&T::name>("name"),
        required<&T::mount_type>("mountType"),
        required<&T::body_stem>("bodyStem"),
        required<&T::body_texture_stem>("bodyTextureStem"),
        required<&T::level>("level"),
        required<&T::speed>("speed"),
        required<&T::current_hp>("currentHp"),
        required<&T::max_hp>("maxHp"),
        required<&T::experience>("experience"),
        required<&T::gender>("gender"),
        required<&T::relationship>("relationship"),
        required<&T::temperament>("temperament"),
        required<&T::physical_attack>("physicalAttack"),
        required<&T::magic_attack>("magicAttack"),
        required<&T::physical_defense>("physicalDefense"),
        required<&T::magic_defense>("magicDefense"),
    };
    static constexpr RecordDesc desc = record("CharacterMountDto", fields);
    return desc;
}

}  // namespace yeln_protocol::items
