/*
 * Models an item use as data: a definition holds the quantity to consume and a list of effects,
 * each one alternative of a variant. Planning condenses that list into a single ItemUsePlan
 * alternative, or returns an error that either wraps a definition error or reports mixed families.
 * A new kind of amount or effect needs an alternative in its variant, a record description and
 * handling in the Codec specialisations at the end. Enums and plain records go through the
 * description overloads instead.
 */
#pragma once
// What using a consumable item does: the definition, its validation (one
// error per broken rule, the first one found) and the plan it turns into.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/json/record.hpp"

namespace yeln_domain::items {

enum class ItemVital : std::uint8_t { Health = 0, Mana = 1 };

enum class CharacterAttribute : std::uint8_t {
    Strength = 0,
    Dexterity = 1,
    Intelligence = 2,
    Constitution = 3,
    Wisdom = 4,
};

// From 4 upwards the modifiers are elemental.
enum class ItemCombatModifier : std::uint8_t {
    PhysicalAttack = 0,
    MagicAttack = 1,
    Defense = 2,
    Evasion = 3,
    FireResistance = 4,
    WaterResistance = 5,
    WindResistance = 6,
    EarthResistance = 7,
};
// Matches FireResistance. A threshold test works only while the plain modifiers keep 0 to 3 and
// the resistances stay at 4 and above.
inline constexpr std::uint8_t FIRST_ELEMENTAL_COMBAT_MODIFIER = 4;

// Value 2 is the modifier with the wide range.
enum class ItemTacticModifier : std::uint8_t { Attack = 0, Defense = 1, Health = 2, MoveSpeed = 3 };
// Matches Health and has to change with it if the enumerators are renumbered.
inline constexpr std::uint8_t WIDE_RANGE_TACTIC_MODIFIER = 2;

// 0 is the friendly side; every other value the enemy side.
enum class ItemTacticTarget : std::uint8_t { Friendly = 0, Enemy = 1 };

enum class ItemDamageConversion : std::uint8_t { DamageToHealth = 0, DamageToMana = 1 };

// The families line up with the four timed effect structs, the same four that
// ItemUsePlan::TimedEffect can hold.
enum class ItemAttributeEffectFamily : std::uint8_t { Attribute = 0, Combat = 1, DamageConversion = 2, ForgingLuck = 3 };

// The variants, named through the aliases below.
struct ItemAmountFixed {
    std::uint32_t amount = 0;
};
struct ItemAmountRandomInclusive {
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
};
// Stores no upper end, only a scale percent beside the minimum, unlike ItemAmountRandomInclusive,
// which stores both ends.
struct ItemAmountRandomInclusiveMaximum {
    std::uint32_t minimum = 0;
    std::uint32_t scale_percent = 0;
};
struct ItemAmountPercentOfMaximum {
    std::uint32_t percent = 0;
};

// The aliases give the alternatives nested names, while the structs stay at namespace scope and
// are complete before the variant uses them. A default-made amount is a Fixed of 0.
struct ItemAmount {
    using Fixed = ItemAmountFixed;
    using RandomInclusive = ItemAmountRandomInclusive;
    using RandomInclusiveMaximum = ItemAmountRandomInclusiveMaximum;
    using PercentOfMaximum = ItemAmountPercentOfMaximum;
    std::variant<Fixed, RandomInclusive, RandomInclusiveMaximum, PercentOfMaximum> value;
};

struct ItemGrant {
    std::string template_id;
    std::uint32_t quantity = 0;
};

// The variants, named through the aliases below.
struct ItemEffectRestoreVital {
    ItemVital vital = ItemVital::Health;
    ItemAmount amount;
};
// The flat bonus is signed and the percent is not, so only the flat part can express a reduction.
struct ItemEffectTimedAttribute {
    std::uint32_t percent = 0;
    std::int32_t flat_bonus = 0;
    std::uint32_t duration_seconds = 0;
    CharacterAttribute attribute = CharacterAttribute::Strength;
};
struct ItemEffectTimedCombatModifier {
    std::uint32_t percent = 0;
    std::int32_t flat_bonus = 0;
    std::uint32_t duration_seconds = 0;
    ItemCombatModifier modifier = ItemCombatModifier::PhysicalAttack;
};
struct ItemEffectTimedDamageConversion {
    std::uint32_t duration_seconds = 0;
    ItemDamageConversion conversion = ItemDamageConversion::DamageToHealth;
};
struct ItemEffectTimedForgingLuck {
    std::uint32_t percent = 0;
    std::uint32_t duration_seconds = 0;
};
// The value is signed, so one struct can describe a gain as well as a loss.
struct ItemEffectAreaTactic {
    std::int32_t value = 0;
    std::uint32_t duration_seconds = 0;
    std::uint32_t cooldown_seconds = 0;
    std::uint32_t radius = 0;
    std::uint32_t status_id = 0;
    ItemTacticModifier modifier = ItemTacticModifier::Attack;
    ItemTacticTarget target = ItemTacticTarget::Friendly;
};
struct ItemEffectGrantItems {
    std::vector<ItemGrant> grants;
    std::uint32_t required_free_slots = 0;
};

// A default-made effect is the first alternative, a RestoreVital of Health with a Fixed amount of
// 0.
struct ItemEffect {
    using RestoreVital = ItemEffectRestoreVital;
    using TimedAttribute = ItemEffectTimedAttribute;
    using TimedCombatModifier = ItemEffectTimedCombatModifier;
    using TimedDamageConversion = ItemEffectTimedDamageConversion;
    using TimedForgingLuck = ItemEffectTimedForgingLuck;
    using AreaTactic = ItemEffectAreaTactic;
    using GrantItems = ItemEffectGrantItems;
    std::variant<RestoreVital, TimedAttribute, TimedCombatModifier, TimedDamageConversion, TimedForgingLuck, AreaTactic,
                 GrantItems>
        value;
};

// Holds nothing but the code, so it is cheap to copy and carries no detail about which effect
// broke the rule.
class ItemUseDefinitionError {
public:
    enum class Code : std::uint8_t {
        ConsumeQuantityZero = 0,
        NoEffects = 1,
        FixedRestorationZero = 2,
        RandomMinimumZero = 3,
        RandomMaximumBelowMinimum = 4,
        ScalePercentTooLarge = 5,
        PercentOutOfRange = 6,
        TimedBonusMissing = 7,
        TimedPercentTooLarge = 8,
        DurationZero = 9,
        TacticValueZero = 10,
        TacticValueOutOfRange = 11,
        TacticSideMismatch = 12,
        TacticCooldownZero = 13,
        TacticRadiusOutOfRange = 14,
        TacticStatusZero = 15,
        ElementalFlatBonus = 16,
        GrantEmpty = 17,
        GrantTemplateInvalid = 18,
        GrantQuantityZero = 19,
        GrantDuplicate = 20,
        TooManyFreeSlots = 21,
    };

