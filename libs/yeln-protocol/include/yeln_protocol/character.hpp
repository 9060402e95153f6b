/*
 * Defines a character record as plain value types: identity, equipment, progress, place and
 * statistics. CharacterDto holds the smaller records by value, so copying one copies the whole
 * tree. The functions at the end give the JSON layer a description for each type, which connects
 * these members with their JSON form.
 */
#pragma once

// The server's record of one character, with its statistics.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/items.hpp"

namespace yeln_protocol::character {

// A point with a facing (read only).
struct PositionWithYaw {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float yaw_degrees = 0.0f;
    // Floats are compared exactly, so a record holding NaN is not even equal to itself. This
    // carries over to CharacterDto through its spawn and stats.
    friend bool operator==(const PositionWithYaw&, const PositionWithYaw&) = default;
};

// Peace is 0, so a value-initialized mode is Peace, the same as the default in CharacterDto.
enum class PvpMode : std::uint8_t { Peace, Party, Guild, Legion, Alliance, Realm, AllianceTerritory, Justice, All };

struct CharacterSkillLevelDto {
    std::uint32_t skill_id = 0;
    std::uint32_t level = 0;
    friend bool operator==(const CharacterSkillLevelDto&, const CharacterSkillLevelDto&) = default;
};

struct CharacterStatsDto {
    std::int32_t activity_points = 0;
    std::int32_t adventure_score = 0;
    std::int32_t atk = 0;
    std::int32_t battle_power = 0;
    float block_rate_percent = 0.0f;
    std::int32_t con = 0;
    std::int32_t con_base = 0;
    float critical_rate_percent = 0.0f;
    std::int32_t current_hp = 0;
    std::int32_t current_mp = 0;
    std::int32_t def = 0;
    std::int32_t dex = 0;
    std::int32_t dex_base = 0;
    float evasion_rate_percent = 0.0f;
    // Ordered by tag and holding each tag once, so two records with the same entries compare equal
    // whatever order the entries were added in.
    std::map<std::string, std::int32_t> god_power_values_by_tag;
    std::int32_t grace = 0;
    std::int32_t sin_value = 0;
    float hit_rate_percent = 0.0f;
    // Ends in an underscore because int is a keyword in C++.
    std::int32_t int_ = 0;
    std::int32_t int_base = 0;
    std::int32_t kar = 0;
    std::int32_t kar_base = 0;
    std::int32_t matk = 0;
    std::int32_t max_hp = 0;
    std::int32_t max_mp = 0;
    std::int32_t mdef = 0;
    std::int32_t merit = 0;
    std::int32_t remaining_attribute_points = 0;
    std::int32_t skill_points = 0;
    std::int32_t sta = 0;
    std::int32_t sta_base = 0;
    std::int32_t str = 0;
    std::int32_t str_base = 0;
    friend bool operator==(const CharacterStatsDto&, const CharacterStatsDto&) = default;
};

struct CharacterDto {
    std::string id;  // UUID text, kept as sent
    // None means no such item, which differs from an item with default values. Nothing in this
    // type ties it to the contents of equipped_items.
    std::optional<items::EquippedItemDto> equipped_armor;
    std::optional<items::EquippedItemDto> equipped_gloves;
    std::vector<items::EquippedItemDto> equipped_items;
    std::int32_t class_index = 0;
    std::int32_t class_id = 0;
    std::uint64_t experience = 0;
    std::uint64_t experience_for_level = 0;
    // None is distinct from 0, so code that divides by it or shows progress has to check for a
    // value first.
    std::optional<std::uint64_t> experience_for_next_level;
    std::int32_t gender_index = 0;
    std::int32_t hair_color_index = 0;
    std::int32_t hair_index = 0;
    bool is_game_master = false;
    std::vector<CharacterSkillLevelDto> skill_levels;
    // Slot n holds a skill id, or nothing.
    std::vector<std::optional<std::uint32_t>> hotkey_assignments;
    bool has_seen_prologue = false;
    std::string last_zone;
    std::uint32_t level = 0;
    std::string name;
    std::int32_t rank = 0;
    std::int32_t region_index = 0;
    std::int32_t region_res_id = 0;
    bool pvp_enabled = false;
    PvpMode pvp_mode = PvpMode::Peace;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    PositionWithYaw spawn;
    CharacterStatsDto stats;
    std::int32_t style2_index = 0;
    std::int32_t style_index = 0;
    friend bool operator==(const CharacterDto&, const CharacterDto&) = default;
};

// The unnamed pointer only selects the overload by type, so a typed null pointer is enough to call
// it. Declaring the function in the type's own namespace lets argument-dependent lookup find it
// from generic code.
const engine::json::RecordDesc& json_record_desc(const PositionWithYaw*);
const engine::json::EnumDesc& json_enum_desc(const PvpMode*);
const engine::json::RecordDesc& json_record_desc(const CharacterSkillLevelDto*);
const engine::json::RecordDesc& json_record_desc(const CharacterStatsDto*);
const engine::json::RecordDesc& json_record_desc(const CharacterDto*);

}  // namespace yeln_protocol::character
