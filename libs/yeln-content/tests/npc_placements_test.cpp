/*
 * Feeds small JSON databases to the NPC placement parser and checks both the exact reading errors
 * and the records that come out. Text is built by entry() and database(), goes through the parser,
 * and comes back as a status string from outcome() or as one record from resolved(). A successful
 * result maps numeric scene ids to lists of placements, and the parser adds a built-in list for
 * the Legion station even when the input has no scenes. The last test loads the embedded database
 * instead of text built here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "yeln_content/npcs.hpp"

namespace npcs = yeln_content::npcs;
using npcs::NpcBodyMode;

namespace {

// One entry with the six required keys and the given extra members.
std::string entry(std::string_view extra = "", std::string_view scene = "10300", std::string_view id = "p") {
    // Doubled braces are literal ones to fmt. The comma is written only when extra has text, so
    // the object stays valid JSON without it. The expected error columns depend on the length of
    // this text, so a change to it shifts them.
    return fmt::format(R"({{"placementId":"{}","sceneId":"{}","name":"N","iconId":16,"mapX":1,"mapY":2{}{}}})", id,
                       scene, extra.empty() ? "" : ",", extra);
}

// The member argument is the key in the scenes object and is separate from the sceneId inside an
// entry, so a test can make the two differ.
std::string database(std::string_view entries, std::string_view member = "10300") {
    return fmt::format(R"({{"scenes":{{"{}":{{"placements":[{}]}}}}}})", member, entries);
}

// Reduces a parse to one comparable string, either "ok" or the full error message with its prefix
// and position.
std::string outcome(std::string_view text) {
    const auto r = npcs::parse_npc_placements(text);
    return r ? std::string("ok") : r.error().message();
}

// The one record the database's single entry resolves to.
npcs::NpcPlacementDefinition resolved(std::string_view extra, std::uint32_t scene = 10300) {
    // The entry is filed under the default scene 10300; the scene argument chooses the list
    // searched afterwards.
    const auto r = npcs::parse_npc_placements(database(entry(extra)));
    if (!r) {
        // ADD_FAILURE records the failure without leaving the test, and the empty record lets a
        // table loop go on to its next row. The caller's own checks then run against default
        // values, so this message is the one to read first.
        ADD_FAILURE() << r.error().message();
        return {};
    }
    const auto found = r->find(scene);
    // An entry with an unusable scene id is dropped without an error, so a successful parse does
    // not prove that the record exists.
    if (found == r->end() || found->second.size() != 1) {
        ADD_FAILURE() << "no single record in scene " << scene << " for " << extra;
        return {};
    }
    return found->second.front();
}

// Adds the prefix that stands before the reader's message, so the table holds just the part that
// varies.
std::string err(std::string_view reader_message) {
    return "failed to parse embedded NPC placement database: " + std::string(reader_message);
}

}  // namespace

// Reading is strict on listed keys and lenient on others: a listed key given twice is an error,
// while an unlisted one may repeat or hold an object. Null is accepted for the five optional keys
// tried together here but not for hiddenMeshNames, which may be absent yet must be a list when
// present. Whole-number fields refuse 3.0, while the rotation takes both 270 and 270.5.
TEST(NpcPlacementDatabase, ReadingRules) {
    struct Case {
        const char* name;
        std::string text;
        std::string result;
    };
    // Columns count from 1 and name the last character read. For the null hiddenMeshNames,
    // database() puts 34 characters before the entry, entry() adds 78 up to and including the
    // comma, and the key, colon and null take 22, which gives 134. A missing field is reported at
    // the closing brace of its object, so column 19 is the end of the short text without scenes.
    const Case cases[] = {
        {"empty scenes", R"({"scenes":{}})", "ok"},
        {"no scenes", R"({"schemaVersion":1})", err("missing field `scenes` at line 1 column 19")},
        {"scene without placements", R"({"scenes":{"10":{"x":1}}})", err("missing field `placements` at line 1 column 23")},
        {"empty placements", database(""), "ok"},
        {"no hidden meshes", database(entry()), "ok"},
        {"null hidden meshes", database(entry(R"("hiddenMeshNames":null)")),
         err("invalid type: null, expected a sequence at line 1 column 134")},
        {"every optional key null",
         database(entry(R"("bodyMode":null,"npcId":null,"showWeapon":null,"rotationDegrees":null,"kind":null)")), "ok"},
        {"icon -1", database(R"({"placementId":"p","sceneId":"1","name":"N","iconId":-1,"mapX":1,"mapY":2})"),
         err("invalid value: integer `-1`, expected u32 at line 1 column 89")},
        {"icon 3.0", database(R"({"placementId":"p","sceneId":"1","name":"N","iconId":3.0,"mapX":1,"mapY":2})"),
         err("invalid type: floating point `3.0`, expected u32 at line 1 column 90")},
        {"map x 1.5", database(R"({"placementId":"p","sceneId":"1","name":"N","iconId":1,"mapX":1.5,"mapY":2})"),
         err("invalid type: floating point `1.5`, expected u32 at line 1 column 99")},
        {"map y text", database(R"({"placementId":"p","sceneId":"1","name":"N","iconId":1,"mapX":1,"mapY":"4"})"),
         err("invalid type: string \"4\", expected u32 at line 1 column 108")},
        {"scene id number", database(R"({"placementId":"p","sceneId":10100,"name":"N","iconId":1,"mapX":1,"mapY":2})"),
         err("invalid type: integer `10100`, expected a string at line 1 column 68")},
        {"rotation 270", database(entry(R"("rotationDegrees":270)")), "ok"},
        {"rotation 270.5", database(entry(R"("rotationDegrees":270.5)")), "ok"},
        {"body mode capitals", database(entry(R"("bodyMode":"PLAYER_BODY")")),
         err("unknown variant `PLAYER_BODY`, expected `npc_archetype` or `player_body` at line 1 column 136")},
        {"unlisted keys skipped", database(entry(R"("schemaVersion":{"a":[1]},"note":"x","note":2)")), "ok"},
        {"listed key twice", database(entry(R"("kind":"npc","kind":"npc")")),
         err("duplicate field `kind` at line 1 column 131")},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.result) << c.name;

    // Each value is valid by itself, so the key left out below is the sole reason for the error.
    const std::pair<const char*, const char*> required[] = {{"placementId", "\"p\""}, {"sceneId", "\"1\""},
                                                            {"name", "\"N\""},        {"iconId", "1"},
                                                            {"mapX", "1"},              {"mapY", "2"}};
    for (const auto& [left_out, _] : required) {
        std::string members;
        for (const auto& [key, value] : required) {
            if (key == left_out) continue;
            members += fmt::format("{}\"{}\":{}", members.empty() ? "" : ",", key, value);
        }
        // A substring is searched because the column moves with the length of the member left out.
        EXPECT_NE(outcome(database("{" + members + "}")).find(fmt::format("missing field `{}`", left_out)),
                  std::string::npos)
            << left_out;
    }
}

// The repeated scene member replaces the earlier list as a whole instead of being appended to it,
// hence the single record. Unlike a repeated listed key inside an entry, it is no error.
TEST(NpcPlacementDatabase, LaterSceneMemberWins) {
    const auto text = R"({"scenes":{"10":{"placements":[)" + entry("", "10", "first") + R"(]},"10":{"placements":[)" +
                      entry("", "10", "second") + "]}}}";
    const auto r = npcs::parse_npc_placements(text);
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(r->at(10).size(), 1U);
    EXPECT_EQ(r->at(10).front().placement_id, "second");
}

TEST(NpcPlacements, EmptyDatabaseHoldsTheLegionStation) {
    const auto r = npcs::parse_npc_placements(R"({"scenes":{}})");
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(r->size(), 1U);
    const auto& station = r->at(npcs::LEGION_STATION_SCENE);
    // Names are compared in list order, and the checks below take records by index: 2 is the
    // adjutant and 9 the clay mine overseer. Adding or moving a station record can shift these
    // indexes.
    std::vector<std::string> names;
    for (const auto& p : station) names.push_back(p.display_name);
    EXPECT_EQ(names, (std::vector<std::string>{"Lumber Yard Overseer", "Material Master", "Legion Adjutant",
                                               "Defence Captain", "Quarry Overseer", "Encampment Teleporter",
                                               "Armourer", "Iron Mine Overseer", "Alchemist", "Clay Mine Overseer",
                                               "Jeweller"}));

    const auto& clay = station[9];
    EXPECT_EQ(clay.placement_id, "30400:76:143:16:clay-mine-overseer");  // the id keeps its own numbers
    EXPECT_EQ(clay.map_x, 86U);
    EXPECT_EQ(clay.map_y, 154U);
    // Map x becomes x and map y becomes z; the middle component is 0.
    EXPECT_EQ(clay.position, glm::vec3(86.0f, 0.0f, 154.0f));
    EXPECT_EQ(clay.scene_path, "MAP\\30400.SCE");
    EXPECT_EQ(clay.kind, "npc");
    EXPECT_EQ(clay.icon_id, 16U);
    EXPECT_EQ(clay.rotation_degrees, 270.0f);
    EXPECT_EQ(clay.body_mode, NpcBodyMode::NpcArchetype);
    EXPECT_EQ(clay.show_weapon, false);
    EXPECT_EQ(clay.stems.npc_body_stem, "NPC_01001075");
    EXPECT_EQ(clay.source_path, "CONFIG\\MBUILDINGNPC.XML");
    EXPECT_EQ(clay.source_tooltip, "Clay Mine Overseer");
    // This asks whether the optional holds a value, not whether its text is empty.
    EXPECT_FALSE(clay.client_placement_id);
    EXPECT_FALSE(clay.stems.player_body_stem);

    const auto& adjutant = station[2];
    EXPECT_EQ(adjutant.placement_id, "30400:161:77:16:legion-adjutant");
    EXPECT_EQ(adjutant.body_mode, NpcBodyMode::PlayerBody);
    EXPECT_EQ(adjutant.show_weapon, true);
    // A player body carries no archetype stem. Parts that were not given stay unset, so the mount
    // body below does not bring a mount armour stem with it.
    EXPECT_FALSE(adjutant.stems.npc_body_stem);
    EXPECT_EQ(adjutant.stems.mount_body_stem, "MOUNT_BODY401");
    EXPECT_FALSE(adjutant.stems.mount_armor_stem);
    EXPECT_EQ(adjutant.stems.player_body_texture, "M_BODY1200132");
    EXPECT_EQ(adjutant.stems.player_helmet_texture, "H1100553");
    EXPECT_EQ(adjutant.stems.player_weapon_stem, "W17A007");
    EXPECT_EQ(adjutant.stems.player_shield_stem, "W20E220");
    EXPECT_FALSE(adjutant.stems.player_hair_stem);
    EXPECT_FALSE(adjutant.stems.player_back_stem);
}

TEST(NpcPlacements, SceneIdText) {
    struct Case {
        const char* scene_id;
        std::optional<std::uint32_t> filed_under;
    };
    // White space around the number is trimmed, U+3000 included, and one leading plus is allowed.
    // The rest must be digits that fit in 32 unsigned bits: 4294967295 is kept and 4294967296 is
    // dropped. A bad id drops its entry while the parse as a whole still succeeds.
    const Case cases[] = {
        {" 10300 ", 10300}, {"+10300", 10300}, {"\u300010300", 10300}, {"4294967295", 4294967295U},
        {"-5", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"++1", std::nullopt},
        {"10300a", std::nullopt}, {"4294967296", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = npcs::parse_npc_placements(database(entry("", c.scene_id)));
        ASSERT_TRUE(r) << r.error().message();
        // The station's list is always there; a dropped entry leaves nothing else.
        EXPECT_EQ(r->size(), c.filed_under ? 2U : 1U) << c.scene_id;
        // The optional is dereferenced only when set; for a dropped entry the size check above is
        // the whole test.
        if (c.filed_under) {
            EXPECT_EQ(r->count(*c.filed_under), 1U) << c.scene_id;
        }
    }
    // The entry's own scene decides, not the member it is listed under.
    const auto r = npcs::parse_npc_placements(database(entry("", "50"), "10"));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->count(50), 1U);
    // The path follows the entry's own scene too, 50 and not 10.
    EXPECT_EQ(r->at(50).front().scene_path, "MAP\\50.SCE");
    EXPECT_EQ(r->count(10), 0U);
}

TEST(NpcPlacements, NamesKindAndPosition) {
    struct Case {
        const char* extra;
        const char* display_name;
        const char* kind;
    };
    // The display name is the first of nameOverride, sourceTooltip and name that is not blank, and
    // it is trimmed: " Ovr " gives "Ovr". The \t stays two characters in the raw string and
    // becomes a tab when the JSON is read, so that tooltip is blank and "N" is used. The kind is
    // not trimmed, and becomes "npc" when absent or null.
    const Case cases[] = {
        {R"("nameOverride":"  ","sourceTooltip":"Mape")", "Mape", "npc"},
        {R"("nameOverride":" Ovr ","sourceTooltip":"Mape")", "Ovr", "npc"},
        {R"("sourceTooltip":"\t")", "N", "npc"},
        {R"("kind":" service ")", "N", " service "},
        {R"("kind":null)", "N", "npc"},
    };
    for (const auto& c : cases) {
        const auto p = resolved(c.extra);
        EXPECT_EQ(p.display_name, c.display_name) << c.extra;
        EXPECT_EQ(p.kind, c.kind) << c.extra;
    }
    const auto blank = npcs::parse_npc_placements(database(
        R"({"placementId":" p ","sceneId":"7","name":"  ","nameOverride":"","sourceTooltip":" ","iconId":3,"mapX":4,"mapY":5,"clientPlacementId":" c "})"));
    ASSERT_TRUE(blank);
    const auto& p = blank->at(7).front();
    // With all three name sources blank there is nothing left to fall back to, and the result is
    // an empty string, not an error.
    EXPECT_EQ(p.display_name, "");
    EXPECT_EQ(p.placement_id, " p ");  // as written
    // Unlike placement_id, the client id is trimmed.
    EXPECT_EQ(p.client_placement_id, "c");
    EXPECT_EQ(p.position, glm::vec3(4.0f, 0.0f, 5.0f));
    // A blank tooltip ends up unset rather than as an empty string.
    EXPECT_FALSE(p.source_tooltip);
}

// The stem depends on the mode. A playerBodyStem with text selects PlayerBody even against an
// explicit npc_archetype, and under PlayerBody the npcId gives no stem. A blank playerBodyStem
// counts as absent.
TEST(NpcPlacements, BodyModeAndArchetypeStem) {
    struct Case {
        const char* extra;
        NpcBodyMode mode;
        std::optional<std::string> stem;
    };
    // The npcId is normalised first: outer blanks, an .atm ending and underscores go, and letters
    // are raised, so " npc_0100_1074.atm " gives NPC_01001074. Bare digits get the NPC_ prefix,
    // while MOB is kept. Seven digits, or a letter among the digits, leave the stem unset without
    // an error.
    const Case cases[] = {
        {R"("npcId":"01001074")", NpcBodyMode::NpcArchetype, "NPC_01001074"},
        {R"("npcId":" npc_0100_1074.atm ")", NpcBodyMode::NpcArchetype, "NPC_01001074"},
        {R"("npcId":"MOB_02000004")", NpcBodyMode::NpcArchetype, "MOB_02000004"},
        {R"("npcId":"mob02000004")", NpcBodyMode::NpcArchetype, "MOB_02000004"},
        {R"("npcId":"0100107")", NpcBodyMode::NpcArchetype, std::nullopt},
        {R"("npcId":"NPC_0100107X")", NpcBodyMode::NpcArchetype, std::nullopt},
        {R"("npcId":".ATM")", NpcBodyMode::NpcArchetype, std::nullopt},
        {R"("npcId":null)", NpcBodyMode::NpcArchetype, std::nullopt},
        {R"("bodyMode":"npc_archetype","npcId":"01001074")", NpcBodyMode::NpcArchetype, "NPC_01001074"},
        {R"("bodyMode":"npc_archetype","playerBodyStem":"M_BODY23007","npcId":"01001074")", NpcBodyMode::PlayerBody,
         std::nullopt},
        {R"("bodyMode":"player_body","npcId":"01001074")", NpcBodyMode::PlayerBody, std::nullopt},
        {R"("playerBodyStem":"  ","npcId":"01001074")", NpcBodyMode::NpcArchetype, "NPC_01001074"},
    };
    for (const auto& c : cases) {
        const auto p = resolved(c.extra);
        EXPECT_EQ(p.body_mode, c.mode) << c.extra;
        EXPECT_EQ(p.stems.npc_body_stem, c.stem) << c.extra;
    }
}

// A mount armour name that starts with MOUNT gets MOUNT_ARMOR for each MOUNT in it, so MOUNTMOUNT
// becomes MOUNT_ARMORMOUNT_ARMOR. XMOUNT does not start that way and MOUNT_ARMOR412 already has
// the longer form, so both stay as they are.
TEST(NpcPlacements, StemAndTextureNames) {
    struct Case {
        const char* extra;
        std::optional<std::string> value;
        // A pointer to the member under test lets one table cover many fields of the same struct.
        std::optional<std::string> npcs::NpcBodyStems::*field;
    };
    using D = npcs::NpcBodyStems;
    // Stems are trimmed, lose .ATM endings and are then raised to capitals; textures lose .DDS
    // instead. The ending is matched before the case change, so M_BODY23007.atm keeps it and comes
    // out as M_BODY23007.ATM. Repeated endings go too, which turns .ATM.ATM into a stem that is
    // set but empty, while a blank value is unset. The two override fields are trimmed and keep
    // their case and extension.
    const Case cases[] = {
        {R"("playerBodyStem":"m_body23007.ATM")", "M_BODY23007", &D::player_body_stem},
        {R"("playerBodyStem":"M_BODY23007.atm")", "M_BODY23007.ATM", &D::player_body_stem},
        {R"("playerHairStem":" m_hair.ATM.ATM ")", "M_HAIR", &D::player_hair_stem},
        {R"("playerHeadStem":".ATM.ATM")", "", &D::player_head_stem},
        {R"("playerHeadStem":"  ")", std::nullopt, &D::player_head_stem},
        {R"("playerBodyTexture":"m_body2300701.DDS")", "M_BODY2300701", &D::player_body_texture},
        {R"("npcBodyTexture":"skin.ATM.DDS")", "SKIN.ATM", &D::npc_body_texture},
        {R"("mountBodyStem":"mount_body412.ATM")", "MOUNT_BODY412", &D::mount_body_stem},
        {R"("mountArmorStem":"MOUNT")", "MOUNT_ARMOR", &D::mount_armor_stem},
        {R"("mountArmorStem":"mount412")", "MOUNT_ARMOR412", &D::mount_armor_stem},
        {R"("mountArmorStem":"MOUNTMOUNT")", "MOUNT_ARMORMOUNT_ARMOR", &D::mount_armor_stem},
        {R"("mountArmorStem":"MOUNT_ARMOR412")", "MOUNT_ARMOR412", &D::mount_armor_stem},
        {R"("mountArmorStem":"MOUN")", "MOUN", &D::mount_armor_stem},
        {R"("mountArmorStem":"XMOUNT")", "XMOUNT", &D::mount_armor_stem},
        {R"("mountAnimationOverride":" ride_b ")", "ride_b", &D::mount_animation_override},
        {R"("playerFramePrefixOverride":" ph101.ATM ")", "ph101.ATM", &D::player_frame_prefix_override},
    };
    // Member access binds tighter than .*, so c.field is read first and then applied to stems.
    for (const auto& c : cases) EXPECT_EQ(resolved(c.extra).stems.*c.field, c.value) << c.extra;
    // The doubled backslashes inside the raw string are JSON escapes, so both sides hold single
    // ones. The path is trimmed but keeps its extension.
    EXPECT_EQ(resolved(R"("sourcePath":" ICONS\\MAP\\10.TXT ")").source_path, "ICONS\\MAP\\10.TXT");
}

TEST(NpcPlacements, BackAndShield) {
    struct Case {
        const char* extra;
        std::optional<std::string> back;
        std::optional<std::string> shield;
    };
    // A shield stem whose raw text starts with b or B goes to the back slot unless playerBackStem
    // has text of its own, and it leaves the shield slot either way. With b10001 and B20002 the
    // back is B20002 and the shield is unset. W20E220 starts with another letter and stays a
    // shield.
    const Case cases[] = {
        {R"("playerShieldStem":"b10001")", "B10001", std::nullopt},
        {R"("playerShieldStem":"b10001","playerBackStem":"B20002")", "B20002", std::nullopt},
        {R"("playerShieldStem":"W20E220")", std::nullopt, "W20E220"},
        {R"("playerShieldStem":"w20e220.ATM")", std::nullopt, "W20E220"},
        // Taken whole into the back slot: not trimmed, no extension removed, full case mapping.
        {R"("playerShieldStem":"bä.ATM ")", "BÄ.ATM ", std::nullopt},
        // A leading blank hides the "b" from the back slot, and the trimmed shield still leaves.
        {R"("playerShieldStem":" b1")", std::nullopt, std::nullopt},
        {R"("playerBackStem":"  ","playerShieldStem":"B3")", "B3", std::nullopt},
        {R"("playerBackStem":"b4.ATM")", "B4", std::nullopt},
        {R"("playerShieldStem":"")", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto p = resolved(c.extra);
        EXPECT_EQ(p.stems.player_back_stem, c.back) << c.extra;
        EXPECT_EQ(p.stems.player_shield_stem, c.shield) << c.extra;
    }
}

// Names are trimmed and blank ones dropped, so four entries give two. Unlike stems, they are not
// raised to capitals.
TEST(NpcPlacements, HiddenMeshNamesAreNormalised) {
    EXPECT_EQ(resolved(R"("hiddenMeshNames":[" m_eq01 ",""," ","m_wea22"])").hidden_mesh_names,
              (std::vector<std::string>{"m_eq01", "m_wea22"}));
}

TEST(NpcPlacements, ListsSortStablyByPosition) {
    const auto at = [](std::string_view id, int x, int y, int icon) {
        return fmt::format(R"({{"placementId":"{}","sceneId":"10","name":"N","iconId":{},"mapX":{},"mapY":{}}})", id,
                           icon, x, y);
    };
    // Order is by map y, then map x, then icon id, with ties left in input order. "top" has y 0
    // and leads despite x 200; "left" comes first at y 2 because its x is 1, despite icon 9; the
    // twins are equal on all three keys and keep their order, ahead of "icon-4".
    const auto text = database(fmt::format("{},{},{},{},{},{}", at("late", 1, 9, 1), at("twin-a", 5, 2, 3),
                                           at("icon-4", 5, 2, 4), at("twin-b", 5, 2, 3), at("left", 1, 2, 9),
                                           at("top", 200, 0, 1)),
                               "10");
    const auto r = npcs::parse_npc_placements(text);
    ASSERT_TRUE(r) << r.error().message();
    std::vector<std::string> ids;
    for (const auto& p : r->at(10)) ids.push_back(p.placement_id);
    EXPECT_EQ(ids, (std::vector<std::string>{"top", "left", "twin-a", "twin-b", "icon-4", "late"}));
}

TEST(NpcPlacements, EmbeddedStandInLoads) {
    const auto r = npcs::load_npc_placements();
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->at(npcs::LEGION_STATION_SCENE).size(), 11U);
    // at() throws when the scene is absent, so this test relies on the embedded database having a
    // usable entry in 10300, and below on one with a mount.
    const auto& scene = r->at(10300);
    const auto rider =
        std::find_if(scene.begin(), scene.end(), [](const auto& p) { return p.stems.mount_body_stem; });
    // The test must stop here on failure, since the lines below dereference the iterator.
    ASSERT_NE(rider, scene.end());
    EXPECT_EQ(rider->body_mode, NpcBodyMode::PlayerBody);
    EXPECT_EQ(rider->stems.mount_armor_stem, "MOUNT_ARMOR412");
    EXPECT_EQ(npcs::format_scene_path(10), "MAP\\10.SCE");
}
