/*
 * Ties combat messages to their JSON form. For plain records it builds constant tables that pair
 * C++ members with wire keys, and json_record_desc and json_enum_desc hand these out by reference,
 * picked by the pointer type of the argument; the pointer itself is unnamed and never read.
 * SkillHitTarget holds one of two records, so it gets a hand-written Codec instead: its read,
 * stream and write pass the same tag key, tag names and record tables to the shared tagged
 * helpers. The tables have static storage, so the references stay valid after return.
 */
#include "yeln_protocol/combat.hpp"

#include <array>
#include <string_view>

#include "tagged.hpp"

namespace yeln_protocol::combat {

using namespace engine::json;

const EnumDesc& json_enum_desc(const DamageKind*) {
    // The size is set by hand: a nineteenth name without raising 18 fails to compile, while
    // dropping a name without lowering it leaves an empty string_view at the end.
    static constexpr std::array<std::string_view, 18> wire = {
        "physical",    "magical",      "absolute",    "comboNumeric", "heal",      "elementFire",
        "elementElectric", "elementHeart", "elementLight", "elementWater", "elementDark", "godLight",
        "godWater",    "godFire",      "godEarth",    "godInsane",    "godWar",    "godNameless",
    };
    // Every hit names one or more kinds, most of them late in the list: found by hash.
    static constexpr auto index = engine::json::detail::name_index<64>(wire);
    static constexpr EnumDesc desc{"DamageKind", wire, index.slots};
    return desc;
}

const RecordDesc& json_record_desc(const SkillDamageComponent*) {
    using T = SkillDamageComponent;
    // The compiler checks the member pointer but not the key string: a mistyped key still builds
    // and changes the JSON.
    static constexpr FieldDesc fields[] = {
        required<&T::damage>("damage"),
        required<&T::damage_kind>("damageKind"),
    };
    static constexpr RecordDesc desc = record("SkillDamageComponent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const MobVitalsEvent*) {
    using T = MobVitalsEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::mob_id>("mobId"),       required<&T::current_hp>("currentHp"),
        required<&T::current_mp>("currentMp"), required<&T::max_hp>("maxHp"),
        required<&T::max_mp>("maxMp"),       required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
    };
    static constexpr RecordDesc desc = record("MobVitalsEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const MobHitEvent*) {
    using T = MobHitEvent;
    // damageKind is declared defaulted here but required in SkillDamageComponent; each table sets
    // its own rule for a key. The key self maps to self_player, so keys and members need not share
    // a name.
    static constexpr FieldDesc fields[] = {
        required<&T::current_hp>("currentHp"),
        required<&T::damage>("damage"),
        defaulted<&T::damage_kind>("damageKind"),
        optional<&T::experience_gained>("experienceGained"),
        optional<&T::leveled_up>("leveledUp"),
        required<&T::max_hp>("maxHp"),
        required<&T::mob_id>("mobId"),
        required<&T::position>("position"),
        optional<&T::self_player>("self"),
    };
    static constexpr RecordDesc desc = record("MobHitEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SkillHitEvent*) {
    using T = SkillHitEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::caster_character_id>("casterCharacterId"),
        required<&T::skill_id>("skillId"),
        required<&T::action_name>("actionName"),
        required<&T::target>("target"),
        required<&T::damage>("damage"),
        required<&T::current_hp>("currentHp"),
        required<&T::max_hp>("maxHp"),
        required<&T::position>("position"),
        defaulted<&T::extra_damage_components>("extraDamageComponents"),
        defaulted<&T::damage_kind>("damageKind"),
    };
    static constexpr RecordDesc desc = record("SkillHitEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const BuffAppliedEvent*) {
    using T = BuffAppliedEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::caster_character_id>("casterCharacterId"),
        required<&T::target_character_id>("targetCharacterId"),
        required<&T::skill_id>("skillId"),
        required<&T::action_name>("actionName"),
        required<&T::duration_seconds>("durationSeconds"),
        defaulted<&T::persistent>("persistent"),
        required<&T::position>("position"),
        defaulted<&T::kind>("kind"),
        defaulted<&T::movement_speed_bonus>("movementSpeedBonus"),
        optional_tail<&T::item_icon_path>("itemIconPath"),
        optional_tail<&T::item_description>("itemDescription"),
    };
    static constexpr RecordDesc desc = record("BuffAppliedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PlayerHitEvent*) {
    using T = PlayerHitEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::current_hp>("currentHp"), required<&T::damage>("damage"), required<&T::max_hp>("maxHp"),
        required<&T::mob_id>("mobId"),         required<&T::mob_name>("mobName"),
        required<&T::position>("position"),
    };
    static constexpr RecordDesc desc = record("PlayerHitEvent", fields);
    return desc;
}

namespace {

// Position links these names to the record tables: mob is 0 and player is 1 here, and the fields
// arrays in the codec list mob_desc() and player_desc() in the same order. Change them together.
const EnumDesc& target_variants() {
    static constexpr std::string_view wire[] = {"mob", "player"};
    static constexpr EnumDesc desc = enumeration("SkillHitTarget", wire);
    return desc;
}

const RecordDesc& mob_desc() {
    using T = SkillHitTarget::Mob;
    // The kind key is not listed, since the codec passes it to the tagged helpers separately.
    static constexpr FieldDesc fields[] = {required<&T::mob_id>("mobId")};
    static constexpr RecordDesc desc = record("SkillHitTarget::Mob", fields);
    return desc;
}

const RecordDesc& player_desc() {
    using T = SkillHitTarget::Player;
    static constexpr FieldDesc fields[] = {required<&T::character_id>("characterId")};
    static constexpr RecordDesc desc = record("SkillHitTarget::Player", fields);
    return desc;
}

}  // namespace

}  // namespace yeln_protocol::combat

namespace engine::json {

using yeln_protocol::combat::SkillHitTarget;

bool Codec<SkillHitTarget>::read(SkillHitTarget& out, ValueRef v, ReadContext& ctx) {
    using namespace yeln_protocol::combat;
    // Built on the first call, since mob_desc() and player_desc() are not constexpr; later calls
    // reuse it. The using directive above reaches those functions inside combat's unnamed
    // namespace, so the codec has to stay in the same translation unit.
    static const yeln_protocol::detail::VariantFields<decltype(out.value)> fields = {&mob_desc(), &player_desc()};
    return yeln_protocol::detail::read_tagged(out.value, v, ctx, "internally tagged enum SkillHitTarget", "kind",
                                              target_variants(), fields);
}

bool Codec<SkillHitTarget>::stream(SkillHitTarget& out, detail::Cursor& in) {
    using namespace yeln_protocol::combat;
    static const yeln_protocol::detail::VariantFields<decltype(out.value)> fields = {&mob_desc(), &player_desc()};
    // A target whose tag is not its first member is read through a document.
    const auto start = in.mark();
    if (yeln_protocol::detail::stream_tagged(out.value, in, "kind", target_variants(), fields)) return true;
    // Any failure of the first pass lands here, not just a late tag, so a malformed target is gone
    // through twice and the second pass decides the result. Rewinding makes that pass start where
    // the target began, not where the first one stopped.
    in.rewind(start);
    return detail::read_through_document(
        in,
        [](void* target, ValueRef v, ReadContext& ctx) {
            return Codec<SkillHitTarget>::read(*static_cast<SkillHitTarget*>(target), v, ctx);
        },
        &out);
}

void Codec<SkillHitTarget>::write(const SkillHitTarget& in, std::string& out) {
    using namespace yeln_protocol::combat;
    // decltype of a member access gives the declared type, without the const of in, so this is the
    // same VariantFields type as in read and stream.
    static const yeln_protocol::detail::VariantFields<decltype(in.value)> fields = {&mob_desc(), &player_desc()};
    yeln_protocol::detail::write_tagged(in.value, out, "kind", target_variants(), fields);
}

}  // namespace engine::json
