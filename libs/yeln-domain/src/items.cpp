/*
 * Checks item-use definitions and turns valid ones into a plan for one family of effect.
 * Validation runs the definition's own checks, then visits its effects in order and stops at the
 * first failure. Planning always validates first, so a plan is never built from a rejected
 * definition. Errors travel as codes inside std::expected, and text is looked up when a message is
 * requested.
 */
#include "yeln_domain/items.hpp"

#include <cstdlib>
#include <unordered_set>

#include "engine/core/text.hpp"
#include "yeln_content/detail/identifiers.hpp"

namespace yeln_domain::items {

namespace {

using Code = ItemUseDefinitionError::Code;
using Result = std::expected<void, ItemUseDefinitionError>;

// Limits the timed bonuses and also the scale_percent of a scaled random restoration; the plain
// percentage forms use 1 to 100 instead.
constexpr std::uint32_t MAX_PERCENT_BONUS = 1000;
constexpr std::uint32_t MAX_FREE_SLOTS = 40;
constexpr std::uint32_t MAX_TACTIC_RADIUS = 500;
constexpr std::int64_t MAX_TACTIC_VALUE = 1000;
constexpr std::int64_t MAX_WIDE_TACTIC_VALUE = 100000;

Result fail(Code code) { return std::unexpected(ItemUseDefinitionError(code)); }

// Visitor with one overload per effect type. std::visit needs a match for every alternative, so a
// new effect type does not compile until it gets its own rule here. Where several fields are
// wrong, the order of the tests decides which code is reported.
struct EffectValidator {
    Result operator()(const ItemEffect::RestoreVital& e) const {
        return std::visit(
            [](const auto& a) -> Result {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, ItemAmount::Fixed>) {
                    if (a.amount == 0) return fail(Code::FixedRestorationZero);
                } else if constexpr (std::is_same_v<A, ItemAmount::RandomInclusive>) {
                    // Since the minimum is at least 1 and the maximum may not be below it, a
                    // restoration of zero cannot be configured; equal bounds are accepted and
                    // describe a fixed amount.
                    if (a.minimum == 0) return fail(Code::RandomMinimumZero);
                    if (a.maximum < a.minimum) return fail(Code::RandomMaximumBelowMinimum);
                } else if constexpr (std::is_same_v<A, ItemAmount::RandomInclusiveMaximum>) {
                    if (a.minimum == 0) return fail(Code::RandomMinimumZero);
                    // There is no stored maximum to compare with the minimum here, so just the
                    // scale is bounded, and a scale of 0 passes.
                    if (a.scale_percent > MAX_PERCENT_BONUS) return fail(Code::ScalePercentTooLarge);
                } else {
                    if (a.percent < 1 || a.percent > 100) return fail(Code::PercentOutOfRange);
                }
                return {};
            },
            e.amount.value);
    }
    Result operator()(const ItemEffect::TimedAttribute& e) const {
        if (e.percent > MAX_PERCENT_BONUS) return fail(Code::TimedPercentTooLarge);
        // Either bonus alone is enough; the effect is refused when both are zero, as it would then
        // change nothing.
        if (e.percent == 0 && e.flat_bonus == 0) return fail(Code::TimedBonusMissing);
        if (e.duration_seconds == 0) return fail(Code::DurationZero);
        return {};
    }
    Result operator()(const ItemEffect::TimedCombatModifier& e) const {
        if (e.percent > MAX_PERCENT_BONUS) return fail(Code::TimedPercentTooLarge);
        if (e.percent == 0 && e.flat_bonus == 0) return fail(Code::TimedBonusMissing);
        // Compares the enumerator's numeric value, so the elemental modifiers must stay together
        // at the end of the enum. They may use a percentage but no flat bonus.
        if (e.flat_bonus != 0 && static_cast<std::uint8_t>(e.modifier) >= FIRST_ELEMENTAL_COMBAT_MODIFIER)
            return fail(Code::ElementalFlatBonus);
        if (e.duration_seconds == 0) return fail(Code::DurationZero);
        return {};
    }
    Result operator()(const ItemEffect::TimedDamageConversion& e) const {
        if (e.duration_seconds == 0) return fail(Code::DurationZero);
        return {};
    }
    Result operator()(const ItemEffect::TimedForgingLuck& e) const {
        if (e.percent < 1 || e.percent > 100) return fail(Code::PercentOutOfRange);
        if (e.duration_seconds == 0) return fail(Code::DurationZero);
        return {};
    }
    Result operator()(const ItemEffect::AreaTactic& e) const {
        // Zero has to be ruled out before the sign test below, which would otherwise count it as a
        // harmful value.
        if (e.value == 0) return fail(Code::TacticValueZero);
        // Widened before taking the absolute value, because negating the smallest value of a
        // narrower signed type would overflow in that type.
        const std::int64_t magnitude = std::llabs(std::int64_t{e.value});
        // One modifier may reach 100000 in either direction; the others stop at 1000. A value of
        // 5000 is thus accepted or refused depending on the modifier.
        const bool wide = static_cast<std::uint8_t>(e.modifier) == WIDE_RANGE_TACTIC_MODIFIER;
        if (magnitude > (wide ? MAX_WIDE_TACTIC_VALUE : MAX_TACTIC_VALUE)) return fail(Code::TacticValueOutOfRange);
        const bool friendly = static_cast<std::uint8_t>(e.target) == 0;
        // The sign must agree with the side: +50 on friends and -50 on enemies pass, while +50 on
        // enemies and -50 on friends fail.
        if ((e.value > 0) != friendly) return fail(Code::TacticSideMismatch);
        if (e.duration_seconds == 0) return fail(Code::DurationZero);
        if (e.cooldown_seconds == 0) return fail(Code::TacticCooldownZero);
        if (e.radius < 1 || e.radius > MAX_TACTIC_RADIUS) return fail(Code::TacticRadiusOutOfRange);
        if (e.status_id == 0) return fail(Code::TacticStatusZero);
        return {};
    }
    Result operator()(const ItemEffect::GrantItems& e) const {
        if (e.grants.empty()) return fail(Code::GrantEmpty);
        if (e.required_free_slots > MAX_FREE_SLOTS) return fail(Code::TooManyFreeSlots);
        // Holds views into the grants' own id strings, which outlive this local set, so no text is
        // copied.
        std::unordered_set<std::string_view> seen;
        seen.reserve(e.grants.size());
        for (const auto& grant : e.grants) {
            // Ids are compared after trimming, so two grants that differ just in surrounding
            // spaces count as duplicates.
            const std::string_view id = engine::text::trim(grant.template_id);
            if (!yeln_content::detail::is_identifier(id)) return fail(Code::GrantTemplateInvalid);
            if (grant.quantity == 0) return fail(Code::GrantQuantityZero);
            // insert reports false in its second member when the id is already present. Larger
            // amounts of one item belong in a single grant's quantity.
            if (!seen.insert(id).second) return fail(Code::GrantDuplicate);
        }
        return {};
    }
};

}  // namespace

