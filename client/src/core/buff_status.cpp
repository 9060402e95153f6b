#include "core/buff_status.hpp"

#include <algorithm>

namespace yeln_client::dfm_buff_status_ui {

bool DfmBuffStatusState::has_active_skill(std::uint32_t skill_id, double now) const {
    const auto active = [&](const DfmBuffStatusEntry& e) {
        return e.skill_id == skill_id && (e.permanent || e.expires_at > now);
    };
    return std::ranges::any_of(own_buffs, active) || std::ranges::any_of(own_debuffs, active);
}

}  // namespace yeln_client::dfm_buff_status_ui
