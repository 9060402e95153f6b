#include "core/buff_status.hpp"

#include <algorithm>

namespace yeln_client::dfm_buff_status_ui {

bool DfmBuffStatusState::has_active_skill(std::uint32_t skill_id, double now) const {
    const auto active = [&](const DfmBuffStatusEntry& e) {
        return e.skill_id == skill_id && (e.permanent || e.expires_at > now);
    };
    return std::ranges::any_of(own_buffs, active) || std::ranges::any_of(own_debuffs, active);
}

std::int32_t DfmBuffStatusState::active_movement_speed_modifier(double now) const {
    std::uint32_t sum = 0;  // unsigned: the sum wraps without overflow
    for (const auto* list : {&own_buffs, &own_debuffs})
        for (const DfmBuffStatusEntry& e : *list)
            if (e.permanent || e.expires_at > now) sum += static_cast<std::uint32_t>(e.movement_speed_modifier);
    return static_cast<std::int32_t>(sum);
}

}  // namespace yeln_client::dfm_buff_status_ui
