/*
 * Holds the JSON tables for players as seen in the world, along with two converters that cut
 * fuller item structs down to the observed ones. The descriptor functions return references to
 * static constant tables and are told apart by the type of their unread pointer argument. The
 * converters build new values member by member, so whatever they do not name stays out of the
 * result.
 */
#include "yeln_protocol/world.hpp"

namespace yeln_protocol {

// This function stands in the outer namespace, before the using directive further down, which is
// why the JSON names are written out in full here.
const engine::json::EnumDesc& json_enum_desc(const StatusKind*) {
    // The strings stand without their enumerators, so their order has to follow the declaration of
    // StatusKind.
    static constexpr std::string_view wire[] = {"buff", "debuff"};
    static constexpr engine::json::EnumDesc desc = engine::json::enumeration("StatusKind", wire);
    return desc;
}

}  // namespace yeln_protocol

namespace yeln_protocol::world {

using namespace engine::json;

const RecordDesc& json_record_desc(const WorldPlayerDto*) {
    using T = WorldPlayerDto;
    // The player's own data sits under one nested `character` key. What follows it describes the
    // place in the world and passing states such as a mount, a taxi seat or a pending logout.
    static constexpr FieldDesc fields[] = {
        required<&T::character>("character"),
        required<&T::position>("position"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::yaw_degrees>("yawDegrees"),
        optional_tail<&T::active_mount>("activeMount"),
        optional_tail<&T::taxi_host_character_id>("taxiHostCharacterId"),
        optional_tail<&T::taxi_seat_index>("taxiSeatIndex"),
        optional_tail<&T::pending_logout_seconds>("pendingLogoutSeconds"),
        defaulted<&T::organization>("organization"),
    };
    static constexpr RecordDesc desc = record("WorldPlayerDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ObservedEquipmentDto*) {
    using T = ObservedEquipmentDto;
    // Both stem keys are declared required while `hideHair` has a default, so the two stems have
    // to be supplied even when the hair flag is left to its default.
    static constexpr FieldDesc fields[] = {
        required<&T::slot_key>("slotKey"),
        required<&T::equipment_stem>("equipmentStem"),
        required<&T::equipment_texture_stem>("equipmentTextureStem"),
        defaulted<&T::hide_hair>("hideHair"),
    };
    static constexpr RecordDesc desc = record("ObservedEquipmentDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ObservedMountDto*) {
    using T = ObservedMountDto;
    static constexpr FieldDesc fields[] = {
        required<&T::body_stem>("bodyStem"),
        required<&T::body_texture_stem>("bodyTextureStem"),
    };
    static constexpr RecordDesc desc = record("ObservedMountDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ObservedCombatStatusDto*) {
    using T = ObservedCombatStatusDto;
    static constexpr FieldDesc fields[] = {
        required<&T::caster_character_id>("casterCharacterId"),
        required<&T::skill_id>("skillId"),
        required<&T::action_name>("actionName"),
        required<&T::remaining_duration_seconds>("remainingDurationSeconds"),
        required<&T::kind>("kind"),
    };
    static constexpr RecordDesc desc = record("ObservedCombatStatusDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ObservedPlayerDto*) {
    using T = ObservedPlayerDto;
    // Unlike WorldPlayerDto, this table has no nested `character`: identity, looks and vitals sit
    // side by side at the top level. The keys for position, scene, yaw, mount, taxi, logout and
    // organization appear in both tables with the same helpers, so a change to one of them usually
    // concerns both. The PvP entries, grace and sin value have defaults, unlike the health and
    // mana entries around them, which are required.
    static constexpr FieldDesc fields[] = {
        required<&T::character_id>("characterId"),
        required<&T::name>("name"),
        required<&T::class_index>("classIndex"),
        required<&T::class_id>("classId"),
        required<&T::level>("level"),
        required<&T::gender_index>("genderIndex"),
        required<&T::hair_color_index>("hairColorIndex"),
        required<&T::hair_index>("hairIndex"),
        required<&T::style_index>("styleIndex"),
        required<&T::style2_index>("style2Index"),
        required<&T::region_index>("regionIndex"),
        defaulted<&T::pvp_enabled>("pvpEnabled"),
        defaulted<&T::pvp_mode>("pvpMode"),
        defaulted<&T::grace>("grace"),
        defaulted<&T::sin_value>("sinValue"),
        required<&T::is_game_master>("isGameMaster"),
        required<&T::current_hp>("currentHp"),
        required<&T::max_hp>("maxHp"),
        required<&T::current_mp>("currentMp"),
        required<&T::max_mp>("maxMp"),
        required<&T::position>("position"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::yaw_degrees>("yawDegrees"),
        optional_tail<&T::active_mount>("activeMount"),
        optional_tail<&T::taxi_host_character_id>("taxiHostCharacterId"),
        optional_tail<&T::taxi_seat_index>("taxiSeatIndex"),
        optional_tail<&T::pending_logout_seconds>("pendingLogoutSeconds"),
        defaulted<&T::equipment>("equipment"),
        defaulted<&T::active_combat_statuses>("activeCombatStatuses"),
        defaulted<&T::organization>("organization"),
    };
    static constexpr RecordDesc desc = record("ObservedPlayerDto", fields);
    return desc;
}

ObservedMountDto observed_mount_from(const items::CharacterMountDto& mount) {
    // The values are matched to members by position, so their order has to follow the declaration
    // of ObservedMountDto. Reordering that struct means reordering this line too.
    return ObservedMountDto{mount.body_stem, mount.body_texture_stem};
}

ObservedEquipmentDto observed_equipment_from(const items::CosmeticEquipmentDto& item) {
    // Also filled by position: slot, stem, texture stem, then the hair flag. Any other member of
    // the cosmetic item is left behind.
    return ObservedEquipmentDto{item.slot_key, item.equipment_stem, item.equipment_texture_stem, item.hide_hair};
}

}  // namespace yeln_protocol::world