std::string_view ItemUseDefinitionError::message() const {
    switch (code_) {
        case Code::ConsumeQuantityZero: return "consume quantity must be greater than zero";
        case Code::NoEffects: return "at least one item effect is required";
        case Code::FixedRestorationZero: return "fixed restoration must be greater than zero";
        case Code::RandomMinimumZero: return "random restoration minimum must be greater than zero";
        case Code::RandomMaximumBelowMinimum: return "random restoration maximum must be at least its minimum";
        case Code::ScalePercentTooLarge: return "scaled random restoration percentage cannot exceed 1000";
        case Code::PercentOutOfRange: return "percentage restoration must be between 1 and 100";
        case Code::TimedBonusMissing: return "timed attribute effect must grant a percentage or flat bonus";
        case Code::TimedPercentTooLarge: return "timed attribute percentage cannot exceed 1000";
        case Code::DurationZero: return "timed attribute duration must be greater than zero";
        case Code::TacticValueZero: return "area tactic modifier must not be zero";
        case Code::TacticValueOutOfRange: return "area tactic modifier is outside the supported range";
        case Code::TacticSideMismatch: return "friendly tactics must be beneficial and enemy tactics must be harmful";
        case Code::TacticCooldownZero: return "area tactic cooldown must be greater than zero";
        case Code::TacticRadiusOutOfRange: return "area tactic radius must be between 1 and 500 units";
        case Code::TacticStatusZero: return "area tactic status ID must be greater than zero";
        case Code::ElementalFlatBonus: return "elemental combat modifiers cannot contain a flat-point bonus";
        case Code::GrantEmpty: return "an item grant must contain at least one destination item";
        case Code::GrantTemplateInvalid: return "granted item template ID is invalid";
        case Code::GrantQuantityZero: return "granted item quantity must be greater than zero";
        case Code::GrantDuplicate: return "an item grant contains the same destination template more than once";
        case Code::TooManyFreeSlots: return "required free backpack slots cannot exceed 40";
    }
    // Fallback for a code value that matches none of the cases.
    return "";
}

