#pragma once
// The two control statuses that forbid ordinary actions (a basic attack, a
// mount or pet command): skill 209 (transform) and skill 13112. The screens
// ask the same question as player control, so it lives here.

#include <cstdint>

#include "core/buff_status.hpp"

namespace yeln_client::transform_actions {

inline constexpr std::uint32_t TRANSFORM_STATUS = 209;
inline constexpr std::uint32_t SILENCE_STATUS = 13112;

// False while either status is permanent or expires after `now`.
bool ordinary_action_is_allowed(const dfm_buff_status_ui::DfmBuffStatusState& buffs, double now);

}  // namespace yeln_client::transform_actions
