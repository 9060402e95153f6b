/*
 * Refuses an ordinary action as soon as either control status is active at `now`.
 */
#include "core/transform_gate.hpp"

namespace yeln_client::transform_actions {

bool ordinary_action_is_allowed(const dfm_buff_status_ui::DfmBuffStatusState& buffs, double now) {
    return !buffs.has_active_skill(TRANSFORM_STATUS, now) && !buffs.has_active_skill(SILENCE_STATUS, now);
}

}  // namespace yeln_client::transform_actions
