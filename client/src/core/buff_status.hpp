#pragma once
// The statuses (buffs and debuffs) active on the local player, shared by the
// hotkeys, the world entry and the status screens. Only the
// record and the question "is this skill's status active?" live here so far;
// the faceplate icon panels come with their screen.

#include <cstdint>
#include <vector>

namespace yeln_client::dfm_buff_status_ui {

struct DfmBuffStatusEntry {
    std::uint32_t skill_id = 0;
    bool permanent = false;
    double expires_at = 0.0;  // engine seconds
    std::int32_t movement_speed_modifier = 0;  // hundredths of a unit per second
    bool operator==(const DfmBuffStatusEntry&) const = default;
};

struct DfmBuffStatusState {
    std::vector<DfmBuffStatusEntry> own_buffs;
    std::vector<DfmBuffStatusEntry> own_debuffs;

    // A status of the skill that is permanent or expires after `now`, in
    // either list.
    bool has_active_skill(std::uint32_t skill_id, double now) const;
    // The wrapping sum of the movement-speed modifiers of the active statuses.
    std::int32_t active_movement_speed_modifier(double now) const;
    bool operator==(const DfmBuffStatusState&) const = default;
};

}  // namespace yeln_client::dfm_buff_status_ui
