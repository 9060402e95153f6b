/*
 * Fixes the decoding rules for characters, their stats and positions: which keys may be missing or
 * null, which number forms fit, and the exact error text. Fixture objects supply valid JSON, and a
 * test derives variants by replacing, removing or appending a key. `outcome` reduces a decode to
 * "ok" or an error text, which suits the tables, while `decode` gives the value for checks on
 * content. Some inputs also go through `from_text`, whose errors can differ from those of
 * `outcome`.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "yeln_protocol/character.hpp"

namespace {

using namespace fixtures;
using yeln_protocol::character::CharacterDto;
using yeln_protocol::character::CharacterSkillLevelDto;
using yeln_protocol::character::CharacterStatsDto;
using yeln_protocol::character::PositionWithYaw;
using yeln_protocol::character::PvpMode;

// One table row: the JSON to decode, and either "ok" or the full error text expected from it.
struct Case {
    std::string text;
    std::string result;
};

TEST(PositionWithYaw, NeedsAllFourKeys) {
    EXPECT_EQ(outcome<PositionWithYaw>(R"({"x":1,"y":2,"z":3})"), "missing field `yawDegrees`");
    // A struct can also be read from an array, where position replaces the key: 45.5 is fourth and
    // becomes the yaw. The values used have exact float forms, so comparing with equality works.
    const auto p = decode<PositionWithYaw>("[1,2,3,45.5]");
    EXPECT_EQ(p, (PositionWithYaw{1, 2, 3, 45.5f}));
    // The newline after the object must be accepted, and the whole number -90 must be accepted for
    // a float member.
    auto from_text = engine::json::from_text<PositionWithYaw>("{\"x\":1,\"y\":2,\"z\":3,\"yawDegrees\":-90}\n");
    ASSERT_TRUE(from_text);
    EXPECT_EQ(from_text->yaw_degrees, -90.0f);
}

TEST(CharacterDto, MinimalAndFullObjects) {
    // The checks that follow show what a caller gets when little is supplied: empty optionals and
    // lists, false flags and peace as the PvP mode.
    const auto min = decode<CharacterDto>(character_min().text());
    EXPECT_FALSE(min.equipped_armor);
    EXPECT_FALSE(min.equipped_gloves);
    EXPECT_FALSE(min.experience_for_next_level);
    EXPECT_TRUE(min.equipped_items.empty());
    EXPECT_TRUE(min.skill_levels.empty());
    EXPECT_TRUE(min.hotkey_assignments.empty());
    EXPECT_FALSE(min.is_game_master);
    EXPECT_FALSE(min.has_seen_prologue);
    EXPECT_FALSE(min.pvp_enabled);
    EXPECT_EQ(min.pvp_mode, PvpMode::Peace);
    // A negative id has to survive decoding, so this member must stay signed.
    EXPECT_EQ(min.region_res_id, -1);
    // The doubled backslash is C++ escaping; the decoded path holds a single one.
    EXPECT_EQ(min.scene_path, "MAP\\100.SCE");
    EXPECT_EQ(min.spawn, (PositionWithYaw{1, 2, 3, 90}));
    // The two stats carry different numbers, 16 and 18, so reading one into the other's member
    // would show.
    EXPECT_EQ(min.stats.sin_value, 16);
    EXPECT_EQ(min.stats.int_, 18);

    const auto full = decode<CharacterDto>(character_full().text());
    ASSERT_TRUE(full.equipped_armor);
    EXPECT_EQ(full.equipped_armor->instance_id, "i1");
    // Even the full object leaves the gloves out, which checks that armor and gloves are filled
    // independently.
    EXPECT_FALSE(full.equipped_gloves);
    ASSERT_EQ(full.equipped_items.size(), 1u);
    EXPECT_FALSE(full.equipped_items[0].equipment_stem);
    EXPECT_EQ(full.experience_for_next_level, 200u);
    EXPECT_EQ(full.skill_levels, (std::vector<CharacterSkillLevelDto>{{7, 3}, {8, 1}}));
    // Nulls keep their place in the list instead of being dropped. Here 1203 stays at index 1 and
    // 5 at index 3, and skipping the nulls would move them to 0 and 1.
    EXPECT_EQ(full.hotkey_assignments,
              (std::vector<std::optional<std::uint32_t>>{std::nullopt, 1203u, std::nullopt, 5u}));
    EXPECT_EQ(full.pvp_mode, PvpMode::Justice);
    EXPECT_TRUE(round_trips<CharacterDto>(character_full().text()));

    // From text, as an HTTP body, and as the character list.
    auto body = engine::json::from_text<CharacterDto>(" " + character_min().text() + "\r\n");
    ASSERT_TRUE(body) << body.error().message();
    EXPECT_EQ(*body, min);
    auto list = engine::json::from_text<std::vector<CharacterDto>>("[" + character_min().text() + "," +
                                                                    character_full().text() + "]");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_TRUE(engine::json::from_text<std::vector<CharacterDto>>("[]")->empty());
    // One bad element fails the whole list: the first character is valid, yet the result is the
    // second one's error and no partial list.
    auto broken = engine::json::from_text<std::vector<CharacterDto>>(
        "[" + character_min().text() + "," + character_min().without("name").text() + "]");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text(), "missing field `name`");
}

TEST(CharacterDto, FieldRules) {
    // The base object is const, so every row builds its own variant and no change leaks into the
    // next row.
    const Obj c = character_min();
    // The error names the variants in this order, so adding or moving a PvP mode changes the
    // expected text of several rows.
    const std::string PVP_LIST =
        "expected one of `peace`, `party`, `guild`, `legion`, `alliance`, `realm`, `allianceTerritory`, `justice`, "
        "`all`";
    // Null is fine for `experienceForNextLevel` and `equippedArmor`, but an error for
    // `experience`, `hotkeyAssignments` and `isGameMaster`. Integer members refuse any number
    // written with a fraction, even 1.0. The u32 limit is tested on both sides: 4294967295 passes
    // and 4294967296 fails. Mode names are case-sensitive, and a map with exactly one key stands
    // for the plain name. Unknown keys are ignored, but a known key given twice is an error even
    // when both values agree.
    const Case cases[] = {
        {"{}", "missing field `id`"},
        {c.without("level").without("styleIndex").text(), "missing field `level`"},
        {c.with("experienceForNextLevel", "null").text(), "ok"},
        {c.with("experienceForNextLevel", "0").text(), "ok"},
        {c.with("experience", "null").text(), "invalid type: null, expected u64"},
        {c.with("experience", "1.0").text(), "invalid type: floating point `1.0`, expected u64"},
        {c.with("equippedArmor", "null").text(), "ok"},
        {c.with("equippedArmor", "{}").text(), "missing field `instanceId`"},
        {c.with("equippedArmor", "5").text(), "invalid type: integer `5`, expected struct EquippedItemDto"},
        {c.with("hotkeyAssignments", "[]").text(), "ok"},
        {c.with("hotkeyAssignments", "null").text(), "invalid type: null, expected a sequence"},
        {c.with("hotkeyAssignments", "[-1]").text(), "invalid value: integer `-1`, expected u32"},
        {c.with("hotkeyAssignments", "[1.5]").text(), "invalid type: floating point `1.5`, expected u32"},
        {c.with("hotkeyAssignments", "[4294967296]").text(), "invalid value: integer `4294967296`, expected u32"},
        {c.with("hotkeyAssignments", "[4294967295,null]").text(), "ok"},
        {c.with("pvpMode", q("allianceTerritory")).text(), "ok"},
        {c.with("pvpMode", q("Peace")).text(), "unknown variant `Peace`, " + PVP_LIST},
        {c.with("pvpMode", q("PEACE")).text(), "unknown variant `PEACE`, " + PVP_LIST},
        {c.with("pvpMode", q("alliance_territory")).text(), "unknown variant `alliance_territory`, " + PVP_LIST},
        {c.with("pvpMode", "null").text(), "invalid type: null, expected string or map"},
        {c.with("pvpMode", "0").text(), "invalid type: integer `0`, expected string or map"},
        {c.with("pvpMode", R"({"justice":null})").text(), "ok"},
        {c.with("pvpMode", R"({"justice":null,"all":null})").text(), "invalid value: map, expected map with a single key"},
        {c.with("isGameMaster", "null").text(), "invalid type: null, expected a boolean"},
        {c.with("isGameMaster", "1").text(), "invalid type: integer `1`, expected a boolean"},
        {c.with("id", q("abc")).text(), "ok"},
        {c.with("id", q("")).text(), "ok"},
        {c.with("level", "-1").text(), "invalid value: integer `-1`, expected u32"},
        {c.with("rank", "-1").text(), "ok"},
        {c.with("sceneId", "4294967295").text(), "ok"},
        {c.with("skillLevels", R"([{"skillId":7}])").text(), "missing field `level`"},
        {c.with("skillLevels", R"([{"skillId":7,"level":3,"rank":1}])").text(), "ok"},
        {c.with("skillLevels", "[[7]]").text(), "invalid length 1, expected struct CharacterSkillLevelDto with 2 elements"},
        {c.with("spawn", R"({"x":1,"y":2,"z":3})").text(), "missing field `yawDegrees`"},
        {c.with("stats", "{}").text(), "missing field `activityPoints`"},
        {c.with("money", "5").with("guild", "{}").text(), "ok"},
        {c.plus("name", q("again")).text(), "duplicate field `name`"},
        {c.with("pvpEnabled", "false").plus("pvpEnabled", "false").text(), "duplicate field `pvpEnabled`"},
    };
    // The input is printed on failure, because the line number alone would not tell which row
    // broke.
    for (const auto& k : cases) EXPECT_EQ(outcome<CharacterDto>(k.text), k.result) << k.text;

    // The table proves only that these inputs are accepted, so the decoded values are checked
    // separately here.
    const auto picked = decode<CharacterDto>(c.with("hotkeyAssignments", "[null,1203,null,5]").text());
    EXPECT_EQ(picked.hotkey_assignments[1], 1203u);
    EXPECT_FALSE(picked.hotkey_assignments[2]);
    // Zero has to arrive as a present value. An empty optional would not equal 0u, so the check
    // tells "zero" from "not given".
    EXPECT_EQ(decode<CharacterDto>(c.with("experienceForNextLevel", "0").text()).experience_for_next_level, 0u);
    EXPECT_EQ(decode<CharacterDto>(c.with("pvpMode", R"({"justice":null})").text()).pvp_mode, PvpMode::Justice);
    EXPECT_EQ(decode<CharacterDto>(c.with("id", q("abc")).text()).id, "abc");
}

TEST(CharacterDto, ArrayFormLengths) {
    const Obj full = character_full();
    // The count in this text is the number of fields in CharacterDto, so adding a field means
    // updating it here and in the row that expects "ok".
    const std::string expect = ", expected struct CharacterDto with 30 elements";
    struct Len {
        std::size_t elements;
        std::string result;
    };
    // The length in the message is not always the number of elements sent. Arrays of 8 and 29
    // report their own size, but 1 and 2 both report 4, so the expected text is written out per
    // row and cannot be computed from `elements`.
    const Len cases[] = {
        {30, "ok"},
        {29, "invalid length 29" + expect},
        {8, "invalid length 8" + expect},
        {2, "invalid length 4" + expect},
        {1, "invalid length 4" + expect},
        {0, "invalid length 0" + expect},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<CharacterDto>(full.array(k.elements)), k.result) << k.elements;
    // One element too many is also an error, with different wording from an array that is too
    // short.
    EXPECT_EQ(outcome<CharacterDto>(full.with("extra", "1").array()), "invalid length 31, expected 30 elements in sequence");
    // The same 31 elements read through `from_text` give another message, so code that matches on
    // error text has to know which route was used.
    auto from_text = engine::json::from_text<CharacterDto>(full.with("extra", "1").array());
    ASSERT_FALSE(from_text);
    EXPECT_EQ(from_text.error().text(), "trailing characters");
}

TEST(PvpMode, WritesItsWireString) {
    // `to_text` yields a JSON value with its quotes, whereas `wire_name` further down gives the
    // bare word.
    EXPECT_EQ(engine::json::to_text(PvpMode::AllianceTerritory), "\"allianceTerritory\"");
    EXPECT_EQ(engine::json::to_text(PvpMode::Peace), "\"peace\"");
    EXPECT_EQ(engine::json::wire_name(PvpMode::All), "all");
}

TEST(CharacterStatsDto, FieldRules) {
    const Obj s = stats();
    // A missing `sinValue` is accepted but a null one is not, so having a default does not make a
    // member nullable. The tag map has no such default and must be present, though it may be
    // empty. The i32 limit is probed with 2147483648, one more than fits. With both `atk` and
    // `str` gone the error names `atk` alone, since decoding stops at the first problem. The
    // 16-element array is expected to report length 17, so lengths are again literal text.
    const Case cases[] = {
        {s.without("sinValue").text(), "ok"},
        {s.with("sinValue", "null").text(), "invalid type: null, expected i32"},
        {s.with("sinValue", "-5").text(), "ok"},
        {s.with("godPowerValuesByTag", "{}").text(), "ok"},
        {s.without("godPowerValuesByTag").text(), "missing field `godPowerValuesByTag`"},
        {s.with("godPowerValuesByTag", "null").text(), "invalid type: null, expected a map"},
        {s.with("godPowerValuesByTag", "[]").text(), "invalid type: sequence, expected a map"},
        {s.with("godPowerValuesByTag", R"({"a":1.5})").text(), "invalid type: floating point `1.5`, expected i32"},
        {s.with("blockRatePercent", "12").text(), "ok"},
        {s.with("blockRatePercent", "null").text(), "invalid type: null, expected f32"},
        {s.with("blockRatePercent", q("12")).text(), "invalid type: string \"12\", expected f32"},
        {s.with("atk", "1.5").text(), "invalid type: floating point `1.5`, expected i32"},
        {s.with("maxHp", "-1").text(), "ok"},
        {s.with("maxHp", "2147483648").text(), "invalid value: integer `2147483648`, expected i32"},
        {s.with("level", "5").with("hp", "1").text(), "ok"},
        {s.without("atk").without("str").text(), "missing field `atk`"},
        {"{}", "missing field `activityPoints`"},
        {"true", "invalid type: boolean `true`, expected struct CharacterStatsDto"},
        {s.plus("sinValue", "1").text(), "duplicate field `sinValue`"},
        {s.array(5), "invalid length 5, expected struct CharacterStatsDto with 33 elements"},
        {s.array(16), "invalid length 17, expected struct CharacterStatsDto with 33 elements"},
        {s.array(32), "invalid length 32, expected struct CharacterStatsDto with 33 elements"},
        {s.array(), "ok"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<CharacterStatsDto>(k.text), k.result) << k.text;

    // The default that stands in for the missing key is 0.
    EXPECT_EQ(decode<CharacterStatsDto>(s.without("sinValue").text()).sin_value, 0);
    // Repeated keys are treated differently inside a map: a struct rejects them, but here the
    // later value wins, so "a" ends as 2 and not 1.
    const auto tags = decode<CharacterStatsDto>(s.with("godPowerValuesByTag", R"({"a":1,"":-2,"a":2})").text());
    EXPECT_EQ(tags.god_power_values_by_tag, (std::map<std::string, std::int32_t>{{"a", 2}, {"", -2}}));
    // A whole number is accepted for a float member and becomes 12.0, although the reverse, 1.5
    // for an integer member, is refused above.
    EXPECT_EQ(decode<CharacterStatsDto>(s.with("blockRatePercent", "12").text()).block_rate_percent, 12.0f);
    EXPECT_EQ(decode<CharacterStatsDto>(s.with("blockRatePercent", "12.5").text()).block_rate_percent, 12.5f);
    EXPECT_TRUE(round_trips<CharacterStatsDto>(s.text()));
}

}  // namespace
