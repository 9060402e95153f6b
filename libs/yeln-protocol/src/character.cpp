/*
 * Maps the character records and the PvP mode to their JSON names. For a given type, the overload
 * of json_record_desc or json_enum_desc is picked by its pointer argument and returns a reference
 * to a constant table. A record table ties a pointer to member to a wire key and a marker such as
 * required or defaulted. The tables hold no mutable state, so calls may come in any order and from
 * several threads.
 */
#include "yeln_protocol/character.hpp"

namespace yeln_protocol::character {

using namespace engine::json;

const RecordDesc& json_record_desc(const PositionWithYaw*) {
    using T = PositionWithYaw;
    // Both tables are static constexpr: they are built at compile time, and the reference returned
    // below stays valid for the whole run. The keys are separate strings, so renaming yaw_degrees
    // in C++ leaves "yawDegrees" on the wire as it is.
    static constexpr FieldDesc fields[] = {
        required<&T::x>("x"),
        required<&T::y>("y"),
        required<&T::z>("z"),
        required<&T::yaw_degrees>("yawDegrees"),
    };
    static constexpr RecordDesc desc = record("PositionWithYaw", fields);
    return desc;
}

// The words are given without their enumerators, so position alone links the two: "peace" is index
// 0, "realm" 5 and "all" 8. Inserting or moving a word means doing the same in the declaration of
// PvpMode, or modes would travel under the wrong name.
const EnumDesc& json_enum_desc(const PvpMode*) {
    static constexpr std::string_view wire[] = {"peace",  "party",  "guild",             "legion", "alliance",
                                                "realm",  "allianceTerritory", "justice", "all"};
    static constexpr EnumDesc desc = enumeration("PvpMode", wire);
    return desc;
}

const RecordDesc& json_record_desc(const CharacterSkillLevelDto*) {
    using T = CharacterSkillLevelDto;
    static constexpr FieldDesc fields[] = {
        required<&T::skill_id>("skillId"),
        required<&T::level>("level"),
    };
    static constexpr RecordDesc desc = record("CharacterSkillLevelDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CharacterStatsDto*) {
    using T = CharacterStatsDto;
    // The member is int_ because int is a C++ keyword, while the wire key stays plain "int".
    // sin_value is the one row here marked defaulted; the others are required.
    static constexpr FieldDesc fields[] = {
        required<&T::activity_points>("activityPoints"),
        required<&T::adventure_score>("adventureScore"),
        required<&T::atk>("atk"),
        required<&T::battle_power>("battlePower"),
        required<&T::block_rate_percent>("blockRatePercent"),
        required<&T::con>("con"),
        required<&T::con_base>("conBase"),
        required<&T::critical_rate_percent>("criticalRatePercent"),
        required<&T::current_hp>("currentHp"),
        required<&T::current_mp>("currentMp"),
        required<&T::def>("def"),
        required<&T::dex>("dex"),
        required<&T::dex_base>("dexBase"),
        required<&T::evasion_rate_percent>("evasionRatePercent"),
        required<&T::god_power_values_by_tag>("godPowerValuesByTag"),
        required<&T::grace>("grace"),
        defaulted<&T::sin_value>("sinValue"),
        required<&T::hit_rate_percent>("hitRatePercent"),
        required<&T::int_>("int"),
        required<&T::int_base>("intBase"),
        required<&T::kar>("kar"),
        required<&T::kar_base>("karBase"),
        required<&T::matk>("matk"),
        required<&T::max_hp>("maxHp"),
        required<&T::max_mp>("maxMp"),
        required<&T::mdef>("mdef"),
        required<&T::merit>("merit"),
        required<&T::remaining_attribute_points>("remainingAttributePoints"),
        required<&T::skill_points>("skillPoints"),
        required<&T::sta>("sta"),
        required<&T::sta_base>("staBase"),
        required<&T::str>("str"),
        required<&T::str_base>("strBase"),
    };
    static constexpr RecordDesc desc = record("CharacterStatsDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CharacterDto*) {
    using T = CharacterDto;
    // Three kinds of looser rows stand among the required ones: the two equipped pieces use
    // optional_tail, experience_for_next_level uses optional, and flags, lists and the PvP members
    // use defaulted. Keep the marker when moving a row, since it belongs to the protocol as much
    // as the key does.
    static constexpr FieldDesc fields[] = {
        required<&T::id>("id"),
        optional_tail<&T::equipped_armor>("equippedArmor"),
        optional_tail<&T::equipped_gloves>("equippedGloves"),
        defaulted<&T::equipped_items>("equippedItems"),
        required<&T::class_index>("classIndex"),
        required<&T::class_id>("classId"),
        required<&T::experience>("experience"),
        required<&T::experience_for_level>("experienceForLevel"),
        optional<&T::experience_for_next_level>("experienceForNextLevel"),
        required<&T::gender_index>("genderIndex"),
        required<&T::hair_color_index>("hairColorIndex"),
        required<&T::hair_index>("hairIndex"),
        defaulted<&T::is_game_master>("isGameMaster"),
        defaulted<&T::skill_levels>("skillLevels"),
        defaulted<&T::hotkey_assignments>("hotkeyAssignments"),
        defaulted<&T::has_seen_prologue>("hasSeenPrologue"),
        required<&T::last_zone>("lastZone"),
        required<&T::level>("level"),
        required<&T::name>("name"),
        required<&T::rank>("rank"),
        required<&T::region_index>("regionIndex"),
        required<&T::region_res_id>("regionResId"),
        defaulted<&T::pvp_enabled>("pvpEnabled"),
        defaulted<&T::pvp_mode>("pvpMode"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::spawn>("spawn"),
        required<&T::stats>("stats"),
        required<&T::style2_index>("style2Index"),
        required<&T::style_index>("styleIndex"),
    };
    static constexpr RecordDesc desc = record("CharacterDto", fields);
    return desc;
}

}  // namespace yeln_protocol::character
