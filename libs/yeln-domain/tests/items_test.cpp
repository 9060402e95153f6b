/*
 * Checks which item-use definitions are accepted, how accepted ones become plans, how forging
 * numbers come out, and how definitions read from JSON. Small builders assemble effects, and
 * tables pair a definition with the error code it should give. `first_error` folds the outcome of
 * `validate()` into an optional code, so one comparison covers success and failure. The planning
 * test follows the same definitions one step further, where `plan()` gives either a plan variant
 * or an error that can carry the validation error inside it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/json/record.hpp"
#include "yeln_domain/equipment_forging.hpp"
#include "yeln_domain/items.hpp"

using namespace yeln_domain::items;
using Code = ItemUseDefinitionError::Code;

namespace {

ItemEffect restore(ItemAmount amount) { return {ItemEffect::RestoreVital{ItemVital::Health, amount}}; }
ItemEffect luck(std::uint32_t percent, std::uint32_t duration) { return {ItemEffect::TimedForgingLuck{percent, duration}}; }
// Duration 30, cooldown 60, radius 100 and status 7 pass their own checks, so the outcome of a
// case built here turns on value, modifier and target.
ItemEffect tactic(std::int32_t value, ItemTacticModifier modifier, ItemTacticTarget target) {
    return {ItemEffect::AreaTactic{value, 30, 60, 100, 7, modifier, target}};
}
// The default of one free slot stays under the limit of 40, which is checked before the grants; a
// default above it would hide the grant errors that the cases look for.
ItemEffect grants(std::vector<ItemGrant> list, std::uint32_t slots = 1) {
    return {ItemEffect::GrantItems{std::move(list), slots}};
}
// An empty optional stands for a valid definition, which lets a table row state `std::nullopt`
// where no rule may fire.
std::optional<Code> first_error(ItemUseDefinition definition) {
    const auto result = definition.validate();
    if (result) return std::nullopt;
    return result.error().code();
}

}  // namespace

// Several rows break more than one rule, because the order of the checks is under test too. The
// attribute row with 1001 percent also lacks a flat bonus and a duration, yet reports the
// percentage. Fire resistance with flat 5 and duration 0 reports the elemental bonus. Reordering
// the checks in `validate()` would change which error comes back.
TEST(ItemUseDefinition, ValidationRulesInOrder) {
    using M = ItemCombatModifier;
    struct Case {
        std::string_view name;
        ItemUseDefinition definition;
        std::optional<Code> expected;
    };
    // The plain `AreaTactic` rows repair one field at a time: duration 0 fails first, then
    // cooldown 0, then radius 501, and radius 500 gets as far as status 0. Health accepts -1500
    // against enemies where Defense does not. The lowest 32-bit value is refused as well, and
    // plain negation could not give its magnitude without overflow. A target cast from 9 is judged
    // like an enemy, so +5 is a mismatch. Template length counts after trimming: 120 letters
    // inside two spaces pass, 121 fail.
    const Case cases[] = {
        {"nothing consumed, checked before the effects", {0, {}}, Code::ConsumeQuantityZero},
        {"no effects", {1, {}}, Code::NoEffects},
        {"fixed zero", {1, {restore({ItemAmount::Fixed{0}})}}, Code::FixedRestorationZero},
        {"random minimum zero", {1, {restore({ItemAmount::RandomInclusive{0, 5}})}}, Code::RandomMinimumZero},
        {"random maximum below", {1, {restore({ItemAmount::RandomInclusive{6, 5}})}}, Code::RandomMaximumBelowMinimum},
        {"scaled minimum zero", {1, {restore({ItemAmount::RandomInclusiveMaximum{0, 10}})}}, Code::RandomMinimumZero},
        {"scale too large", {1, {restore({ItemAmount::RandomInclusiveMaximum{1, 1001}})}}, Code::ScalePercentTooLarge},
        {"scale at the limit", {1, {restore({ItemAmount::RandomInclusiveMaximum{1, 1000}})}}, std::nullopt},
        {"percent 0", {1, {restore({ItemAmount::PercentOfMaximum{0}})}}, Code::PercentOutOfRange},
        {"percent 101", {1, {restore({ItemAmount::PercentOfMaximum{101}})}}, Code::PercentOutOfRange},
        {"the first broken effect wins",
         {1, {restore({ItemAmount::Fixed{5}}), restore({ItemAmount::Fixed{0}}), luck(0, 0)}},
         Code::FixedRestorationZero},
        {"attribute percent checked before the missing bonus",
         {1, {{ItemEffect::TimedAttribute{1001, 0, 0, CharacterAttribute::Strength}}}},
         Code::TimedPercentTooLarge},
        {"attribute without bonus", {1, {{ItemEffect::TimedAttribute{0, 0, 10, CharacterAttribute::Wisdom}}}},
         Code::TimedBonusMissing},
        {"attribute without duration", {1, {{ItemEffect::TimedAttribute{0, -3, 0, CharacterAttribute::Wisdom}}}},
         Code::DurationZero},
        {"elemental flat bonus", {1, {{ItemEffect::TimedCombatModifier{0, 5, 0, M::FireResistance}}}},
         Code::ElementalFlatBonus},
        {"non-elemental flat bonus", {1, {{ItemEffect::TimedCombatModifier{0, 5, 10, M::Evasion}}}}, std::nullopt},
        {"elemental percent", {1, {{ItemEffect::TimedCombatModifier{20, 0, 10, M::WaterResistance}}}}, std::nullopt},
        {"conversion without duration", {1, {{ItemEffect::TimedDamageConversion{0, ItemDamageConversion::DamageToMana}}}},
         Code::DurationZero},
        {"luck percent", {1, {luck(0, 10)}}, Code::PercentOutOfRange},
        {"luck duration", {1, {luck(100, 0)}}, Code::DurationZero},
        {"tactic zero", {1, {tactic(0, ItemTacticModifier::Attack, ItemTacticTarget::Friendly)}}, Code::TacticValueZero},
        {"wide tactic against enemies",
         {1, {tactic(-1500, ItemTacticModifier::Health, ItemTacticTarget::Enemy)}},
         std::nullopt},
        {"narrow tactic out of range",
         {1, {tactic(-1500, ItemTacticModifier::Defense, ItemTacticTarget::Enemy)}},
         Code::TacticValueOutOfRange},
        {"wide tactic at the extreme", {1, {tactic(-2147483647 - 1, ItemTacticModifier::Health, ItemTacticTarget::Enemy)}},
         Code::TacticValueOutOfRange},
        {"friendly harm", {1, {tactic(-5, ItemTacticModifier::Attack, ItemTacticTarget::Friendly)}},
         Code::TacticSideMismatch},
        {"enemy help", {1, {tactic(5, ItemTacticModifier::Attack, static_cast<ItemTacticTarget>(9))}},
         Code::TacticSideMismatch},
        {"tactic duration", {1, {{ItemEffect::AreaTactic{5, 0, 0, 0, 0, {}, {}}}}}, Code::DurationZero},
        {"tactic cooldown", {1, {{ItemEffect::AreaTactic{5, 1, 0, 0, 0, {}, {}}}}}, Code::TacticCooldownZero},
        {"tactic radius", {1, {{ItemEffect::AreaTactic{5, 1, 1, 501, 0, {}, {}}}}}, Code::TacticRadiusOutOfRange},
        {"tactic status", {1, {{ItemEffect::AreaTactic{5, 1, 1, 500, 0, {}, {}}}}}, Code::TacticStatusZero},
        {"no grants", {1, {grants({})}}, Code::GrantEmpty},
        {"too many slots before the grants", {1, {grants({{"", 0}}, 41)}}, Code::TooManyFreeSlots},
        {"blank template", {1, {grants({{"  ", 1}})}}, Code::GrantTemplateInvalid},
        {"inner space", {1, {grants({{"a b", 1}})}}, Code::GrantTemplateInvalid},
        {"inner ideographic space", {1, {grants({{"a\u3000b", 1}})}}, Code::GrantTemplateInvalid},
        {"121 characters", {1, {grants({{std::string(121, 'x'), 1}})}}, Code::GrantTemplateInvalid},
        {"120 characters inside spaces", {1, {grants({{" " + std::string(120, 'x') + " ", 1}})}}, std::nullopt},
        {"quantity zero", {1, {grants({{"potion", 0}})}}, Code::GrantQuantityZero},
        {"duplicate after trimming", {1, {grants({{"potion", 1}, {" potion ", 2}})}}, Code::GrantDuplicate},
        {"case counts", {1, {grants({{"potion", 1}, {"Potion", 2}})}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(first_error(c.definition), c.expected) << c.name;
}

TEST(ItemUseDefinition, MessagesAreTheSystemTexts) {
    EXPECT_EQ(ItemUseDefinitionError(Code::ConsumeQuantityZero).message(), "consume quantity must be greater than zero");
    EXPECT_EQ(ItemUseDefinitionError(Code::TooManyFreeSlots).message(), "required free backpack slots cannot exceed 40");
    EXPECT_EQ(ItemUseDefinitionError(Code::TacticSideMismatch).message(),
              "friendly tactics must be beneficial and enemy tactics must be harmful");
    EXPECT_EQ(ItemUsePlanError::mixed_effect_families().message(),
              "mixed item-effect families are not supported atomically");
}

TEST(ItemUseDefinition, Planning) {
    // A fixed and a percentage restore belong to one family, so they share a single `Restore`
    // plan; adding forging luck to a restore, as below, is refused although both effects are valid
    // alone.
    const ItemUseDefinition two_restores{1, {restore({ItemAmount::Fixed{5}}), restore({ItemAmount::PercentOfMaximum{10}})}};
    const auto restore_plan = two_restores.plan();
    ASSERT_TRUE(restore_plan);
    EXPECT_TRUE(std::holds_alternative<ItemUsePlan::Restore>(restore_plan->value));

    const ItemUseDefinition mixed{1, {restore({ItemAmount::Fixed{5}}), luck(10, 60)}};
    EXPECT_EQ(mixed.plan().error(), ItemUsePlanError::mixed_effect_families());
    EXPECT_EQ(mixed.plan().error().kind(), ItemUsePlanError::Kind::MixedEffectFamilies);

    const ItemUseDefinition grant{2, {grants({{"box", 3}}, 4)}};
    const auto grant_plan = grant.plan();
    ASSERT_TRUE(grant_plan);
    // `get_if` points into `grant_plan`, so the plan has to stay a named local while `g` is used;
    // a pointer into a temporary would dangle.
    const auto* g = std::get_if<ItemUsePlan::GrantItems>(&grant_plan->value);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->required_free_slots, 4U);
    ASSERT_EQ(g->grants.size(), 1U);
    EXPECT_EQ(g->grants[0].template_id, "box");

    const ItemUseDefinition timed{1, {luck(25, 60)}};
    const auto timed_plan = timed.plan();
    ASSERT_TRUE(timed_plan);
    const auto* t = std::get_if<ItemUsePlan::TimedEffect>(&timed_plan->value);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::get<ItemEffect::TimedForgingLuck>(t->effect).percent, 25U);

    const ItemUseDefinition area{1, {tactic(-3, ItemTacticModifier::Attack, ItemTacticTarget::Enemy)}};
    ASSERT_TRUE(area.plan());
    EXPECT_EQ(std::get<ItemUsePlan::AreaTactic>(area.plan()->value).effect.value, -3);

    // `plan()` applies the definition rules itself, and its error wraps the definition error and
    // passes the text on. The text speaks of restoration although the effect is forging luck,
    // because both report `PercentOutOfRange`.
    const ItemUseDefinition broken{1, {luck(0, 60)}};
    const auto broken_plan = broken.plan();
    ASSERT_FALSE(broken_plan);
    EXPECT_EQ(broken_plan.error().definition_error(), ItemUseDefinitionError(Code::PercentOutOfRange));
    EXPECT_EQ(broken_plan.error().message(), "percentage restoration must be between 1 and 100");
}

TEST(EquipmentForging, Numbers) {
    namespace f = yeln_domain::equipment_forging;
    EXPECT_EQ(f::forged_flat_stat(100, 12, 0), 162);
    EXPECT_EQ(f::forged_flat_stat(100, 20, 1), 168);
    EXPECT_EQ(f::forged_flat_stat(-3, 1, 0), -3);
    EXPECT_EQ(f::forged_flat_stat(1, 4, 7), 1);
    EXPECT_EQ(f::forged_flat_stat(-50, 0, 0), -50);
    // Results stay at the ends of the 32-bit range instead of wrapping. The lowest value is
    // written as `-2147483647 - 1` because the literal 2147483648 does not fit a 32-bit `int`.
    EXPECT_EQ(f::forged_flat_stat(2147483647, 12, 1), 2147483647);
    EXPECT_EQ(f::forged_flat_stat(-2147483647 - 1, 12, 2), -2147483647 - 1);

    struct Success {
        std::uint32_t target, grade, bonus;
        std::optional<std::uint32_t> expected;
    };
    // Targets 0 and 13 and grades 0 and 5 give no chance at all, which is distinct from zero
    // percent. Bonuses stop at 100: with 4294967295, a wrapping 32-bit sum would land one below
    // the base chance instead.
    const Success chances[] = {
        {12, 1, 0, 11}, {12, 4, 0, 35}, {1, 4, 50, 100}, {2, 1, 0, 76}, {13, 4, 0, std::nullopt},
        {5, 0, 0, std::nullopt}, {0, 1, 0, std::nullopt}, {12, 5, 0, std::nullopt}, {11, 2, 4294967295U, 100},
    };
    for (const auto& c : chances)
        EXPECT_EQ(f::mithril_success_percent(c.target, c.grade, c.bonus), c.expected) << c.target << "/" << c.grade;

    EXPECT_EQ(f::mithril_forge_cost_soul_crowns(0, 1), 13U);
    EXPECT_EQ(f::mithril_forge_cost_soul_crowns(1, 1), 13U);
    EXPECT_EQ(f::mithril_forge_cost_soul_crowns(100, 12), 7197U);
    EXPECT_EQ(f::mithril_forge_cost_soul_crowns(100, 0), std::nullopt);
    // Spells out the formula for target 12: multiply by 2519, add 17, divide by 35, which rounds
    // to the nearest whole number. For 100 that is 251917 / 35 = 7197, as expected above. `ULL` is
    // needed because the product, and even the quotient, exceed 32 bits.
    EXPECT_EQ(f::mithril_forge_cost_soul_crowns(4294967295U, 12), (4294967295ULL * 2519 + 17) / 35);
}

// Structs can be written as an object or as an array in field order, and one text here mixes both.
// Object keys need not follow the field order, and the unknown `note` is skipped, not refused.
TEST(ItemUseDefinition, ReadFromDocuments) {
    const auto definition = engine::json::from_text<ItemUseDefinition>(
        R"({"effects":[{"RestoreVital":{"vital":"Mana","amount":{"RandomInclusive":{"minimum":5,"maximum":9}}}},)"
        R"({"RestoreVital":["Health",{"PercentOfMaximum":[10]}]}],"consume_quantity":2,"note":"skipped"})");
    ASSERT_TRUE(definition) << definition.error().message();
    EXPECT_EQ(definition->consume_quantity, 2U);
    ASSERT_EQ(definition->effects.size(), 2U);
    const auto& first = std::get<ItemEffect::RestoreVital>(definition->effects[0].value);
    EXPECT_EQ(first.vital, ItemVital::Mana);
    EXPECT_EQ(std::get<ItemAmount::RandomInclusive>(first.amount.value).maximum, 9U);
    EXPECT_TRUE(definition->plan());

    // What is written reads back the same.
    const auto again = engine::json::from_text<ItemUseDefinition>(engine::json::to_text(*definition));
    ASSERT_TRUE(again);
    // Compares two written texts, not the input, since the input mixes both forms and has an extra
    // key.
    EXPECT_EQ(engine::json::to_text(*again), engine::json::to_text(*definition));

    struct Case {
        std::string_view text;
        std::string_view message_start;
    };
    // These texts fail while being read, before `validate()` could run. `TimedForgingLuck` as
    // `[1]` lacks its second element, so it reports length 1 where 2 are needed. A repeated
    // `consume_quantity` is refused even though both values agree, and an effect with two keys is
    // refused because its single key names the variant.
    const Case cases[] = {
        {R"({"consume_quantity":1,"effects":[{"Heal":{}}]})",
         "unknown variant `Heal`, expected one of `RestoreVital`, `TimedAttribute`"},
        {R"({"consume_quantity":1,"effects":[5]})", "invalid type: integer `5`, expected enum ItemEffect"},
        {R"({"consume_quantity":1,"effects":[{"TimedForgingLuck":{"percent":1},"GrantItems":{}}]})",
         "invalid value: map, expected map with a single key"},
        {R"({"consume_quantity":1,"effects":[{"TimedForgingLuck":{"percent":1}}]})", "missing field `duration_seconds`"},
        {R"({"consume_quantity":1,"effects":[{"TimedForgingLuck":[1]}]})",
         "invalid length 1, expected struct variant ItemEffect::TimedForgingLuck with 2 elements"},
        {R"({"consume_quantity":1,"effects":[{"RestoreVital":{"vital":"Health","amount":{"Fixed":"x"}}}]})",
         "invalid type: string \"x\", expected struct variant ItemAmount::Fixed"},
        {R"({"consume_quantity":1,"effects":[{"GrantItems":{"grants":[7],"required_free_slots":1}}]})",
         "invalid type: integer `7`, expected struct ItemGrant"},
        {R"({"consume_quantity":1,"consume_quantity":1,"effects":[]})", "duplicate field `consume_quantity`"},
        {"[]", "invalid length 0, expected struct ItemUseDefinition with 2 elements"},
        {R"({"consume_quantity":1,"effects":[{"AreaTactic":{"value":1,"duration_seconds":1,"cooldown_seconds":1,)"
         R"("radius":1,"status_id":1,"modifier":"Health","target":"Ally"}}]})",
         "unknown variant `Ally`"},
    };
    for (const auto& c : cases) {
        const auto result = engine::json::from_text<ItemUseDefinition>(c.text);
        // Has to stop the test on failure, because the next line reads `error()`, which is not
        // there when reading succeeded.
        ASSERT_FALSE(result) << c.text;
        EXPECT_TRUE(result.error().message().starts_with(c.message_start)) << result.error().message();
    }
}
