#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace yeln_domain::combat::dash {

// Whether using the skill closes the gap to its target with a dash.
bool skill_uses_gap_closing_dash(std::int32_t skill_id, std::optional<std::string_view> kind);

}  // namespace yeln_domain::combat::dash
