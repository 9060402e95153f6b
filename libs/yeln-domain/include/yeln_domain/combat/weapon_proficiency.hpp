#pragma once
// Skill numbers of the weapon proficiency skills.

#include <cstdint>
#include <optional>

namespace yeln_domain::combat::weapon_proficiency {

struct WeaponProficiencyEffect {
    std::uint32_t maximum_weapon_level = 0;
    std::uint32_t attack_bonus_percent = 0;
    std::uint8_t weapon_kind = 0;  // 0 skill 1201, 1 skill 1202, 2 the priest hammer
    bool operator==(const WeaponProficiencyEffect&) const = default;
};

// None at level 0; else (min(55 + 6·L, C), 1 + ⌊L/2⌋, priest hammer) (L ≤ 10).
std::optional<WeaponProficiencyEffect> priest_hammer_proficiency_effect(std::uint32_t level,
                                                                        std::uint32_t character_level);
// 1 + ⌊L/2⌋ (L ≤ 10) for 1201 and 1202 at a level above 0; else none.
std::optional<std::uint32_t> ranger_weapon_attack_percent(std::int32_t skill_id, std::uint32_t level);
std::optional<WeaponProficiencyEffect> ranger_weapon_proficiency_effect(std::int32_t skill_id, std::uint32_t level,
                                                                        std::uint32_t character_level);

}  // namespace yeln_domain::combat::weapon_proficiency
