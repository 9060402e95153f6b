/*
 * Carries a player through the world session as plain value records, in two forms. WorldPlayerDto
 * nests the whole character record, while ObservedPlayerDto holds chosen character values
 * directly, next to reduced mount, equipment and status records. observed_mount_from and
 * observed_equipment_from lead from the full item records to the reduced ones. The
 * json_record_desc overloads give the JSON layout of these structs, and equality compares them
 * member by member.
 */
#pragma once

// Players in the world session: the full player record and the lighter
// observed-player view.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/character.hpp"
#include "yeln_protocol/guild.hpp"
#include "yeln_protocol/items.hpp"
#include "yeln_protocol/status_kind.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_protocol::world {

// The optional members keep "no value" apart from zero: a taxi_seat_index holding 0 names a seat,
// an empty one names none. Test the optional before reading it.
struct WorldPlayerDto {
    character::CharacterDto character;
    yeln_types::WorldPosition position;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    float yaw_degrees = 0.0f;
    std::optional<items::CharacterMountDto> active_mount;
    std::optional<std::string> taxi_host_character_id;
    std::optional<std::uint8_t> taxi_seat_index;
    std::optional<std::uint32_t> pending_logout_seconds;
    guild::PlayerOrganizationDto organization;
    friend bool operator==(const WorldPlayerDto&, const WorldPlayerDto&) = default;
};

// The four members carry the same names as in items::CosmeticEquipmentDto. The stems are plain
// strings here, so a missing stem can only show as an empty string.
struct ObservedEquipmentDto {
    std::string slot_key;
    std::string equipment_stem;
    std::string equipment_texture_stem;
    bool hide_hair = false;
    friend bool operator==(const ObservedEquipmentDto&, const ObservedEquipmentDto&) = default;
};

struct ObservedMountDto {
    std::string body_stem;
    std::string body_texture_stem;
    friend bool operator==(const ObservedMountDto&, const ObservedMountDto&) = default;
};

struct ObservedCombatStatusDto {
    std::string caster_character_id;
    std::uint32_t skill_id = 0;
    std::string action_name;
    float remaining_duration_seconds = 0.0f;
    StatusKind kind = StatusKind::Buff;
    friend bool operator==(const ObservedCombatStatusDto&, const ObservedCombatStatusDto&) = default;
};

// Floats are compared exactly, so the smallest change of yaw_degrees makes two records unequal,
// and a NaN there makes a record unequal to itself.
struct ObservedPlayerDto {
    std::string character_id;
    std::string name;
    std::int32_t class_index = 0;
    std::int32_t class_id = 0;
    std::uint32_t level = 0;
    std::int32_t gender_index = 0;
    std::int32_t hair_color_index = 0;
    std::int32_t hair_index = 0;
    std::int32_t style_index = 0;
    std::int32_t style2_index = 0;
    std::int32_t region_index = 0;
    bool pvp_enabled = false;
    character::PvpMode pvp_mode = character::PvpMode::Peace;
    std::int32_t grace = 0;
    std::int32_t sin_value = 0;
    bool is_game_master = false;
    std::int32_t current_hp = 0;
    std::int32_t max_hp = 0;
    std::int32_t current_mp = 0;
    std::int32_t max_mp = 0;
    yeln_types::WorldPosition position;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    float yaw_degrees = 0.0f;
    std::optional<ObservedMountDto> active_mount;
    std::optional<std::string> taxi_host_character_id;
    std::optional<std::uint8_t> taxi_seat_index;
    std::optional<std::uint32_t> pending_logout_seconds;
    std::vector<ObservedEquipmentDto> equipment;
    std::vector<ObservedCombatStatusDto> active_combat_statuses;
    guild::PlayerOrganizationDto organization;
    friend bool operator==(const ObservedPlayerDto&, const ObservedPlayerDto&) = default;
};

// The looks of a full mount record.
ObservedMountDto observed_mount_from(const items::CharacterMountDto& mount);
// The visible part of a cosmetic item.
ObservedEquipmentDto observed_equipment_from(const items::CosmeticEquipmentDto& item);

// These overloads differ only in pointer type. A bare nullptr would be ambiguous, so cast it to
// the wanted record type.
const engine::json::RecordDesc& json_record_desc(const WorldPlayerDto*);
const engine::json::RecordDesc& json_record_desc(const ObservedEquipmentDto*);
const engine::json::RecordDesc& json_record_desc(const ObservedMountDto*);
const engine::json::RecordDesc& json_record_desc(const ObservedCombatStatusDto*);
const engine::json::RecordDesc& json_record_desc(const ObservedPlayerDto*);

}  // namespace yeln_protocol::world
