#pragma once
// Ready times of skills on the caller's own time base.

#include <cstdint>
#include <unordered_map>

namespace yeln_domain::combat::cooldowns {

class CooldownRegistry {
public:
    CooldownRegistry() = default;
    void set_cooldown(std::uint32_t skill_id, double ready_time);
    // A skill without an entry is ready from time 0; a NaN time is never ready.
    bool is_cooldown_ready(std::uint32_t skill_id, double now) const;

private:
    std::unordered_map<std::uint32_t, double> ready_at_;
};

}  // namespace yeln_domain::combat::cooldowns