    // Left implicit so that a bare code converts where this error is expected, as when a function
    // returns std::unexpected(Code::NoEffects).
    constexpr ItemUseDefinitionError(Code code) : code_(code) {}  // NOLINT: a code is an error
    Code code() const { return code_; }
    std::string_view message() const;
    bool operator==(const ItemUseDefinitionError&) const = default;

private:
    Code code_;
};

// Keeps one optional and derives the kind from it, so the two cannot disagree: a stored error
// means Definition, an empty optional means MixedEffectFamilies.
class ItemUsePlanError {
public:
    enum class Kind : std::uint8_t { Definition, MixedEffectFamilies };

    static ItemUsePlanError definition(ItemUseDefinitionError error) { return ItemUsePlanError(error); }
    static ItemUsePlanError mixed_effect_families() { return ItemUsePlanError(std::nullopt); }

    Kind kind() const { return definition_ ? Kind::Definition : Kind::MixedEffectFamilies; }
    // Empty for MixedEffectFamilies, so test the kind or the optional before reading the error.
    const std::optional<ItemUseDefinitionError>& definition_error() const { return definition_; }
    std::string_view message() const;
    bool operator==(const ItemUsePlanError&) const = default;

private:
    explicit ItemUsePlanError(std::optional<ItemUseDefinitionError> definition) : definition_(definition) {}
    std::optional<ItemUseDefinitionError> definition_;
};

// Restore carries no data, so whoever applies the plan must still have the definition at hand. The
// other three alternatives hold their own copy of what they need.
struct ItemUsePlan {
    // Apply every RestoreVital effect of the definition.
    struct Restore {};
    // Narrower than ItemEffect: code that applies it has no restoring, tactic or granting case to
    // handle.
    struct TimedEffect {
        std::variant<ItemEffect::TimedAttribute, ItemEffect::TimedCombatModifier, ItemEffect::TimedDamageConversion,
                     ItemEffect::TimedForgingLuck>
            effect;
    };
    struct AreaTactic {
        ItemEffect::AreaTactic effect;
    };
    struct GrantItems {
        std::vector<ItemGrant> grants;
        std::uint32_t required_free_slots = 0;
    };
    std::variant<Restore, TimedEffect, AreaTactic, GrantItems> value;
};

// A default-made definition has quantity 0 and no effects, and there is an error code for each of
// these, so both fields have to be filled in before use.
struct ItemUseDefinition {
    std::uint32_t consume_quantity = 0;
    std::vector<ItemEffect> effects;