std::string_view ItemUsePlanError::message() const {
    // A plan error either wraps the definition error that caused it or, with none stored, means
    // that the effects could not be combined.
    if (definition_) return definition_->message();
    return "mixed item-effect families are not supported atomically";
}

// Succeeds with an empty expected. The checks on quantity and on an empty effect list come first,
// so those codes win over faults inside an effect.
std::expected<void, ItemUseDefinitionError> ItemUseDefinition::validate() const {
    if (consume_quantity == 0) return fail(Code::ConsumeQuantityZero);
    if (effects.empty()) return fail(Code::NoEffects);
    for (const auto& effect : effects) {
        if (auto r = std::visit(EffectValidator{}, effect.value); !r) return r;
    }
    return {};
}

// Picks the plan family. Restorations may be stacked freely, but an effect of another type has to
// be the sole entry: Restore plus Restore is fine, while Restore plus GrantItems, or two timed
// effects, gives the mixed-families error.
std::expected<ItemUsePlan, ItemUsePlanError> ItemUseDefinition::plan() const {
    if (auto valid = validate(); !valid) return std::unexpected(ItemUsePlanError::definition(valid.error()));
    for (const auto& effect : effects) {
        // Skipping restorations lets the loop find a different effect at any position; the size
        // test then catches restorations on either side of it.
        if (std::holds_alternative<ItemEffect::RestoreVital>(effect.value)) continue;
        if (effects.size() > 1) return std::unexpected(ItemUsePlanError::mixed_effect_families());
        return std::visit(
            [](const auto& e) -> ItemUsePlan {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, ItemEffect::AreaTactic>) {
                    return {ItemUsePlan::AreaTactic{e}};
                } else if constexpr (std::is_same_v<E, ItemEffect::GrantItems>) {
                    return {ItemUsePlan::GrantItems{e.grants, e.required_free_slots}};
                } else if constexpr (std::is_same_v<E, ItemEffect::RestoreVital>) {
                    // std::visit instantiates the lambda for each alternative, so this branch must
                    // exist and compile.
                    return {ItemUsePlan::Restore{}};  // skipped above
                } else {
                    // Takes the remaining types, which are the four timed effects. A new effect
                    // type would land here unless it gets a branch of its own.
                    return {ItemUsePlan::TimedEffect{e}};
                }
            },
            effect.value);
    }
    // Getting here means that the list holds nothing but restorations. The plan is built without
    // their amounts, so these have to be taken from the definition.
    return ItemUsePlan{ItemUsePlan::Restore{}};
}

}  // namespace yeln_domain::items
