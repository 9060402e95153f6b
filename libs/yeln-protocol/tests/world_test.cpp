/*
 * Fixes how world players, observed players, NPCs and mobs are read from JSON, with the mounts,
 * equipment, combat statuses, body stems and positions nested in them, and how NPC records are
 * written. Builder functions give full or minimal records; tests alter keys or cut the array form,
 * and decode or outcome shows the effect. The body stems are checked against exact text on their
 * own and inside the two records that carry them. Two kinds of optional field matter here: those
 * that an array may leave off as an object may, and those of an NPC, which an array must fill with
 * null.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/mob.hpp"
#include "yeln_protocol/npc.hpp"
#include "yeln_protocol/world.hpp"

namespace {

using namespace fixtures;
using namespace yeln_protocol::world;
using yeln_protocol::StatusKind;
using yeln_protocol::mob::WorldMobDto;
using yeln_protocol::npc::WorldNpcDto;

// A row gives an input and the complete string expected from outcome, so both the kind of error
// and its wording are fixed.
struct Case {
    std::string text;
    std::string result;
};

// This is the object form of a position. observed_player_full() uses [1,2,3] instead, so both
// forms are read.
const char* POSITION = R"({"x":1,"y":2,"z":3})";

// These are the five required keys; the other five of the record's ten have defaults. The four
// backslashes in the source are two in the JSON text and one after decoding.
Obj world_player() {
    return {{"character", character_min().text()}, {"position", POSITION}, {"sceneId", "100"},
            {"scenePath", q("MAP\\\\100.SCE")}, {"yawDegrees", "90"}};
}

// Every key of an observed player, in table order.
Obj observed_player_full() {
    // The array cases rely on these positions: pvpEnabled to sinValue take 11 to 14, isGameMaster
    // 15, yawDegrees 23, and the seven fields from activeMount on take 24 to 30. The equipment
    // list mixes an array that sets the fourth field with an object that leaves it out.
    return {{"characterId", q("abc")}, {"name", q("Bo")}, {"classIndex", "-1"}, {"classId", "2"},
            {"level", "3"}, {"genderIndex", "0"}, {"hairColorIndex", "1"}, {"hairIndex", "2"},
            {"styleIndex", "3"}, {"style2Index", "4"}, {"regionIndex", "5"}, {"pvpEnabled", "true"},
            {"pvpMode", q("realm")}, {"grace", "7"}, {"sinValue", "-2"}, {"isGameMaster", "true"},
            {"currentHp", "-1"}, {"maxHp", "100"}, {"currentMp", "5"}, {"maxMp", "50"},
            {"position", "[1,2,3]"}, {"sceneId", "100"}, {"scenePath", q("MAP")}, {"yawDegrees", "90"},
            {"activeMount", R"({"bodyStem":"B","bodyTextureStem":"BT"})"}, {"taxiHostCharacterId", q("host")},
            {"taxiSeatIndex", "255"}, {"pendingLogoutSeconds", "10"},
            {"equipment", R"([["body","S","ST",true],{"slotKey":"helmet","equipmentStem":"H","equipmentTextureStem":"HT"}])"},
            {"activeCombatStatuses", R"([{"casterCharacterId":"c","skillId":1,"actionName":"A","remainingDurationSeconds":3,"kind":"debuff"}])"},
            {"organization", R"({"title":"Sir","guildName":"G"})"}};
}

// Only the twenty required keys.
Obj observed_player() {
    // Taking eleven keys from the full 31 keeps the remaining ones in table order. without returns
    // a changed copy, so its result has to be assigned back.
    Obj o = observed_player_full();
    for (const char* key : {"pvpEnabled", "pvpMode", "grace", "sinValue", "activeMount", "taxiHostCharacterId",
                            "taxiSeatIndex", "pendingLogoutSeconds", "equipment", "activeCombatStatuses",
                            "organization"})
        o = o.without(key);
    return o;
}

TEST(WorldPlayerDto, PresenceAndNesting) {
    const Obj w = world_player();
    const auto p = decode<WorldPlayerDto>(w.text());
    EXPECT_FALSE(p.active_mount);
    EXPECT_FALSE(p.taxi_host_character_id);
    EXPECT_FALSE(p.taxi_seat_index);
    EXPECT_FALSE(p.pending_logout_seconds);
    // A missing organization gives a record with empty labels, not an empty optional. That is why
    // null is refused for it in the table below, while activeMount accepts null.
    EXPECT_EQ(p.organization, yeln_protocol::guild::PlayerOrganizationDto{});
    EXPECT_EQ(p.yaw_degrees, 90.0f);
    EXPECT_EQ(p.character.name, "Ayla");

    const std::string expect = ", expected struct WorldPlayerDto with 10 elements";
    // A mount given as two stems fails here on instanceId, while an observed player accepts that
    // same text. taxiSeatIndex is a u8, so 255 passes and 256 does not. A repeated key is refused
    // even when both values are null. With yawDegrees and character both gone, the error names
    // character, which comes first in the record. Five elements pass because the other fields have
    // defaults; the last row has 5 + 4 + 1 + 1 = 11 and is one too long.
    const Case cases[] = {
        {w.with("organization", "{}").text(), "ok"},
        {w.with("organization", "null").text(), "invalid type: null, expected struct PlayerOrganizationDto"},
        {w.with("activeMount", "null").text(), "ok"},
        {w.with("activeMount", R"({"bodyStem":"B","bodyTextureStem":"BT"})").text(), "missing field `instanceId`"},
        {w.with("activeMount", mount().text()).text(), "ok"},
        {w.with("taxiSeatIndex", "255").text(), "ok"},
        {w.with("taxiSeatIndex", "256").text(), "invalid value: integer `256`, expected u8"},
        {w.with("taxiSeatIndex", "-1").text(), "invalid value: integer `-1`, expected u8"},
        {w.with("character", character_min().without("name").text()).text(), "missing field `name`"},
        {w.with("position", "[1,2]").text(), "invalid length 2, expected struct WorldPosition with 3 elements"},
        {w.without("yawDegrees").without("character").text(), "missing field `character`"},
        {w.plus("taxiSeatIndex", "null").plus("taxiSeatIndex", "null").text(), "duplicate field `taxiSeatIndex`"},
        {w.array(5), "ok"},
        {w.array(4), "invalid length 4" + expect},
        {w.with("activeMount", "null").with("taxiHostCharacterId", "null").with("taxiSeatIndex", "1")
             .with("pendingLogoutSeconds", "5").with("organization", "[]").with("x", "0").array(),
         "invalid length 11, expected 10 elements in sequence"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<WorldPlayerDto>(k.text), k.result) << k.text;
    EXPECT_TRUE(round_trips<WorldPlayerDto>(w.with("activeMount", mount().text()).with("taxiSeatIndex", "2").text()));
}

TEST(ObservedPlayerDto, PresenceAndNesting) {
    const Obj o = observed_player();
    const auto p = decode<ObservedPlayerDto>(o.text());
    // Without their keys the combat fields fall back to off, Peace, 0 and 0, and the two lists
    // further down to empty ones.
    EXPECT_FALSE(p.pvp_enabled);
    EXPECT_EQ(p.pvp_mode, yeln_protocol::character::PvpMode::Peace);
    EXPECT_EQ(p.grace, 0);
    EXPECT_EQ(p.sin_value, 0);
    EXPECT_FALSE(p.active_mount);
    EXPECT_FALSE(p.taxi_host_character_id);
    EXPECT_FALSE(p.taxi_seat_index);
    EXPECT_FALSE(p.pending_logout_seconds);
    EXPECT_TRUE(p.equipment.empty());
    EXPECT_TRUE(p.active_combat_statuses.empty());
    EXPECT_EQ(p.character_id, "abc");
    // Class index and current health are signed, and -1 is kept as sent, not clamped to zero.
    EXPECT_EQ(p.class_index, -1);
    EXPECT_EQ(p.current_hp, -1);

    const auto full = decode<ObservedPlayerDto>(observed_player_full().text());
    ASSERT_EQ(full.equipment.size(), 2u);
    // The first item sends true as its fourth element. The second has no hideHair key and gets the
    // default, false.
    EXPECT_TRUE(full.equipment[0].hide_hair);
    EXPECT_FALSE(full.equipment[1].hide_hair);
    ASSERT_EQ(full.active_combat_statuses.size(), 1u);
    EXPECT_EQ(full.active_combat_statuses[0].kind, StatusKind::Debuff);
    EXPECT_EQ(full.active_combat_statuses[0].remaining_duration_seconds, 3.0f);
    EXPECT_EQ(full.organization.guild_name, "G");
    EXPECT_FALSE(full.organization.legion_name);
    EXPECT_EQ(full.taxi_seat_index, 255);
    EXPECT_TRUE(round_trips<ObservedPlayerDto>(observed_player_full().text()));

    const Obj f = observed_player_full();
    const std::string expect = ", expected struct ObservedPlayerDto with 31 elements";
    // Everything but kind is present. One row below cuts off the closing brace with substr, adds a
    // kind entry and closes the object again.
    const std::string status = R"({"casterCharacterId":"c","skillId":1,"actionName":"A","remainingDurationSeconds":3})";
    // Eleven elements end before pvpEnabled. Positions 11 to 14 have defaults, so the first
    // required gap is isGameMaster and the error says 15, the same as for fifteen elements. Ten
    // lack regionIndex and say 10. Twenty-four reach yawDegrees and pass, as the seven fields
    // after it have defaults. Unknown keys such as id, mount and stats are ignored in an object.
    // With two variants the message joins them by "or" and has no "one of".
    const Case cases[] = {
        {o.with("activeMount", R"({"bodyStem":"B","bodyTextureStem":"BT"})").text(), "ok"},
        {o.without("isGameMaster").text(), "missing field `isGameMaster`"},
        {o.without("classId").without("isGameMaster").text(), "missing field `classId`"},
        {o.with("level", "-1").text(), "invalid value: integer `-1`, expected u32"},
        {o.with("pvpEnabled", "null").text(), "invalid type: null, expected a boolean"},
        {o.with("grace", "null").text(), "invalid type: null, expected i32"},
        {o.with("equipment", "null").text(), "invalid type: null, expected a sequence"},
        {o.with("activeCombatStatuses", "[" + status + "]").text(), "missing field `kind`"},
        {o.with("activeCombatStatuses", "[" + status.substr(0, status.size() - 1) + R"(,"kind":"Buff"})" + "]").text(),
         "unknown variant `Buff`, expected `buff` or `debuff`"},
        {o.with("id", "1").with("mount", "{}").with("stats", "[]").text(), "ok"},
        {o.with("taxiSeatIndex", "256").text(), "invalid value: integer `256`, expected u8"},
        {f.array(), "ok"},
        {f.array(24), "ok"},
        {f.array(23), "invalid length 23" + expect},
        {f.array(15), "invalid length 15" + expect},
        {f.array(11), "invalid length 15" + expect},
        {f.array(10), "invalid length 10" + expect},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<ObservedPlayerDto>(k.text), k.result) << k.text;
}

TEST(ObservedParts, FieldRulesAndConversions) {
    // hideHair is last and has a default, so three elements pass and read as false, while two
    // fail. Neither null nor 0 stands in for false.
    const Obj e = {{"slotKey", q("body")}, {"equipmentStem", q("S")}, {"equipmentTextureStem", q("T")},
                   {"hideHair", "true"}};
    const Case equipment[] = {
        {e.without("hideHair").text(), "ok"},
        {e.with("hideHair", "null").text(), "invalid type: null, expected a boolean"},
        {e.with("hideHair", "0").text(), "invalid type: integer `0`, expected a boolean"},
        {e.array(), "ok"},
        {e.array(3), "ok"},
        {e.array(2), "invalid length 2, expected struct ObservedEquipmentDto with 4 elements"},
    };
    for (const auto& k : equipment) EXPECT_EQ(outcome<ObservedEquipmentDto>(k.text), k.result) << k.text;
    EXPECT_FALSE(decode<ObservedEquipmentDto>(e.array(3)).hide_hair);
    EXPECT_EQ(outcome<ObservedMountDto>(R"(["B"])"), "invalid length 1, expected struct ObservedMountDto with 2 elements");
    EXPECT_EQ(outcome<ObservedCombatStatusDto>(R"(["c",1,"A",3])"),
              "invalid length 4, expected struct ObservedCombatStatusDto with 5 elements");
    EXPECT_EQ(outcome<ObservedCombatStatusDto>(R"(["c",1,"A",3,"buff"])"), "ok");

    // The conversion takes two texts from the full mount record, its body stem and texture stem.
    // The expected values are those set by the mount() fixture.
    const auto full_mount = decode<yeln_protocol::items::CharacterMountDto>(mount().text());
    const auto looks = observed_mount_from(full_mount);
    EXPECT_EQ(looks, (ObservedMountDto{"MOUNT_BODY010", "MOUNT_TEX010"}));
    // The record is filled by position, so these nine values must follow the order of its members;
    // a member inserted among them would shift the rest. The observed form keeps the last four:
    // slot, both stems and the hair flag.
    const yeln_protocol::items::CosmeticEquipmentDto hat{"i", "t", "Hat", "d", "p", "helmet", "H", "HT", true};
    EXPECT_EQ(observed_equipment_from(hat), (ObservedEquipmentDto{"helmet", "H", "HT", true}));
}

// Eleven keys are enough in object form, although the record has 42 fields. The array form has no
// such short version.
Obj npc_min() {
    return {{"bodyMode", q("npc_archetype")}, {"displayName", q("Guard")}, {"hiddenMeshNames", "[]"},
            {"iconId", "3"}, {"id", q("n1")}, {"kind", q("npc")}, {"mapX", "256"}, {"mapY", "0"},
            {"position", POSITION}, {"sceneId", "100"}, {"scenePath", q("MAP")}};
}

TEST(WorldNpcDto, FieldRules) {
    const Obj n = npc_min();
    const auto min = decode<WorldNpcDto>(n.text());
    // EXPECT_FALSE on an optional asks whether a value is present, so these lines check that
    // nothing was filled in. An optional holding false would fail the show_weapon line.
    EXPECT_FALSE(min.stems.npc_body_stem);
    EXPECT_FALSE(min.stems.player_shield_stem);
    EXPECT_FALSE(min.show_weapon);
    EXPECT_FALSE(min.source_path);
    EXPECT_FALSE(min.source_tooltip);
    EXPECT_FALSE(min.yaw_degrees);
    EXPECT_EQ(min.map_x, 256u);
    // A false that was sent differs from no value at all: the optional holds false here and is
    // empty in the minimal record. Testing the optional in a condition tells just whether
    // something was sent.
    EXPECT_EQ(decode<WorldNpcDto>(n.with("showWeapon", "false").text()).show_weapon, false);
    EXPECT_EQ(decode<WorldNpcDto>(n.with("playerHeadStem", q("")).text()).stems.player_head_stem,
              std::string());

    const WorldNpcDto full = decode<WorldNpcDto>(
        n.with("npcBodyStem", q("NPC_01000020")).with("yawDegrees", "45").with("showWeapon", "true").text());
    const std::string written = engine::json::to_text(full);
    // bodyMode is read as plain text, so an unknown mode is accepted, while sceneId must be a
    // number and the text "100" is not converted. Eight elements end with mapY. Position 8,
    // mountAnimationOverride, may be missing as a key but not as an element, so the error says 8.
    const Case cases[] = {
        {n.with("showWeapon", "null").text(), "ok"},
        {n.with("showWeapon", "1").text(), "invalid type: integer `1`, expected a boolean"},
        {n.with("yawDegrees", "null").text(), "ok"},
        {n.with("bodyMode", q("anything")).text(), "ok"},
        {n.without("hiddenMeshNames").text(), "missing field `hiddenMeshNames`"},
        {n.with("mapX", "-1").text(), "invalid value: integer `-1`, expected u32"},
        {n.with("sceneId", q("100")).text(), "invalid type: string \"100\", expected u32"},
        {n.without("id").without("kind").text(), "missing field `id`"},
        {n.with("rotationDegrees", "5").with("npcId", "1").text(), "ok"},
        {n.plus("mountBodyStem", "null").plus("mountBodyStem", q("x")).text(), "duplicate field `mountBodyStem`"},
        {n.array(8), "invalid length 8, expected struct WorldNpcDto with 42 elements"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<WorldNpcDto>(k.text), k.result) << k.text;
    EXPECT_TRUE(round_trips<WorldNpcDto>(written));
    // The input named fourteen keys, eleven from npc_min() and three added, yet 42 are written.
    // The writer puts out an entry even for an optional that holds nothing.
    EXPECT_EQ(engine::json::Document::parse(written)->root().size(), 42u);

    // The array form needs all 42 elements, optional ones as null.
    std::string positional = "[\"player_body\",\"N\",[\"a\"],1,\"id\",\"service\",1,2";
    // Eight elements stand before the loop and the 27 body stems get a null apiece. Position,
    // scene id, scene path and three more nulls bring the count to 41, so the accepted text needs
    // one more null and the other is closed one short.
    for (int i = 0; i < 27; ++i) positional += ",null";
    positional += R"(,[1,2,3],100,"MAP",null,null,null)";
    EXPECT_EQ(outcome<WorldNpcDto>(positional + ",null]"), "ok");
    EXPECT_EQ(outcome<WorldNpcDto>(positional + "]"), "invalid length 41, expected struct WorldNpcDto with 42 elements");
    // One bad record fails the whole list, and its error comes through without saying which entry
    // it was.
    EXPECT_EQ(outcome<std::vector<WorldNpcDto>>("[" + n.text() + "," + n.without("kind").text() + "]"),
              "missing field `kind`");
}

// Each body key with a value of its own, in the record's order: a key read
// into another member, or written in another place, shows.
Obj body_stems() {
    // These are the 27 stem fields that the positional NPC text above fills with null. The
    // comparison with written text depends on their order, so a new key has to go in at its place
    // in the record.
    return {{"mountAnimationOverride", q("ride_b")},   {"mountArmorStem", q("MOUNT_ARMOR401")},
            {"mountBodyStem", q("MOUNT_BODY401")},     {"npcBodyStem", q("NPC_01000020")},
            {"npcBodyTexture", q("NPC_0100002001")},   {"playerBodyStem", q("M_BODY12001")},
            {"playerBodyTexture", q("M_BODY1200132")}, {"playerCloakStem", q("M_CLOAK1")},
            {"playerCloakTexture", q("M_CLOAK101")},   {"playerFootStem", q("M_FOOTA11002")},
            {"playerFootTexture", q("M_FOOT1100201")}, {"playerFramePrefixOverride", q("PH102")},
            {"playerHairStem", q("M_HAIR3")},          {"playerHairTexture", q("M_HAIR301")},
            {"playerHandStem", q("M_HANDA12001")},     {"playerHandTexture", q("M_HAND1200101")},
            {"playerHeadStem", q("M_HEAD10003")},      {"playerHeadTexture", q("M_HEAD1000301")},
            {"playerPantsStem", q("M_PANTS12001")},    {"playerPantsTexture", q("M_PANTS1200104")},
            {"playerShoulderStem", q("S11001")},       {"playerShoulderTexture", q("S1100108")},
            {"playerHelmetStem", q("H11005")},         {"playerHelmetTexture", q("H1100553")},
            {"playerWeaponStem", q("W17A007")},        {"playerBackStem", q("B10001")},
            {"playerShieldStem", q("W20E220")}};
}

TEST(NpcBodyStems, GoldenTextAndFlatInTheRecordsThatCarryIt) {
    using yeln_protocol::client_to_server::NpcPlacementUpdate;
    using yeln_protocol::npc::NpcBodyStems;
    const Obj golden = body_stems();
    const auto stems = decode<NpcBodyStems>(golden.text());
    EXPECT_EQ(stems.mount_animation_override, "ride_b");
    EXPECT_EQ(stems.npc_body_stem, "NPC_01000020");
    EXPECT_EQ(stems.player_frame_prefix_override, "PH102");
    EXPECT_EQ(stems.player_shield_stem, "W20E220");
    // Compares text and not values, so the order of the keys and the spacing are fixed as well.
    EXPECT_EQ(engine::json::to_text(stems), golden.text());

    // A placement holds the same members between "mapY" and "position", in
    // its text and in its array form.
    WorldNpcDto npc = decode<WorldNpcDto>(npc_min().text());
    npc.stems = stems;
    // Removing the outer braces leaves the members as one run of text, which can then be searched
    // for inside the larger object.
    const std::string members = golden.text().substr(1, golden.text().size() - 2);
    const std::string written = engine::json::to_text(npc);
    EXPECT_NE(written.find(R"("mapY":0,)" + members + R"(,"position":)"), std::string::npos) << written;
    EXPECT_EQ(decode<WorldNpcDto>(written).stems, stems);
    // The same is done with the brackets of the array form. Eight values before the run, 27 in it
    // and seven after it make the 42 that an NPC array needs.
    const std::string values = golden.array().substr(1, golden.array().size() - 2);
    const std::string positional = R"(["npc_archetype","Guard",[],3,"n1","npc",256,0,)" + values +
                                   R"(,[1,2,3],100,"MAP",null,null,null,null])";
    EXPECT_EQ(decode<WorldNpcDto>(positional).stems, stems);

    // The editor's update writes them flat too, in its own order, and reads them back whole.
    NpcPlacementUpdate update;
    update.stems = stems;
    const std::string update_text = engine::json::to_text(update);
    // In this record the NPC stems come straight after bodyMode, and the two overrides stand
    // together before hiddenMeshNames. The stems record itself starts with mountAnimationOverride,
    // so searching for its text as one run would fail here.
    EXPECT_NE(
        update_text.find(R"("bodyMode":"","npcBodyStem":"NPC_01000020","npcBodyTexture":"NPC_0100002001",)"),
        std::string::npos)
        << update_text;
    EXPECT_NE(
        update_text.find(
            R"("mountAnimationOverride":"ride_b","playerFramePrefixOverride":"PH102","hiddenMeshNames")"),
        std::string::npos)
        << update_text;
    // The two searches cover just parts of the written text; reading it back compares the stems in
    // full.
    EXPECT_EQ(decode<NpcPlacementUpdate>(update_text).stems, stems);
}

// Several values are at a limit or unusual and must still be accepted: level is the largest u32,
// currentHp is below zero, and the owner id is not a UUID. mobBodyTexture is a JSON null and not a
// text, because it does not go through q.
Obj mob() {
    return {{"actionSerial", "1"}, {"aggro", q("passive")}, {"currentHp", "-1"}, {"currentMp", "0"},
            {"displayName", q("Wolf")}, {"id", q("m1")}, {"level", "4294967295"}, {"maxHp", "10"},
            {"maxMp", "0"}, {"mobBodyStem", q("MOB_01")}, {"mobBodyTexture", "null"}, {"position", POSITION},
            {"sceneId", "100"}, {"scenePath", q("MAP")}, {"state", q("Walk")},
            {"summonOwnerCharacterId", q("not-a-uuid")}, {"summonMode", q("")}, {"yawDegrees", "90"}};
}

TEST(WorldMobDto, FieldRules) {
    const Obj m = mob();
    const auto full = decode<WorldMobDto>(m.text());
    EXPECT_EQ(full.state, "Walk");
    EXPECT_EQ(full.summon_mode, std::string());
    EXPECT_EQ(full.summon_owner_character_id, "not-a-uuid");
    EXPECT_EQ(full.current_hp, -1);
    EXPECT_EQ(full.yaw_degrees, 90.0f);
    EXPECT_FALSE(full.mob_body_texture);
    // Leaving out the texture and both summon fields is valid, and the summon fields then read as
    // absent. Null is accepted for summonMode too.
    const auto min = decode<WorldMobDto>(m.without("mobBodyTexture").without("summonOwnerCharacterId")
                                             .without("summonMode").text());
    EXPECT_FALSE(min.summon_mode);
    EXPECT_FALSE(min.summon_owner_character_id);

    const std::string expect = ", expected struct WorldMobDto with 18 elements";
    // mobBodyTexture at position 10 and the summon fields at 15 and 16 have defaults. Ten elements
    // therefore fail at position 11, the required position field, and fifteen fail at 17,
    // yawDegrees, just as seventeen do. Since yawDegrees is required and last, an array can't
    // leave off its tail. Extra keys in an object are ignored, but a nineteenth element is
    // refused.
    const Case cases[] = {
        {"{}", "missing field `actionSerial`"},
        {m.without("yawDegrees").text(), "missing field `yawDegrees`"},
        {m.without("position").text(), "missing field `position`"},
        {m.with("summonMode", "null").text(), "ok"},
        {m.with("level", "-1").text(), "invalid value: integer `-1`, expected u32"},
        {m.with("aggro", "3").text(), "invalid type: integer `3`, expected a string"},
        {m.with("state", "null").text(), "invalid type: null, expected a string"},
        {m.with("position", R"({"x":1,"y":2})").text(), "missing field `z`"},
        {m.with("hp", "1").with("name", "2").text(), "ok"},
        {m.with("summonMode", "null").plus("summonMode", "null").text(), "duplicate field `summonMode`"},
        {"[]", "invalid length 0" + expect},
        {m.array(10), "invalid length 11" + expect},
        {m.array(15), "invalid length 17" + expect},
        {m.array(17), "invalid length 17" + expect},
        {m.array(), "ok"},
        {m.with("x", "1").array(), "invalid length 19, expected 18 elements in sequence"},
        {"\"wolf\"", "invalid type: string \"wolf\", expected struct WorldMobDto"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<WorldMobDto>(k.text), k.result) << k.text;
    // The bad mob sits between two good ones. Reading has to fail with its error, not skip it or
    // return the mobs around it.
    EXPECT_EQ(outcome<std::vector<WorldMobDto>>("[" + m.text() + "," + m.without("state").text() + "," + m.text() + "]"),
              "missing field `state`");
    EXPECT_TRUE(round_trips<WorldMobDto>(m.text()));
}

}  // namespace