    std::expected<void, ItemUseDefinitionError> validate() const;
    // Vital restorations combine in one use; any other effect stands alone.
    std::expected<ItemUsePlan, ItemUsePlanError> plan() const;
};

// Readers and writers of structured documents. A tagged union is an object
// with one key, the variant's name, holding the variant's fields.
const engine::json::EnumDesc& json_enum_desc(const ItemVital*);
// The unnamed pointer serves as a type tag that selects the overload.
const engine::json::EnumDesc& json_enum_desc(const CharacterAttribute*);
const engine::json::EnumDesc& json_enum_desc(const ItemCombatModifier*);
const engine::json::EnumDesc& json_enum_desc(const ItemTacticModifier*);
const engine::json::EnumDesc& json_enum_desc(const ItemTacticTarget*);
const engine::json::EnumDesc& json_enum_desc(const ItemDamageConversion*);
const engine::json::EnumDesc& json_enum_desc(const ItemAttributeEffectFamily*);
const engine::json::RecordDesc& json_record_desc(const ItemAmount::Fixed*);
const engine::json::RecordDesc& json_record_desc(const ItemAmount::RandomInclusive*);
const engine::json::RecordDesc& json_record_desc(const ItemAmount::RandomInclusiveMaximum*);
const engine::json::RecordDesc& json_record_desc(const ItemAmount::PercentOfMaximum*);
const engine::json::RecordDesc& json_record_desc(const ItemGrant*);
const engine::json::RecordDesc& json_record_desc(const ItemEffect::RestoreVital*);
const engine::json::RecordDesc& json_record_desc(const ItemEffect::TimedAttribute*);
const engine::json::RecordDesc& json_record_desc(const ItemEffect::TimedCombatModifier*);
const engine::json::RecordDesc& json_record_desc(const ItemEffect::TimedDamageConversion*);
const engine::json::RecordDesc& json_record_desc(const ItemEffect::TimedForgingLuck*);
const engine::json::RecordDesc& json_record_desc(const ItemEffect::AreaTactic*);
const engine::json::RecordDesc& json_record_desc(const ItemEffect::GrantItems*);
const engine::json::RecordDesc& json_record_desc(const ItemUseDefinition*);

}  // namespace yeln_domain::items

// ItemAmount is a variant and has no record description of its own, so it needs this
// specialisation. The declaration must be visible before the first use of the codec for this type.
template <>
struct engine::json::Codec<yeln_domain::items::ItemAmount> {
    static bool read(yeln_domain::items::ItemAmount& out, ValueRef v, ReadContext& ctx);
    static void write(const yeln_domain::items::ItemAmount& in, std::string& out);
};

// A RestoreVital effect contains an ItemAmount, so its document nests one tagged object inside
// another.
template <>
struct engine::json::Codec<yeln_domain::items::ItemEffect> {
    static bool read(yeln_domain::items::ItemEffect& out, ValueRef v, ReadContext& ctx);
    static void write(const yeln_domain::items::ItemEffect& in, std::string& out);
};
