/*
 * Computes level-scaled weapon proficiency effects for the priest hammer and for two ranger
 * skills. The public functions first turn away level 0 and unknown skill ids with an empty
 * optional, then share one formula that differs just in the kind number it carries.
 */
#include "yeln_domain/combat/weapon_proficiency.hpp"

#include <algorithm>

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::weapon_proficiency {

namespace {
WeaponProficiencyEffect proficiency(std::uint32_t level, std::uint32_t character_level, std::uint8_t kind) {
    // With l at 5 the first value is min(55 + 30, character_level), so 85 for a level 90 character
    // and 60 for a level 60 one; the second is 1 + 5 / 2 = 3, because the division drops the half.
    const std::uint32_t l = level_numbers::limit_level(level, level_numbers::Any, 10);
    return {std::min(55 + 6 * l, character_level), 1 + l / 2, kind};
}
std::optional<std::uint8_t> ranger_kind(std::int32_t skill_id) {
    if (skill_id == 1201) return 0;
    if (skill_id == 1202) return 1;
    return std::nullopt;
}
}  // namespace

std::optional<WeaponProficiencyEffect> priest_hammer_proficiency_effect(std::uint32_t level,
                                                                        std::uint32_t character_level) {
    if (level == 0) return std::nullopt;
    return proficiency(level, character_level, 2);
}
std::optional<std::uint32_t> ranger_weapon_attack_percent(std::int32_t skill_id, std::uint32_t level) {
    if (level == 0 || !ranger_kind(skill_id)) return std::nullopt;
    // Must stay equal to the second value built in proficiency, which uses the same expression.
    return 1 + level_numbers::limit_level(level, level_numbers::Any, 10) / 2;
}
std::optional<WeaponProficiencyEffect> ranger_weapon_proficiency_effect(std::int32_t skill_id, std::uint32_t level,
                                                                        std::uint32_t character_level) {
    const auto kind = ranger_kind(skill_id);
    if (level == 0 || !kind) return std::nullopt;
    return proficiency(level, character_level, *kind);
}

}  // namespace yeln_domain::combat::weapon_proficiency
