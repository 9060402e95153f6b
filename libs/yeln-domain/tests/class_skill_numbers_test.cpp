/*
 * Pins the numbers that the per-class combat functions return, above all at their edges: level 0,
 * the clamps, negative inputs and the largest 32-bit values. Some tests loop over a local table of
 * cases, others assert call by call. The functions take plain values and the tests share nothing
 * but the limit constants, so each test can run alone. Expected values are often left as sums or
 * products to keep their parts visible.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "yeln_domain/combat/archbishop.hpp"
#include "yeln_domain/combat/archmage.hpp"
#include "yeln_domain/combat/assassin.hpp"
#include "yeln_domain/combat/demon.hpp"
#include "yeln_domain/combat/devil.hpp"
#include "yeln_domain/combat/elder.hpp"
#include "yeln_domain/combat/fighter.hpp"
#include "yeln_domain/combat/lich.hpp"
#include "yeln_domain/combat/mount.hpp"
#include "yeln_domain/combat/necromancer.hpp"
#include "yeln_domain/combat/possession.hpp"
#include "yeln_domain/combat/rage.hpp"
#include "yeln_domain/combat/reconstructed.hpp"
#include "yeln_domain/combat/sage.hpp"
#include "yeln_domain/combat/scholar.hpp"
#include "yeln_domain/combat/sorcerer.hpp"
#include "yeln_domain/combat/summons.hpp"
#include "yeln_domain/combat/sword_demon.hpp"
#include "yeln_domain/combat/sword_master.hpp"
#include "yeln_domain/combat/sword_vigor.hpp"
#include "yeln_domain/combat/warlock.hpp"
#include "yeln_domain/combat/warlord.hpp"
#include "yeln_domain/combat/weapon_proficiency.hpp"
#include "yeln_domain/combat/wizard.hpp"

namespace combat = yeln_domain::combat;

namespace {
constexpr std::uint32_t U32_MAX = std::numeric_limits<std::uint32_t>::max();
constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();
// The same number as I32_MAX, but unsigned like the results it is compared with. Some functions
// saturate here and others at U32_MAX, so the two limits cannot be swapped in the expectations
// below.
constexpr std::uint32_t CAP = 2147483647;
}  // namespace

// Level limits of the table-generated numbers: level 0, the clamps, far above.
TEST(ClassSkillNumbers, LevelLimitsOfTableRows) {
    struct Case {
        std::string_view name;
        // The wrapper converts each result to double, so one table can hold functions with
        // different return types. Any 32-bit integer or float survives that conversion exactly.
        std::function<double(std::uint32_t)> number;
        std::uint32_t level;
        double expected;
    };
    const Case cases[] = {
        {"light of evasion has no lower limit", combat::sage::light_of_evasion_percent, 0, 30.0},
        {"fatal blow counts level 0 as 1", combat::assassin::fatal_blow_chance_percent, 0, 6},
        {"devil door is 0 at level 0", combat::sorcerer::devil_door_energy_capacity, 0, 0},
        {"devil door at level 1", combat::sorcerer::devil_door_energy_capacity, 1, 30},
        {"devil door capped", combat::sorcerer::devil_door_energy_capacity, 1000, 80},
        {"wiseman's light at the cap", combat::sage::wisemans_light_hit_count, 6, 6},
        {"wiseman's light far above", combat::sage::wisemans_light_hit_count, 1000, 6},
        {"wiseman's light at the largest level", combat::sage::wisemans_light_hit_count, U32_MAX, 6},
        {"wiseman's light at level 3", combat::sage::wisemans_light_hit_count, 3, 5},
        {"dispel count below 4", combat::archbishop::sigil_outbreak_dispel_count, 3, 1},
        {"dispel count from 4", combat::archbishop::sigil_outbreak_dispel_count, U32_MAX, 2},
        {"dimension blade floor division", combat::archmage::reconstructed_dimension_blade_double_damage_chance_percent,
         1, 13},
        {"holy light splash rounds half away", combat::elder::reconstructed_holy_light_splash_proc_chance_percent, 4,
         17},
        {"holy light splash rounds down", combat::elder::reconstructed_holy_light_splash_proc_chance_percent, 1, 10},
        {"crystal confusion cooldown falls", combat::assassin::crystal_confusion_cooldown_seconds, U32_MAX, 30},
        {"stamina penalty reaches 0", combat::elder::stamina_attack_penalty_percent, 9, 0},
        {"battle will in single precision", combat::reconstructed::battle_will_gun_ignore_defense_chance_percent, 8,
         25},
        {"battle will at level 0", combat::reconstructed::battle_will_gun_ignore_defense_chance_percent, 0, 8},
        {"horror arrow fraction", combat::reconstructed::horror_arrow_proc_chance_percent, 2,
         static_cast<double>(8.0F + 17.0F * 1.0F / 5.0F)},
    };
    // EXPECT_DOUBLE_EQ allows 4 units in the last place of a double, far less than the rounding
    // error of a float. The horror arrow row therefore computes its 11.4 in float and widens it; a
    // plain 11.4 would fail.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.number(c.level), c.expected) << c.name;
}

TEST(ClassSkillNumbers, NegativeMovementPenalty) {
    // The four values fit -5 * (level + 1) with the level held at 4: level 1 gives -10, level 4
    // gives -25 and so does U32_MAX. Without the clamp, level + 1 would wrap to 0 for U32_MAX.
    EXPECT_EQ(combat::archmage::reconstructed_merciless_years_movement_penalty(0), -5);
    EXPECT_EQ(combat::archmage::reconstructed_merciless_years_movement_penalty(1), -10);
    EXPECT_EQ(combat::archmage::reconstructed_merciless_years_movement_penalty(4), -25);
    EXPECT_EQ(combat::archmage::reconstructed_merciless_years_movement_penalty(U32_MAX), -25);
}

TEST(ClassSkillNumbers, RageCostsBySkillId) {
    struct Case {
        // One function pointer type fits the four functions, so the table can mix them. nullopt
        // means that the function sets no cost for that id, which differs from a low level: 11213
        // at level 0 still costs 75.
        std::optional<std::uint32_t> (*cost)(std::int32_t, std::uint32_t);
        std::int32_t id;
        std::uint32_t level;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {combat::demon::demon_rage_cost, 11205, 5, std::nullopt},
        {combat::demon::demon_rage_cost, 11213, 0, 75},
        {combat::demon::demon_rage_cost, 11213, U32_MAX, 210},
        {combat::demon::demon_rage_cost, 11207, 3, 30},
        {combat::demon::demon_rage_cost, 11212, 10, 70},
        {combat::fighter::fighter_rage_cost, 11311, 0, 30},
        {combat::fighter::fighter_rage_cost, 11313, 9, 360},
        {combat::fighter::fighter_rage_cost, 11204, 1, std::nullopt},
        {combat::warlord::warlord_rage_cost, 11111, 8, 55},
        {combat::warlord::warlord_rage_cost, 11113, 1, 75},
        {combat::warlord::warlord_rage_cost, 11112, 1, std::nullopt},
        {combat::elder::divine_power_cost_for_elder_skill, 32313, 100, 500},
        {combat::elder::divine_power_cost_for_elder_skill, 32312, 0, 25},
        {combat::elder::divine_power_cost_for_elder_skill, 32311, 1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.cost(c.id, c.level), c.expected) << c.id << " at " << c.level;
}

// Products that would wrap 32 bits for large inputs saturate instead.
TEST(ClassSkillNumbers, LargestInputsSaturate) {
    EXPECT_EQ(combat::archbishop::sigil_outbreak_damage_percent(4, U32_MAX), U32_MAX);
    EXPECT_EQ(combat::archbishop::sigil_outbreak_damage_percent(0, 3), 130U);
    EXPECT_EQ(combat::demon::devil_tackle_tick_damage(6, I32_MAX, I32_MAX), CAP);
    EXPECT_EQ(combat::demon::devil_tackle_tick_damage(1, -5, 6), 262U + 35U);
    EXPECT_EQ(combat::demon::immortal_devil_attack_bonus(10, I32_MAX), CAP);
    EXPECT_EQ(combat::warlord::life_armour_hp_bonus(4, I32_MAX), CAP);
    EXPECT_EQ(combat::warlord::life_armour_hp_bonus(1, 0), 132U + 100U * 122U);
    // No saturation here: 85899345 is I32_MAX / 25 rounded down, and 124 + 24 * 85899459 =
    // 2061587140 stays below CAP, so the exact value is expected.
    EXPECT_EQ(combat::warlord::immortal_rage_attack_bonus(8, I32_MAX), 124U + 24U * (114U + 85899345U));
    EXPECT_EQ(combat::lich::demon_force_wave_mp_drain(8, I32_MAX), CAP);
    // The pair splits the second argument into the part that the first one covers and the rest. 5
    // covers all of 3, leaving 0; -1 counts as 0, so the whole of I32_MAX lands in the second
    // half.
    EXPECT_EQ(combat::lich::demon_force_wave_tick(5, 3), (std::pair<std::uint32_t, std::uint32_t>{3, 0}));
    EXPECT_EQ(combat::lich::demon_force_wave_tick(-1, I32_MAX), (std::pair<std::uint32_t, std::uint32_t>{0, CAP}));
    // I32_MAX * 40 would overflow, so the expected 40 percent is taken from the hundreds and the
    // remainder apart: 21474836 * 40 + 47 * 40 / 100 = 858993458.
    EXPECT_EQ(combat::lich::phantom_touch_heal_amount(I32_MAX, 6), static_cast<std::uint32_t>(I32_MAX / 100 * 40 +
                                                                                               (I32_MAX % 100) * 40 / 100));
    EXPECT_EQ(combat::rage::max_rage(U32_MAX, 1), CAP);
    EXPECT_EQ(combat::rage::max_rage(2, 3), 250U);
    EXPECT_EQ(combat::rage::berserk_attack_and_defense_percent(I32_MAX, U32_MAX, U32_MAX), CAP);
    EXPECT_EQ(combat::rage::berserk_attack_and_defense_percent(-7, 10, 10), 5U);
    EXPECT_EQ(combat::rage::rage_from_injury(I32_MAX, 1), CAP);
    // Fits 1000 * 1 / 3 = 333.3 rounded up, while an injury of 0 in the next check still gives 0.
    EXPECT_EQ(combat::rage::rage_from_injury(1, 3), 334U);
    EXPECT_EQ(combat::rage::rage_from_injury(0, 3), 0U);
    EXPECT_EQ(combat::rage::rage_focus_hp_cost(I32_MIN), 1U);
    // Fits one percent rounded up, 1.01 to 2. The check before shows the floor of 1, which holds
    // even for a negative input.
    EXPECT_EQ(combat::rage::rage_focus_hp_cost(101), 2U);
    EXPECT_EQ(combat::rage::rage_morale_effect(0, 0), (combat::rage::RageMoraleEffect{13, 72 + 50 * 62, 1}));
    EXPECT_EQ(combat::rage::rage_morale_effect(9, I32_MAX).attack_bonus, CAP);
    EXPECT_EQ(combat::necromancer::zombie_level(U32_MAX, 8), U32_MAX);
    EXPECT_EQ(combat::necromancer::zombie_level(0, 0), 1U);
    EXPECT_EQ(combat::necromancer::zombie_level(10, 3), 12U);
    EXPECT_EQ(combat::necromancer::zombie_base_attack_level(U32_MAX, 8), U32_MAX);
    EXPECT_EQ(combat::summons::summoned_guardian_level(U32_MAX, 10), U32_MAX);
    EXPECT_EQ(combat::summons::summoned_guardian_level(5, 0), 1U);
    EXPECT_EQ(combat::summons::summoned_guardian_attack(I32_MAX, U32_MAX, 10), CAP);
    EXPECT_EQ(combat::summons::summoned_guardian_attack(0, 0, 0), 1U);
    EXPECT_EQ(combat::summons::summoned_guardian_attack(1000, 100, 1), 440U);
    EXPECT_EQ(combat::devil::devil_summon_level(I32_MAX, I32_MAX, 8), U32_MAX);
    EXPECT_EQ(combat::devil::devil_summon_level(I32_MIN, I32_MIN, 0), 2U);
    EXPECT_EQ(combat::possession::high_priest_possession_duration_seconds(U32_MAX), U32_MAX);
    EXPECT_EQ(combat::possession::high_priest_possession_duration_seconds(0), 60U);
    EXPECT_EQ(combat::lich::dark_ghost_level(1, 0), 1U);
    EXPECT_EQ(combat::warlock::inferno_wolf_level(0, 0), 1U);
    EXPECT_EQ(combat::sorcerer::changeling_level(U32_MAX, U32_MAX), U32_MAX);
}

TEST(ClassSkillNumbers, WarlockSpellCost) {
    struct Case {
        std::int32_t cost;
        std::int32_t reduction;
        std::uint32_t expected;
    };
    // The rows fit rounding up: 101 less 10 percent is 90.9 and costs 91, and 1 less 90 percent
    // still costs 1. The reduction is held between 0 and 90, so -5 leaves 100 as it is and 95
    // brings it to 10. A cost of 0 or below gives 0.
    const Case cases[] = {
        {1, 90, 1}, {0, 50, 0}, {-4, 0, 0}, {100, -5, 100}, {100, 95, 10}, {I32_MAX, 0, static_cast<std::uint32_t>(I32_MAX)},
        {101, 10, 91},
    };
    for (const auto& c : cases)
        EXPECT_EQ(combat::warlock::reduced_warlock_spell_mp_cost(c.cost, c.reduction), c.expected)
            << c.cost << " " << c.reduction;
    EXPECT_EQ(combat::warlock::warlock_spell_mp_reduction_percent(0, 0), 0U);
    EXPECT_EQ(combat::warlock::warlock_spell_mp_reduction_percent(1, 0), 6U);
    // The two sources have their own ceilings, 20 and 40, so neither can use up the other's share.
    EXPECT_EQ(combat::warlock::warlock_spell_mp_reduction_percent(U32_MAX, U32_MAX), 20U + 40U);
}

TEST(ClassSkillNumbers, PossessionChances) {
    for (const std::int32_t level : {0, 3, 20, I32_MAX, I32_MIN}) {
        // Zero hits is asked for apart from one hit because an unsigned n - 1 would wrap to
        // U32_MAX for n = 0. Both are certain at any of these levels.
        EXPECT_EQ(combat::possession::magic_flames_at_least_n_hits_probability(level, 0), 1.0);
        EXPECT_EQ(combat::possession::magic_flames_at_least_n_hits_probability(level, 1), 1.0);
    }
    EXPECT_EQ(combat::possession::magic_flames_at_least_n_hits_probability(0, 2), 0.0);
    // Fits a first hit that is certain and two repeats at 50 percent each: 0.5 * 0.5 = 0.25. At
    // the top level the repeat chance must reach exactly 1.0, or U32_MAX hits would not come out
    // as 1.0 in the next check.
    EXPECT_DOUBLE_EQ(combat::possession::magic_flames_at_least_n_hits_probability(10, 3), 0.25);
    EXPECT_EQ(combat::possession::magic_flames_at_least_n_hits_probability(I32_MAX, U32_MAX), 1.0);
    EXPECT_EQ(combat::possession::magic_flames_repeat_chance_percent(I32_MIN), 0U);
    EXPECT_EQ(combat::possession::pious_possession_success_percent(I32_MAX), 100U);
    EXPECT_EQ(combat::possession::pious_possession_success_percent(-3), 35U);
    EXPECT_EQ(combat::possession::possession_duration_seconds(33209, 5), 120U);
    EXPECT_EQ(combat::possession::possession_duration_seconds(33307, 2), 72U);
    EXPECT_TRUE(combat::possession::is_high_priest_possession_skill(33313));
    EXPECT_FALSE(combat::possession::is_high_priest_possession_skill(33308));
    EXPECT_EQ(combat::possession::guardian_angel_effect(0), std::nullopt);
    EXPECT_EQ(combat::possession::guardian_angel_effect(100), (std::array<std::uint32_t, 4>{50, 15, 15, 60}));
    EXPECT_EQ(combat::reconstructed::transform_success_chance_percent(5, 5), 100.0F);
    // A gap of 2 costs a factor of 0.9 twice, about 81 percent. The next check sets the floor of 5
    // percent, with a gap that does not fit in 32 signed bits.
    EXPECT_FLOAT_EQ(combat::reconstructed::transform_success_chance_percent(4, 6), 100.0F * 0.9F * 0.9F);
    EXPECT_EQ(combat::reconstructed::transform_success_chance_percent(I32_MIN, I32_MAX), 5.0F);
}

TEST(ClassSkillNumbers, MaximumVigor) {
    using Levels = std::unordered_map<std::uint32_t, std::int32_t>;
    struct Case {
        Levels levels;
        std::uint32_t expected;
    };
    // A level of 0 counts as not learned. Raising 21103 from 0 to 1 and 21203 from 2 to 5 lowers
    // the result from 40 to 30, so a learned 21103 is used in place of 21203 and not added to it.
    // Negative levels must give 0 and not wrap.
    const Case cases[] = {
        {{}, 0},
        {{{21103, 0}, {21203, 2}}, 40},
        {{{21103, 1}, {21203, 5}}, 30},
        {{{21106, 3}, {21107, 2}, {21307, 4}}, 50 + 20},
        {{{21207, -9}}, 0},
        {{{21103, I32_MAX}, {21106, I32_MAX}, {21107, I32_MAX}}, U32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(combat::sword_vigor::maximum_vigor(c.levels), c.expected);
    // The neighbours 21309 and 21310 fall into different groups, so a simple range of ids cannot
    // stand in for these tests.
    EXPECT_TRUE(combat::sword_vigor::is_vigor_attack(21310));
    EXPECT_FALSE(combat::sword_vigor::is_vigor_attack(21309));
    EXPECT_TRUE(combat::sword_vigor::is_vigor_stance(21309));
    EXPECT_TRUE(combat::sword_vigor::is_condense_vigor_skill(21303));
}

TEST(ClassSkillNumbers, MountHealthTransfers) {
    using combat::mount::BloodChargeTransfer;
    // The first argument is the health that pays, and 1 of it must remain; the next two are the
    // receiver's current and maximum health, the last the percent that arrives. Nothing to pay
    // with, a full receiver or a gain of 0 gives nullopt.
    EXPECT_EQ(combat::mount::blood_charge_transfer(1, 10, 100, 50), std::nullopt);
    EXPECT_EQ(combat::mount::blood_charge_transfer(500, 100, 100, 50), std::nullopt);
    EXPECT_EQ(combat::mount::blood_charge_transfer(500, 10, 100, 0), std::nullopt);
    EXPECT_EQ(combat::mount::blood_charge_transfer(2, 10, 100, 50), std::nullopt);  // ⌊1·50/100⌋ = 0
    EXPECT_EQ(combat::mount::blood_charge_transfer(101, 10, 100, 30), (BloodChargeTransfer{100, 30}));
    // The receiver has room for 100 - 95 = 5, and the price is worked back from that: 5 * 100 / 30
    // = 16.7, rounded up to 17. In the next check 2147483646 / 100 gives a gain of 21474836, so
    // 2147483600 is paid and the 46 that would buy nothing is kept.
    EXPECT_EQ(combat::mount::blood_charge_transfer(1001, 95, 100, 30), (BloodChargeTransfer{17, 5}));
    EXPECT_EQ(combat::mount::blood_charge_transfer(I32_MAX, 0, U32_MAX, 1), (BloodChargeTransfer{2147483600, 21474836}));
    EXPECT_EQ(combat::mount::mount_charge_hp_cost(0, 10), 0U);
    EXPECT_EQ(combat::mount::mount_charge_hp_cost(50, 1), 1U);
    // One percent of U32_MAX is 42949672.95, taken up to the next whole number.
    EXPECT_EQ(combat::mount::mount_charge_hp_cost(U32_MAX, U32_MAX), 42949673U);
    EXPECT_EQ(combat::scholar::scholar_resurrection_restored_vitals(-5, 1000, 0),
              (std::pair<std::uint32_t, std::uint32_t>{1, 250}));
    // A rate of 500 percent cannot restore more than the maximum of 1000, and a negative maximum
    // in the next check still restores 1.
    EXPECT_EQ(combat::sword_master::resurrection_slash_restored_vitals(1000, 0, 500), 1000U);
    EXPECT_EQ(combat::sword_master::resurrection_slash_restored_vitals(-1, 0, 50), 1U);
}

TEST(ClassSkillNumbers, WeaponProficiencies) {
    using combat::weapon_proficiency::WeaponProficiencyEffect;
    EXPECT_EQ(combat::weapon_proficiency::priest_hammer_proficiency_effect(0, 100), std::nullopt);
    EXPECT_EQ(combat::weapon_proficiency::priest_hammer_proficiency_effect(20, 200),
              (WeaponProficiencyEffect{115, 6, 2}));
    EXPECT_EQ(combat::weapon_proficiency::ranger_weapon_proficiency_effect(1202, 3, 60),
              (WeaponProficiencyEffect{60, 2, 1}));
    EXPECT_EQ(combat::weapon_proficiency::ranger_weapon_proficiency_effect(1203, 3, 60), std::nullopt);
    EXPECT_EQ(combat::weapon_proficiency::ranger_weapon_attack_percent(1201, 10), 6U);
    EXPECT_EQ(combat::weapon_proficiency::ranger_weapon_attack_percent(1201, 0), std::nullopt);
    // Level 0 gives a plain 0 here, where the ranger function above gives nullopt, so callers must
    // treat the two differently.
    EXPECT_EQ(combat::wizard::wizard_wand_magic_attack_percent(0), 0U);
    EXPECT_EQ(combat::wizard::wizard_wand_maximum_level(1, U32_MAX), 61U);
    EXPECT_EQ(combat::wizard::wizard_wand_maximum_level(0, 100), std::nullopt);
    EXPECT_EQ(combat::wizard::elemental_energy_damage_bonus_percent(I32_MAX, 3), 25U);
    EXPECT_EQ(combat::wizard::elemental_energy_damage_bonus_percent(1, 3), 8U);
    // I32_MAX * 24 does not fit in 32 bits, so the expected 515396075 is worked out in 64.
    EXPECT_EQ(combat::wizard::soul_reave_mp_drain(I32_MAX, U32_MAX), static_cast<std::uint32_t>(std::int64_t{I32_MAX} * 24 / 100));
    EXPECT_EQ(combat::sword_demon::magic_clang_failure_chance_against_class_percent(6, 123), 54.0F);
    EXPECT_EQ(combat::sword_demon::magic_clang_failure_chance_against_class_percent(6, 122), 27.0F);
    EXPECT_EQ(combat::assassin::hide_success_chance_percent(0, U32_MAX), 37U + 30U);
}
