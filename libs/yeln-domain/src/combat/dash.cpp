/*
 * Decides whether a skill closes the gap to its target with a dash, by a fixed id list or by its
 * kind.
 */
#include "yeln_domain/combat/dash.hpp"

#include <algorithm>
#include <array>

#include "engine/core/text.hpp"

namespace yeln_domain::combat::dash {

bool skill_uses_gap_closing_dash(std::int32_t skill_id, std::optional<std::string_view> kind) {
    constexpr std::array<std::int32_t, 5> DASH_SKILLS{107, 1108, 11102, 11212, 11312};
    if (std::ranges::find(DASH_SKILLS, skill_id) != DASH_SKILLS.end()) return true;
    // A listed id needs no kind. For other ids the letter case is ignored, so "Charge" counts too,
    // while a missing kind means no dash.
    return kind && engine::text::ascii_iequals(*kind, "charge");
}

}  // namespace yeln_domain::combat::dash
