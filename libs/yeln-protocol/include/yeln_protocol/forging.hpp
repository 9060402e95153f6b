/*
 * Two flat records cover forging: one describes the opened station and its lucky bonus, the other
 * the outcome with the star level before and after.
 */
#pragma once

// Equipment forging at NPC stations.

#include <cstdint>
#include <string>

#include "engine/json/record.hpp"

namespace yeln_protocol::forging {

struct EquipmentForgeStationOpenedEvent {
    std::string npc_placement_id;
    std::string station_name;
    std::uint32_t scene_id = 0;
    std::uint32_t lucky_bonus_percent = 0;
    std::uint32_t lucky_bonus_remaining_seconds = 0;
    friend bool operator==(const EquipmentForgeStationOpenedEvent&, const EquipmentForgeStationOpenedEvent&) = default;
};

struct ForgeEquipmentResultEvent {
    // Kept apart from success so that a forging that failed (true, false) differs from one that
    // never took place (false, false).
    bool attempted = false;
    bool success = false;
    std::string message;
    std::uint32_t previous_star_level = 0;
    // Compare with previous_star_level before subtracting: both are unsigned, so going from 5 to 3
    // would give 4294967294, not -2.
    std::uint32_t resulting_star_level = 0;
    friend bool operator==(const ForgeEquipmentResultEvent&, const ForgeEquipmentResultEvent&) = default;
};

const engine::json::RecordDesc& json_record_desc(const EquipmentForgeStationOpenedEvent*);
const engine::json::RecordDesc& json_record_desc(const ForgeEquipmentResultEvent*);

}  // namespace yeln_protocol::forging
