#pragma once
// The local player's skill cooldowns and repeating skill. The skill cast and
// the charged skills write it; the hotkey bars read the cooldowns for their
// overlays and keep the right-button skill here so it outlives the form.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "yeln_types/character_id.hpp"

namespace yeln_client::net::combat_sync {

struct LocalSkillCombatState {
    std::optional<std::uint32_t> active_skill;  // repeats on the selected target
    // Per character: frame-clock seconds at which each skill is ready again.
    std::map<yeln_types::CharacterId, std::map<std::uint32_t, double>> ready_at_by_character;
    double next_repeat_at = 0.0;                      // when `active_skill` may be cast again
    std::optional<yeln_types::CharacterId> character_id;  // whose cooldowns apply
    std::optional<std::uint32_t> right_button_skill;  // bound by a right click on a hotkey slot
    std::uint64_t right_button_skill_stamp = 0;       // reset whenever the binding changes

    double cooldown_remaining_seconds(std::uint32_t skill, double now) const {
        if (!character_id) return 0.0;
        const auto character = ready_at_by_character.find(*character_id);
        if (character == ready_at_by_character.end()) return 0.0;
        const auto entry = character->second.find(skill);
        if (entry == character->second.end()) return 0.0;
        return std::max(entry->second - now, 0.0);
    }

    std::pair<bool, double> skill_is_ready(std::uint32_t skill, double now) const {
        const double remaining = cooldown_remaining_seconds(skill, now);
        return {remaining <= std::numeric_limits<double>::epsilon(), remaining};
    }

    void start_skill_cooldown(std::uint32_t skill, double now, double seconds) {
        if (!(seconds > 0.0) || !character_id) return;
        ready_at_by_character[*character_id][skill] = now + std::max(seconds, 0.25);
    }

    bool operator==(const LocalSkillCombatState&) const = default;
};

}  // namespace yeln_client::net::combat_sync
