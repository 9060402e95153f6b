#pragma once
// Skill numbers of the rage skills.

#include <cstdint>
#include <optional>

namespace yeln_domain::combat::rage {

struct RageMoraleEffect {
    std::uint32_t duration_seconds = 0;  // 12 + L
    std::uint32_t attack_bonus = 0;      // 72 + 50·L·(62 + ⌊A/25⌋), at most 2147483647
    std::uint32_t level = 0;             // L
    bool operator==(const RageMoraleEffect&) const = default;
};

// min(5 + ⌊(B + C)·A/100⌋, 2147483647), B + C saturating.
std::uint32_t berserk_attack_and_defense_percent(std::int32_t value, std::uint32_t first, std::uint32_t second);
// min(50·(A + B), 2147483647).
std::uint32_t max_rage(std::uint32_t first, std::uint32_t second);
// ⌈max(H, 1)/100⌉.
std::uint32_t rage_focus_hp_cost(std::int32_t health);
// 0 when D < 1 or H < 1; else min(⌈1000·D/H⌉, 2147483647).
std::uint32_t rage_from_injury(std::int32_t damage, std::int32_t maximum_health);
// (1 ≤ L ≤ 8)
RageMoraleEffect rage_morale_effect(std::uint32_t level, std::int32_t attack);

}  // namespace yeln_domain::combat::rage
