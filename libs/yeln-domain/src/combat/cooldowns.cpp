/*
 * Stores for each skill the time from which it is ready; a later set_cooldown replaces the earlier
 * time.
 */
#include "yeln_domain/combat/cooldowns.hpp"

namespace yeln_domain::combat::cooldowns {

void CooldownRegistry::set_cooldown(std::uint32_t skill_id, double ready_time) { ready_at_[skill_id] = ready_time; }

bool CooldownRegistry::is_cooldown_ready(std::uint32_t skill_id, double now) const {
    auto it = ready_at_.find(skill_id);
    // A skill without an entry counts as ready since 0.0. The comparison is inclusive, so a skill
    // is ready at exactly its stored time.
    return now >= (it == ready_at_.end() ? 0.0 : it->second);
}

}  // namespace yeln_domain::combat::cooldowns
