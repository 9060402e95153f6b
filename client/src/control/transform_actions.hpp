#pragma once
// What the control statuses leave the player: skill 209 (transform) allows
// only skill 32311; skill 13112 allows skills 12111 and 32311; both forbid
// ordinary actions (a basic attack, a mount or pet command).

#include <cstdint>
#include <optional>

#include "core/buff_status.hpp"
#include "core/transform_gate.hpp"

namespace yeln_client::transform_actions {

inline constexpr std::uint32_t ALWAYS_ALLOWED_SKILL = 32311;
inline constexpr std::uint32_t ALLOWED_UNDER_SILENCE = 12111;

// Whether a control status forbids the skill now.
bool control_status_blocks_skill(const dfm_buff_status_ui::DfmBuffStatusState& buffs, double now, std::uint32_t skill);

// Drops the request and the active skill where a control status forbids
// them; true while any control status is active.
bool discard_blocked_pending_skills(const dfm_buff_status_ui::DfmBuffStatusState& buffs, double now,
                                    std::optional<std::uint32_t>& request,
                                    std::optional<std::uint32_t>& active_skill);

}  // namespace yeln_client::transform_actions
