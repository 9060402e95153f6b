/*
 * Holds the full state of one monster: vitals, looks, place and summoner. The combat events carry
 * a mob_id and newer vitals, which belong to the record with the same id.
 */
#pragma once

// One monster in the world.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/json/record.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_protocol::mob {

struct WorldMobDto {
    // Takes part in equality, so two states that differ in nothing else still compare unequal.
    std::uint32_t action_serial = 0;
    std::string aggro;  // free text
    std::int32_t current_hp = 0;
    std::int32_t current_mp = 0;
    std::string display_name;
    std::string id;
    std::uint32_t level = 0;
    std::int32_t max_hp = 0;
    std::int32_t max_mp = 0;
    std::string mob_body_stem;
    std::optional<std::string> mob_body_texture;
    yeln_types::WorldPosition position;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    std::string state;  // free text, kept as sent; consumers compare it case-blind
    // Held independently of summon_mode: either can be present without the other, so check each
    // before use.
    std::optional<std::string> summon_owner_character_id;
    std::optional<std::string> summon_mode;
    float yaw_degrees = 0.0f;
    friend bool operator==(const WorldMobDto&, const WorldMobDto&) = default;
};

const engine::json::RecordDesc& json_record_desc(const WorldMobDto*);

}  // namespace yeln_protocol::mob
