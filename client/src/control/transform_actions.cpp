/*
 * Checks skills against two control statuses and clears the pending ones that are forbidden.
 */
#include "control/transform_actions.hpp"

namespace yeln_client::transform_actions {

bool control_status_blocks_skill(const dfm_buff_status_ui::DfmBuffStatusState& buffs, double now, std::uint32_t skill) {
    if (skill == ALWAYS_ALLOWED_SKILL) return false;
    return buffs.has_active_skill(TRANSFORM_STATUS, now) ||
           (buffs.has_active_skill(SILENCE_STATUS, now) && skill != ALLOWED_UNDER_SILENCE);
}

bool discard_blocked_pending_skills(const dfm_buff_status_ui::DfmBuffStatusState& buffs, double now,
                                    std::optional<std::uint32_t>& request,
                                    std::optional<std::uint32_t>& active_skill) {
    const bool transformed = buffs.has_active_skill(TRANSFORM_STATUS, now);
    const bool silenced = buffs.has_active_skill(SILENCE_STATUS, now);
    // Each slot is judged alone: under silence only, a request for 12111 stays while an active
    // 23113 is cleared.
    for (auto* skill : {&request, &active_skill})
        if (*skill && control_status_blocks_skill(buffs, now, **skill)) skill->reset();
    // Reports the statuses, not the clearing, so it is true even when both slots were empty or
    // kept.
    return transformed || silenced;
}

}  // namespace yeln_client::transform_actions
