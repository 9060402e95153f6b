/*
 * Checks how combat events decode from JSON frames, both the values they yield and the exact error
 * text for bad input. Small builders return a payload that decodes with its optional members left
 * out; a test adds, replaces or removes members, wraps the result with frame(), then reads the
 * typed event through payload<T>() or compares the string from outcome(). Each builder call
 * returns a fresh object, so the tests share no state and need no order among themselves.
 */
#include "yeln_protocol/combat.hpp"

#include <gtest/gtest.h>

#include <string>

#include "message_fixtures.hpp"

namespace {

using namespace message_fixtures;
using namespace yeln_protocol::combat;
using yeln_protocol::StatusKind;
using yeln_protocol::server_to_client::decode_server_message;

// Values are raw JSON text: numbers are written bare and q() adds the quotes for strings.
// damageKind, experienceGained, leveledUp and self are absent, which is what lets the test below
// see their defaults.
Obj mob_hit() {
    return {{"currentHp", "0"}, {"damage", "12"}, {"maxHp", "30"}, {"mobId", q("m1")}, {"position", POSITION}};
}

// The target is spliced in as raw JSON so a test can pass null, a bare string or an object with
// repeated keys. skillId is 2^32 - 1, the largest u32, so even the plain payload exercises the
// upper bound.
Obj skill_hit(std::string target = R"({"kind":"mob","mobId":"m1"})") {
    return {{"casterCharacterId", q("summon:7")}, {"skillId", "4294967295"}, {"actionName", q("slash")},
            {"target", target}, {"damage", "9"}, {"currentHp", "1"}, {"maxHp", "10"}, {"position", POSITION}};
}

// Leaves out kind, persistent, movementSpeedBonus and the item texts, so that a test can tell a
// default from a value that was sent.
Obj buff() {
    return {{"casterCharacterId", q("a")}, {"targetCharacterId", q("b")}, {"skillId", "5"},
            {"actionName", q("Haste")}, {"durationSeconds", "30"}, {"position", POSITION}};
}

TEST(CombatEvents, MobHitDefaultsAndOptionals) {
    const auto hit = payload<MobHitEvent>(frame("mobHit", mob_hit()));
    EXPECT_EQ(hit.damage_kind, DamageKind::Physical);
    EXPECT_FALSE(hit.experience_gained);
    EXPECT_FALSE(hit.leveled_up);
    EXPECT_FALSE(hit.self_player);
    EXPECT_EQ(hit.position, (yeln_types::WorldPosition{1, 2, 3}));

    // Fills in all four optional members at once, with leveledUp as null to show that null is
    // accepted there and reads like an absent member.
    const auto full = payload<MobHitEvent>(frame("mobHit", mob_hit()
                                                               .with("damageKind", q("godNameless"))
                                                               .with("experienceGained", "18446744073709551615")
                                                               .with("leveledUp", "null")
                                                               .with("self", world_player().text())));
    // Pins the enumerator's number as well as its name: counting from physical as 0 in the list of
    // names below, godNameless is 17. Reordering the enum would break this line.
    EXPECT_EQ(static_cast<int>(full.damage_kind), 17);
    // 2^64 - 1 has no exact double, so this fails if the number passes through floating point on
    // its way to the field.
    EXPECT_EQ(full.experience_gained, 18446744073709551615ull);
    EXPECT_FALSE(full.leveled_up);
    // Must stop the test when self is absent, because the next line dereferences it.
    ASSERT_TRUE(full.self_player);
    EXPECT_EQ(full.self_player->scene_id, 100u);

    struct Case {
        Obj payload;
        std::string result;
    };
    // Every entry changes one member of a payload that otherwise decodes, so the error can only
    // come from that member. Names match by exact case, which is why a capital G is refused, and a
    // damage kind's number is no substitute for its name.
    const Case cases[] = {
        {mob_hit().with("damageKind", q("GodNameless")),
         "unknown variant `GodNameless`, expected one of `physical`, `magical`, `absolute`, `comboNumeric`, `heal`, "
         "`elementFire`, `elementElectric`, `elementHeart`, `elementLight`, `elementWater`, `elementDark`, "
         "`godLight`, `godWater`, `godFire`, `godEarth`, `godInsane`, `godWar`, `godNameless`"},
        {mob_hit().with("damageKind", "null"), "invalid type: null, expected string or map"},
        {mob_hit().with("damageKind", "17"), "invalid type: integer `17`, expected string or map"},
        {mob_hit().with("experienceGained", "-1"), "invalid value: integer `-1`, expected u64"},
        {mob_hit().with("leveledUp", "1"), "invalid type: integer `1`, expected a boolean"},
        {mob_hit().with("position", "null"), "invalid type: null, expected struct WorldPosition"},
        {mob_hit().without("mobId"), "missing field `mobId`"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(frame("mobHit", c.payload)), c.result) << c.payload.text();
}

TEST(CombatEvents, SkillHitTargetTag) {
    const SkillHitTarget mob{SkillHitTarget::Mob{"m1"}};
    struct Case {
        std::string target;
        std::string result;
    };
    // The tag may come before or after the id, and a member belonging to the other variant is
    // ignored. It does not stand in for the right one, though: a player with only mobId still
    // lacks characterId. Repeating the tag or the id is an error even when both values agree.
    const Case cases[] = {
        {R"({"kind":"mob","mobId":"m1"})", "ok"},
        {R"({"mobId":"m1","kind":"mob"})", "ok"},
        {R"({"kind":"player","characterId":"c1","mobId":"ignored"})", "ok"},
        {R"({"kind":"player","mobId":"m1"})", "missing field `characterId`"},
        {R"({"kind":"npc","npcId":"n"})", "unknown variant `npc`, expected `mob` or `player`"},
        {R"({"kind":"Mob","mobId":"m1"})", "unknown variant `Mob`, expected `mob` or `player`"},
        {R"({"mobId":"m1"})", "missing field `kind`"},
        {R"({"kind":"mob","kind":"mob","mobId":"m1"})", "duplicate field `kind`"},
        {R"({"kind":"mob","mobId":"m1","mobId":"m2"})", "duplicate field `mobId`"},
        {R"({"kind":0,"mobId":"m1"})", "invalid type: integer `0`, expected variant identifier"},
        {R"("mob")", "invalid type: string \"mob\", expected internally tagged enum SkillHitTarget"},
        {"null", "invalid type: null, expected internally tagged enum SkillHitTarget"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(frame("skillHit", skill_hit(c.target))), c.result) << c.target;
    }
    // An "ok" above proves only that decoding succeeded. These two comparisons prove that the
    // variant and its id are right, the first with the tag placed last.
    EXPECT_EQ(payload<SkillHitEvent>(frame("skillHit", skill_hit(R"({"mobId":"m1","kind":"mob"})"))).target, mob);
    EXPECT_EQ(payload<SkillHitEvent>(frame("skillHit", skill_hit(R"({"kind":"player","characterId":"c1"})"))).target,
              (SkillHitTarget{SkillHitTarget::Player{"c1"}}));
}

TEST(CombatEvents, SkillHitExtraComponents) {
    const auto bare = payload<SkillHitEvent>(frame("skillHit", skill_hit()));
    EXPECT_TRUE(bare.extra_damage_components.empty());
    EXPECT_EQ(bare.damage_kind, DamageKind::Physical);
    EXPECT_EQ(bare.skill_id, 4294967295u);
    EXPECT_EQ(bare.caster_character_id, "summon:7");
    const auto empty = payload<SkillHitEvent>(frame("skillHit", skill_hit().with("extraDamageComponents", "[]")));
    // An empty list and an absent one give equal events, so a reader of the event cannot tell
    // which was sent.
    EXPECT_EQ(empty, bare);
    // The two components list their members in opposite orders, and the second has a negative
    // damage, so neither member order nor sign may matter. The checks below also hold the
    // components to the order of the list.
    const auto extra = payload<SkillHitEvent>(frame(
        "skillHit", skill_hit().with("extraDamageComponents",
                                     R"([{"damage":3,"damageKind":"elementFire"},{"damageKind":"heal","damage":-2}])")));
    ASSERT_EQ(extra.extra_damage_components.size(), 2u);
    EXPECT_EQ(extra.extra_damage_components[0], (SkillDamageComponent{3, DamageKind::ElementFire}));
    EXPECT_EQ(extra.extra_damage_components[1], (SkillDamageComponent{-2, DamageKind::Heal}));

    // Every damage kind's word, found by hash, and near misses of them.
    for (std::size_t k = 0; k <= static_cast<std::size_t>(DamageKind::GodNameless); ++k) {
        // Stepping through numbers relies on the enumerators being contiguous from 0 up to
        // GodNameless. A kind added after that last one would not be covered until the loop's
        // bound moves.
        const auto kind = static_cast<DamageKind>(k);
        const std::string word(engine::json::wire_name(kind));
        EXPECT_EQ(payload<SkillHitEvent>(frame("skillHit", skill_hit().with("damageKind", q(word)))).damage_kind, kind)
            << word;
        std::string upper = word;
        // Turns the first letter into its ASCII capital, for example physical into Physical. This
        // works because each wire name begins with a lowercase letter.
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        // Compares only the start of the message; the full list of names is already checked in the
        // mob hit test.
        EXPECT_TRUE(outcome(frame("skillHit", skill_hit().with("damageKind", q(upper))))
                        .starts_with("unknown variant `" + upper + "`, expected one of `physical`, `magical`"))
            << upper;
    }
    // Inside a component damageKind is required, while on the event itself it falls back to
    // Physical.
    EXPECT_EQ(outcome(frame("skillHit", skill_hit().with("extraDamageComponents", R"([{"damage":3}])"))),
              "missing field `damageKind`");
    // Absent is allowed but null is not: the default applies only when the member is missing.
    EXPECT_EQ(outcome(frame("skillHit", skill_hit().with("extraDamageComponents", "null"))),
              "invalid type: null, expected a sequence");
    EXPECT_EQ(outcome(frame("skillHit", skill_hit().with("extraDamageComponents", "[5]"))),
              "invalid type: integer `5`, expected struct SkillDamageComponent");
    // One more than the skillId used by skill_hit(), so the pair marks both sides of the u32
    // limit.
    EXPECT_EQ(outcome(frame("skillHit", skill_hit().with("skillId", "4294967296"))),
              "invalid value: integer `4294967296`, expected u32");
}

TEST(CombatEvents, BuffAppliedStatusKindAndDefaults) {
    const auto plain = payload<BuffAppliedEvent>(frame("buffApplied", buff()));
    EXPECT_EQ(plain.kind, StatusKind::Buff);
    EXPECT_FALSE(plain.persistent);
    EXPECT_EQ(plain.movement_speed_bonus, 0);
    EXPECT_FALSE(plain.item_icon_path);
    EXPECT_FALSE(plain.item_description);
    EXPECT_EQ(plain.duration_seconds, 30.0f);

    // The C++ literal holds two backslashes, which JSON reads as one escaped backslash, so the
    // decoded path has a single one. A duration of 0 is sent to show that it is accepted as a
    // value.
    const auto debuff = payload<BuffAppliedEvent>(frame(
        "buffApplied",
        buff().with("kind", q("debuff")).with("durationSeconds", "0").with("itemIconPath", q("ICON\\\\A.DDS"))));
    EXPECT_EQ(debuff.kind, StatusKind::Debuff);
    EXPECT_EQ(debuff.duration_seconds, 0.0f);
    EXPECT_EQ(debuff.item_icon_path, "ICON\\A.DDS");

    // Members with a plain default reject null, here a flag and further down a number. Only their
    // absence selects the default.
    EXPECT_EQ(outcome(frame("buffApplied", buff().with("persistent", "null"))),
              "invalid type: null, expected a boolean");
    EXPECT_EQ(outcome(frame("buffApplied", buff().with("kind", q("curse")))),
              "unknown variant `curse`, expected `buff` or `debuff`");
    EXPECT_EQ(outcome(frame("buffApplied", buff().with("movementSpeedBonus", "null"))),
              "invalid type: null, expected i32");
}

TEST(CombatEvents, VitalsAndPlayerHit) {
    // Everything but mobName is present. A mobHit decodes without that name, but a playerHit does
    // not.
    EXPECT_EQ(outcome(frame("playerHit", {{"currentHp", "1"}, {"damage", "1"}, {"maxHp", "1"}, {"mobId", q("m")},
                                          {"position", POSITION}})),
              "missing field `mobName`");
    // 12.0 is refused although it is whole: the decimal point makes it a floating point value, and
    // integer fields do not convert those.
    EXPECT_EQ(outcome(frame("mobVitals", {{"mobId", q("m")}, {"currentHp", "1"}, {"currentMp", "1"}, {"maxHp", "2"},
                                          {"maxMp", "2"}, {"sceneId", "12.0"}, {"scenePath", q("S")}})),
              "invalid type: floating point `12.0`, expected u32");
    // The other members are missing too, yet the wrong type of mobId is what gets reported, so a
    // bad value takes precedence over members that never arrive.
    EXPECT_EQ(outcome(frame("mobVitals", {{"mobId", "5"}})), "invalid type: integer `5`, expected a string");
}

}  // namespace
