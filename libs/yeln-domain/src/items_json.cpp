// Document readers of the item-use records.

#include <span>
#include <utility>

#include "yeln_domain/items.hpp"

namespace yeln_domain::items {

using namespace engine::json;

namespace {

// Takes the array by reference so that its length N is deduced, and is consteval so that the
// descriptor is built during compilation.
template <std::size_t N>
consteval EnumDesc named(std::string_view name, const std::string_view (&wire)[N]) {
    return enumeration(name, wire);
}

}  // namespace

// Defines the lookup function for one enum. The pointer parameter has no name and is never read;
// its type alone selects the overload. Both locals are static, since desc is returned by reference
// and is built from wire. The type name is stringized, so it doubles as the name given to the
// descriptor.
#define YELN_ITEM_ENUM(Type, ...)                                    \
    const EnumDesc& json_enum_desc(const Type*) {                    \
        static constexpr std::string_view wire[] = {__VA_ARGS__};    \
        static constexpr EnumDesc desc = named(#Type, wire);         \
        return desc;                                                 \
    }

// Just the strings are passed on, without enumerators, so position is all that ties a name to its
// value. Keep each list in the order of its enum; swapping two names would silently change what
// stored documents mean.
YELN_ITEM_ENUM(ItemVital, "Health", "Mana")
YELN_ITEM_ENUM(CharacterAttribute, "Strength", "Dexterity", "Intelligence", "Constitution", "Wisdom")
YELN_ITEM_ENUM(ItemCombatModifier, "PhysicalAttack", "MagicAttack", "Defense", "Evasion", "FireResistance",
               "WaterResistance", "WindResistance", "EarthResistance")
YELN_ITEM_ENUM(ItemTacticModifier, "Attack", "Defense", "Health", "MoveSpeed")
YELN_ITEM_ENUM(ItemTacticTarget, "Friendly", "Enemy")
YELN_ITEM_ENUM(ItemDamageConversion, "DamageToHealth", "DamageToMana")
YELN_ITEM_ENUM(ItemAttributeEffectFamily, "Attribute", "Combat", "DamageConversion", "ForgingLuck")
#undef YELN_ITEM_ENUM

const RecordDesc& json_record_desc(const ItemAmount::Fixed*) {
    using T = ItemAmount::Fixed;
    // The member pointer is a template argument, so renaming or removing the struct member breaks
    // the build, while the quoted key is the name in the document and can stay the same.
    static constexpr FieldDesc fields[] = {required<&T::amount>("amount")};
    // This label names the type for the descriptor. The tag that selects the alternative in a
    // document is the short name in AMOUNT_VARIANTS.
    static constexpr RecordDesc desc = record("variant ItemAmount::Fixed", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemAmount::RandomInclusive*) {
    using T = ItemAmount::RandomInclusive;
    // The descriptor lists keys and members but no limits. That the maximum is not below the
    // minimum is tested later by ItemUseDefinition::validate, so a record that has been read still
    // needs validating.
    static constexpr FieldDesc fields[] = {required<&T::minimum>("minimum"), required<&T::maximum>("maximum")};
    static constexpr RecordDesc desc = record("variant ItemAmount::RandomInclusive", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemAmount::RandomInclusiveMaximum*) {
    using T = ItemAmount::RandomInclusiveMaximum;
    // Unlike RandomInclusive this form stores no maximum, just a minimum and a percentage.
    static constexpr FieldDesc fields[] = {required<&T::minimum>("minimum"),
                                           required<&T::scale_percent>("scale_percent")};
    static constexpr RecordDesc desc = record("variant ItemAmount::RandomInclusiveMaximum", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemAmount::PercentOfMaximum*) {
    using T = ItemAmount::PercentOfMaximum;
    static constexpr FieldDesc fields[] = {required<&T::percent>("percent")};
    static constexpr RecordDesc desc = record("variant ItemAmount::PercentOfMaximum", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemGrant*) {
    using T = ItemGrant;
    // The id is bound as plain text here; its trimming, identifier check and duplicate check
    // happen in validation.
    static constexpr FieldDesc fields[] = {required<&T::template_id>("template_id"),
                                           required<&T::quantity>("quantity")};
    static constexpr RecordDesc desc = record("ItemGrant", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemEffect::RestoreVital*) {
    using T = ItemEffect::RestoreVital;
    // The amount is itself a tagged value, so it goes through the ItemAmount codec below. A
    // complete effect looks like {"RestoreVital": {"vital": "Health", "amount": {"Fixed":
    // {"amount": 50}}}}.
    static constexpr FieldDesc fields[] = {required<&T::vital>("vital"), required<&T::amount>("amount")};
    static constexpr RecordDesc desc = record("variant ItemEffect::RestoreVital", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemEffect::TimedAttribute*) {
    using T = ItemEffect::TimedAttribute;
    // Both bonus keys are declared required, so an effect with just a percentage still writes its
    // flat_bonus as 0.
    static constexpr FieldDesc fields[] = {
        required<&T::percent>("percent"),
        required<&T::flat_bonus>("flat_bonus"),
        required<&T::duration_seconds>("duration_seconds"),
        required<&T::attribute>("attribute"),
    };
    static constexpr RecordDesc desc = record("variant ItemEffect::TimedAttribute", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemEffect::TimedCombatModifier*) {
    using T = ItemEffect::TimedCombatModifier;
    // Same shape as TimedAttribute except for the last key, where modifier takes the place of
    // attribute and is read from a different enum.
    static constexpr FieldDesc fields[] = {
        required<&T::percent>("percent"),
        required<&T::flat_bonus>("flat_bonus"),
        required<&T::duration_seconds>("duration_seconds"),
        required<&T::modifier>("modifier"),
    };
    static constexpr RecordDesc desc = record("variant ItemEffect::TimedCombatModifier", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemEffect::TimedDamageConversion*) {
    using T = ItemEffect::TimedDamageConversion;
    static constexpr FieldDesc fields[] = {required<&T::duration_seconds>("duration_seconds"),
                                           required<&T::conversion>("conversion")};
    static constexpr RecordDesc desc = record("variant ItemEffect::TimedDamageConversion", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemEffect::TimedForgingLuck*) {
    using T = ItemEffect::TimedForgingLuck;
    static constexpr FieldDesc fields[] = {required<&T::percent>("percent"),
                                           required<&T::duration_seconds>("duration_seconds")};
    static constexpr RecordDesc desc = record("variant ItemEffect::TimedForgingLuck", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemEffect::AreaTactic*) {
    using T = ItemEffect::AreaTactic;
    // The sign of value and the target must agree, a rule across two fields that is left to
    // validation.
    static constexpr FieldDesc fields[] = {
        required<&T::value>("value"),
        required<&T::duration_seconds>("duration_seconds"),
        required<&T::cooldown_seconds>("cooldown_seconds"),
        required<&T::radius>("radius"),
        required<&T::status_id>("status_id"),
        required<&T::modifier>("modifier"),
        required<&T::target>("target"),
    };
    static constexpr RecordDesc desc = record("variant ItemEffect::AreaTactic", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemEffect::GrantItems*) {
    using T = ItemEffect::GrantItems;
    // required_free_slots is a separate number in the document and is not derived from the grants.
    static constexpr FieldDesc fields[] = {required<&T::grants>("grants"),
                                           required<&T::required_free_slots>("required_free_slots")};
    static constexpr RecordDesc desc = record("variant ItemEffect::GrantItems", fields);
    return desc;
}
const RecordDesc& json_record_desc(const ItemUseDefinition*) {
    using T = ItemUseDefinition;
    // Top-level record. The entries of effects are tagged objects handled by the ItemEffect codec,
    // and their order in the document matters because validation reports the first faulty one.
    static constexpr FieldDesc fields[] = {required<&T::consume_quantity>("consume_quantity"),
                                           required<&T::effects>("effects")};
    static constexpr RecordDesc desc = record("ItemUseDefinition", fields);
    return desc;
}

}  // namespace yeln_domain::items

namespace engine::json {

namespace {

// Builds the tail of the unknown-variant message, with the names quoted and separated by commas.
// The index test keeps a comma from appearing before the first name.
std::string expected_one_of(std::span<const std::string_view> names) {
    std::string text = "expected one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) text += ", ";
        text += '`';
        text += names[i];
        text += '`';
    }
    return text;
}

// The body of a one-key object and the index of its key among `names`.
bool tagged_body(ValueRef v, ReadContext& ctx, std::string_view type, std::span<const std::string_view> names,
                 std::size_t& index, ValueRef& body) {
    if (!v.is_object()) return ctx.invalid_type(v, type);
    // Exactly one key is required because the key is the tag: an empty object names no alternative
    // and two keys would be ambiguous.
    if (v.size() != 1)
        return ctx.fail(ErrorKind::InvalidValue, "invalid value: map, expected map with a single key", v, Anchor::End);
    // The size test above guarantees that begin() refers to a member.
    const auto m = *v.members().begin();
    const auto tag = m.key.as_string();
    // Counts in the caller's variable, so on a match index is left at the position of the tag.
    // Without a match it ends at names.size(), which is no valid alternative; callers must not use
    // it after a false return.
    for (index = 0; index < names.size(); ++index) {
        if (names[index] == tag) {
            body = m.value;
            return true;
        }
    }
    // Reported at the key and not at the whole object, so that the error points to the misspelt
    // tag.
    return ctx.fail(ErrorKind::UnknownVariant,
                    "unknown variant `" + std::string(tag) + "`, " + expected_one_of(names), m.key, Anchor::End);
}

template <class V, std::size_t... I>
bool read_alternative(V& out, std::size_t index, ValueRef body, ReadContext& ctx, std::index_sequence<I...>) {
    // Holds the result of the read, while the fold's own value just says whether an index matched.
    // With index 2 the tests for 0 and 1 give false, the third emplaces that alternative and reads
    // into it, and its true stops the fold. The read may fail and still end the search. As emplace
    // comes first, the earlier content of out is lost even when the read fails.
    bool ok = false;
    (void)((index == I ? (ok = Codec<std::variant_alternative_t<I, V>>::read(out.template emplace<I>(), body, ctx),
                          true)
                       : false) ||
           ...);
    return ok;
}

// Shared by both codecs: the tag is resolved to an index first, then the body is read into the
// alternative at that index.
template <class V>
bool read_tagged(V& out, ValueRef v, ReadContext& ctx, std::string_view type, std::span<const std::string_view> names) {
    std::size_t index = 0;
    ValueRef body;
    if (!tagged_body(v, ctx, type, names, index, body)) return false;
    return read_alternative(out, index, body, ctx, std::make_index_sequence<std::variant_size_v<V>>{});
}

// Writes the same one-key object that read_tagged accepts. The variant must hold a value, as its
// index selects the name.
template <class V>
void write_tagged(const V& in, std::string& out, std::span<const std::string_view> names) {
    out.push_back('{');
    append_string(out, names[in.index()]);
    out.push_back(':');
    std::visit([&](const auto& x) { Codec<std::decay_t<decltype(x)>>::write(x, out); }, in);
    out.push_back('}');
}

// Position in this array is the alternative's index in the variant, for reading and writing alike.
// A new alternative needs its name at the matching place, or documents would be read as the wrong
// type.
constexpr std::string_view AMOUNT_VARIANTS[] = {"Fixed", "RandomInclusive", "RandomInclusiveMaximum",
                                                "PercentOfMaximum"};
// Follows the same positional rule for the effect variant; for example, GrantItems has index 6.
constexpr std::string_view EFFECT_VARIANTS[] = {"RestoreVital",          "TimedAttribute",  "TimedCombatModifier",
                                                "TimedDamageConversion", "TimedForgingLuck", "AreaTactic",
                                                "GrantItems"};

}  // namespace

bool Codec<yeln_domain::items::ItemAmount>::read(yeln_domain::items::ItemAmount& out, ValueRef v, ReadContext& ctx) {
    return read_tagged(out.value, v, ctx, "enum ItemAmount", AMOUNT_VARIANTS);
}
void Codec<yeln_domain::items::ItemAmount>::write(const yeln_domain::items::ItemAmount& in, std::string& out) {
    write_tagged(in.value, out, AMOUNT_VARIANTS);
}
bool Codec<yeln_domain::items::ItemEffect>::read(yeln_domain::items::ItemEffect& out, ValueRef v, ReadContext& ctx) {
    return read_tagged(out.value, v, ctx, "enum ItemEffect", EFFECT_VARIANTS);
}
void Codec<yeln_domain::items::ItemEffect>::write(const yeln_domain::items::ItemEffect& in, std::string& out) {
    write_tagged(in.value, out, EFFECT_VARIANTS);
}

}  // namespace engine::json
