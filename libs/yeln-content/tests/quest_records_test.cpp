/*
 * Checks how a quest catalog in JSON is read, by changing small pieces of one valid text, CATALOG,
 * and comparing what parse_quest_catalog gives with an exact string. read_outcome joins the parts:
 * it applies the edits, parses, and reduces the result to one line of text. The two ReadingRules
 * tests feed it tables of cases, one for the records inside the document and one for the
 * document's outer keys, binding rows and audit. FullRangeIsKept looks at the parsed values
 * instead, which an "ok" alone would not prove. The tests start from the same text, so no case
 * depends on another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quest_fixture.hpp"
#include "yeln_content/quests.hpp"

namespace q = yeln_content::quests;
using quest_fixture::CATALOG;
using quest_fixture::Edit;
using quest_fixture::mutated;

namespace {

// "ok", or the reader's text (without its position) when reading failed, or
// the message of a later check.
std::string read_outcome(const std::vector<Edit>& edits) {
    const auto r = q::parse_quest_catalog(mutated(CATALOG, edits));
    if (r) return "ok";
    // The reader's text is taken from the cause, so the expected strings hold no position and
    // survive shifts in the fixture. Kind::Json has to come with an engine::json::Error as its
    // cause, since std::get fails on a different alternative.
    if (r.error().kind() == q::QuestCatalogError::Kind::Json) return std::get<engine::json::Error>(r.error().cause()).text();
    return r.error().message();
}

// These constants are the search halves of edits, so they have to match the fixture text character
// for character. Both levels are replaced together, which lets a case set minLevel freely without
// leaving a maxLevel of 20 below it.
constexpr std::string_view B_LEVELS = R"("minLevel":10,"maxLevel":20)";
// This is the reward of quest.main.a: FullRangeIsKept edits it and reads the new value back from
// that quest.
constexpr std::string_view A_XP = R"("xpReward":100)";
constexpr std::string_view B_CONFLICT_SELECTED = R"("selectedValue":"Beta")";
// The raw string holds a real line break and one leading space, because the text it stands for
// spans two lines. Reindenting its second line would change the text searched for. The startNpc at
// the end ties the match to the quest that Elder offers.
constexpr std::string_view B_LINKS = R"("completionDialogue":null,"officialDescription":null,"navigationLinks":[],
 "startNpc":{"role":"offer","name":"Elder")";

// One row of either table. The edits of a row are applied together before a single parse, and
// result is compared whole, so a change in the wording of an error fails the row.
struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::string result;
};

}  // namespace

// Enum texts are matched with their case, so `Side` and `Talk` fail where `side` and `talk` pass.
// The last row shows the order of work: an empty candidate list is read without complaint and then
// rejected by the check that follows, which is why its message starts with `invalid quest catalog`
// and not with reader text.
TEST(QuestRecords, ReadingRules) {
    // The known keys are part of the reader's message for an unknown key, in this order and
    // punctuation, so adding, renaming or moving a quest key means changing this text. It is a
    // std::string so that operator+ can join it to a literal.
    const std::string quest_keys =
        "expected one of `id`, `category`, `name`, `originalName`, `minLevel`, `maxLevel`, `requiredClass`, "
        "`prerequisiteQuestIds`, `repeatPolicy`, `dailyLimit`, `description`, `originalQuestId`, `offerDialogue`, "
        "`progressDialogue`, `completionDialogue`, `officialDescription`, `navigationLinks`, `startNpc`, "
        "`turnInNpc`, `objectives`, `xpReward`, `rewardText`, `alternateRewardText`, `sourceRefs`, `conflicts`, "
        "`implementationStatus`";
    // Levels may be null or absent and are read as u32: 4294967295 passes, 4294967296 and -1 are
    // invalid values, and 20.0 and 1e1 are invalid types although both are whole numbers. xpReward
    // is required and 64 bits wide. alternateRewardText may be absent but not null; selectedValue
    // may be null but not absent. The case of the link with an empty name also raises the matched
    // count from 1 to 2 and lowers the unmatched count from 1411 to 1410, so their sum stays 1412.
    const Case cases[] = {
        {"unknown quest key", {{R"("name":"Beta")", R"("name":"Beta","note":1)"}}, "unknown field `note`, " + quest_keys},
        {"unknown objective key", {{R"("rawText":"Talk.")", R"("rawText":"Talk.","hint":null)"}},
         "unknown field `hint`, expected one of `ordinal`, `objectiveType`, `targetName`, `requiredCount`, `rawText`, "
         "`npcReference`"},
        {"unknown reference key", {{R"("rawText":"Elder")", R"("rawText":"Elder","x":1)"}},
         "unknown field `x`, expected one of `role`, `name`, `originalName`, `rawText`, `locationHint`, `mapX`, "
         "`mapY`, `bindingStatus`, `unresolvedReason`, `candidatePlacementIds`"},
        {"unknown conflict key", {{R"("note":"Kept.")", R"("note":"Kept.","by":"x")"}},
         "unknown field `by`, expected one of `field`, `selectedValue`, `alternateValue`, `sourceRef`, `note`"},
        {"unknown binding key", {{R"("matchMethod":"sourceTooltip","confidence":1.0})", R"("matchMethod":"sourceTooltip","confidence":1.0,"z":0})"}},
         "unknown field `z`, expected one of `questId`, `role`, `sceneId`, `placementId`, `matchedDisplayName`, "
         "`matchMethod`, `confidence`"},
        {"repeated equal key", {{R"("name":"Beta")", R"("name":"Beta","name":"Beta")"}}, "duplicate field `name`"},
        {"repeated key in a reference", {{R"("rawText":"Elder")", R"("rawText":"Elder","rawText":"Elder")"}},
         "duplicate field `rawText`"},
        {"no alternate rewards", {{R"(,"alternateRewardText":[])", ""}}, "ok"},
        {"null alternate rewards", {{R"("alternateRewardText":[])", R"("alternateRewardText":null)"}},
         "invalid type: null, expected a sequence"},
        {"alternate reward", {{R"("alternateRewardText":[])", R"("alternateRewardText":[{"text":"249312","sourceRef":"A/b","language":"zh-Hant"}])"}},
         "ok"},
        {"null and absent levels", {{B_LEVELS, R"("maxLevel":null)"}}, "ok"},
        {"largest u32", {{B_LEVELS, R"("minLevel":4294967295,"maxLevel":null)"}}, "ok"},
        {"u32 overflow", {{B_LEVELS, R"("minLevel":4294967296,"maxLevel":null)"}},
         "invalid value: integer `4294967296`, expected u32"},
        {"negative level", {{B_LEVELS, R"("minLevel":-1,"maxLevel":null)"}}, "invalid value: integer `-1`, expected u32"},
        {"fractional level", {{B_LEVELS, R"("minLevel":10.5,"maxLevel":null)"}},
         "invalid type: floating point `10.5`, expected u32"},
        {"zero fraction", {{B_LEVELS, R"("minLevel":20.0,"maxLevel":null)"}},
         "invalid type: floating point `20.0`, expected u32"},
        {"exponent", {{B_LEVELS, R"("minLevel":1e1,"maxLevel":null)"}}, "invalid type: floating point `10.0`, expected u32"},
        {"level as text", {{B_LEVELS, R"("minLevel":"20","maxLevel":null)"}}, "invalid type: string \"20\", expected u32"},
        {"xp beyond 32 bits", {{A_XP, R"("xpReward":5000000000)"}}, "ok"},
        {"largest xp", {{A_XP, R"("xpReward":18446744073709551615)"}}, "ok"},
        {"no xp", {{R"("xpReward":100,)", ""}}, "missing field `xpReward`"},
        {"no source refs", {{R"("sourceRefs":["QUORM/Quests/Side Quest 1-50.html"],)", ""}}, "missing field `sourceRefs`"},
        {"no navigation links", {{B_LINKS, R"("completionDialogue":null,"officialDescription":null,
 "startNpc":{"role":"offer","name":"Elder")"}},
         "missing field `navigationLinks`"},
        {"null required list", {{R"("rewardText":["Lv1 Cap"])", R"("rewardText":null)"}},
         "invalid type: null, expected a sequence"},
        {"capital category", {{R"("category":"side")", R"("category":"Side")"}},
         "unknown variant `Side`, expected one of `class_change`, `daily`, `divine_form`, `family_legion`, "
         "`green_gear`, `instance`, `main`, `mount`, `side`"},
        {"weekly", {{R"("repeatPolicy":"daily")", R"("repeatPolicy":"weekly")"}},
         "unknown variant `weekly`, expected `once` or `daily`"},
        {"objective type case", {{R"("objectiveType":"talk")", R"("objectiveType":"Talk")"}},
         "unknown variant `Talk`, expected one of `collect`, `escort`, `kill`, `kill_boss`, `talk`, `unknown`"},
        {"objective type unknown", {{R"("objectiveType":"talk")", R"("objectiveType":"unknown")"}}, "ok"},
        {"status as number", {{R"("bindingStatus":"ambiguous")", R"("bindingStatus":1)"}}, "expected value"},
        {"null selected value", {{B_CONFLICT_SELECTED, R"("selectedValue":null)"}}, "ok"},
        {"list selected value", {{B_CONFLICT_SELECTED, R"("selectedValue":[1,"a",{"b":null}])"}}, "ok"},
        {"object alternate value", {{R"("alternateValue":null)", R"("alternateValue":{"level":[40,55],"class":"mage"})"}},
         "ok"},
        {"number selected value", {{B_CONFLICT_SELECTED, R"("selectedValue":-2.5)"}}, "ok"},
        {"no selected value", {{R"("selectedValue":"Beta",)", ""}}, "missing field `selectedValue`"},
        {"link with empty name",
         {{B_LINKS, R"("completionDialogue":null,"officialDescription":null,"navigationLinks":[{"rawTarget":"@npc,10, 1, 1",
 "destinationType":"npc","name":"","sceneId":10,"mapX":1,"mapY":1}],"startNpc":{"role":"offer","name":"Elder")"},
          {R"("originalQuestId":null,"offerDialogue":null)", R"("originalQuestId":"1002","offerDialogue":null)"},
          {R"("recoveredLocalizationMatchCount":1,"recoveredLocalizationAmbiguousCount":0)",
           R"("recoveredLocalizationMatchCount":2,"recoveredLocalizationAmbiguousCount":0)"},
          {R"("recoveredLocalizationUnmatchedCount":1411)", R"("recoveredLocalizationUnmatchedCount":1410)"}},
         "ok"},
        {"empty candidates read with any status, then fail the check",
         {{R"(["10:1:1:16","10:2:2:16"]},
 "turnInNpc")", R"([]},
 "turnInNpc")"}},
         "invalid quest catalog: quest quest.side.b has an ambiguous Offer NPC without multiple candidates and a reason"},
    };
    // EXPECT_EQ goes on after a failed row, so one run reports each row that differs, and the name
    // tells which one it was.
    for (const auto& c : cases) EXPECT_EQ(read_outcome(c.edits), c.result) << c.name;
}

TEST(QuestRecords, FullRangeIsKept) {
    const auto r = q::parse_quest_catalog(mutated(CATALOG, {{A_XP, R"("xpReward":18446744073709551615)"}}));
    // ASSERT ends the test on failure, which is needed here and at the null checks below because
    // the lines after them dereference the result.
    ASSERT_TRUE(r) << r.error().message();
    const auto* a = r->quest("quest.main.a");
    ASSERT_NE(a, nullptr);
    // The value is 2^64 - 1. A double has 53 bits of precision and would round it to 2^64, so this
    // exact comparison also shows that the number is not read by way of a double.
    EXPECT_EQ(a->xp_reward, 18446744073709551615ULL);
    EXPECT_TRUE(a->alternate_reward_text.empty());
    const auto* b = r->quest("quest.side.b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->min_level, 10U);
    EXPECT_EQ(b->daily_limit, 2U);
    EXPECT_FALSE(b->turn_in_npc);
    ASSERT_EQ(b->conflicts.size(), 1U);
    // A JSON null is kept as a value and can be written back as text. That separates it from an
    // absent key, which the reader refuses for selectedValue.
    EXPECT_EQ(engine::json::to_text(b->conflicts[0].alternate_value), "null");
    // at throws when the category has no entry, so this needs the `side` key to be present in the
    // audit as well as to hold 1.
    EXPECT_EQ(r->document().audit.quest_counts_by_category.at(q::QuestCategory::Side), 1U);
}

// Category names are checked as map keys too, so `sides` in the audit counts fails just as a bad
// category in a quest does. Text after the closing brace fails although the document before it was
// complete.
TEST(QuestCatalogDocument, ReadingRules) {
    // The whole first binding row, used as search text by the three array cases. Its key order is
    // also the order of the values in the array form, where a plain 1 is accepted for the f64
    // confidence.
    const auto first_row = std::string_view(
        R"({"questId":"quest.main.a","role":"offer","sceneId":10,"placementId":"10:1:1:16","matchedDisplayName":"Warden","matchMethod":"sourceTooltip","confidence":1.0})");
    // A struct may also be written as an array of its fields. A binding has 7, so 6 values give an
    // invalid length and an eighth is reported as trailing characters. The short audit array
    // leaves the rest of the old object under an extra key `x`, yet the error is about length 1,
    // since the audit comes first in the text. Counts are u64: -2 is an invalid value, while 2.0
    // and null are invalid types.
    const Case cases[] = {
        {"extra top-level key", {{R"({"schemaVersion":2,)", R"({"schemaVersion":2,"extra":[],)"}},
         "unknown field `extra`, expected one of `schemaVersion`, `sourcePriority`, `generatedFrom`, `quests`, "
         "`npcBindings`, `audit`"},
        // Reading fails before the schema version is looked at.
        {"extra key beside a wrong version", {{R"({"schemaVersion":2,)", R"({"schemaVersion":9,"extra":[],)"}},
         "unknown field `extra`, expected one of `schemaVersion`, `sourcePriority`, `generatedFrom`, `quests`, "
         "`npcBindings`, `audit`"},
        {"confidence as text", {{R"("sourceTooltip","confidence":1.0})", R"("sourceTooltip","confidence":"1"})"}},
         "invalid type: string \"1\", expected f64"},
        {"row as an array", {{first_row, R"(["quest.main.a","offer",10,"10:1:1:16","Warden","sourceTooltip",1])"}}, "ok"},
        {"short row array", {{first_row, R"(["quest.main.a","offer",10,"10:1:1:16","Warden","sourceTooltip"])"}},
         "invalid length 6, expected struct QuestNpcBinding with 7 elements"},
        {"long row array", {{first_row, R"(["quest.main.a","offer",10,"10:1:1:16","Warden","sourceTooltip",1,2])"}},
         "trailing characters"},
        {"null count", {{R"("questCount":2)", R"("questCount":null)"}}, "invalid type: null, expected u64"},
        {"negative count", {{R"("questCount":2)", R"("questCount":-2)"}}, "invalid value: integer `-2`, expected u64"},
        {"fractional count", {{R"("questCount":2)", R"("questCount":2.0)"}}, "invalid type: floating point `2.0`, expected u64"},
        {"unknown category key", {{R"({"main":1,"side":1})", R"({"main":1,"sides":1})"}},
         "unknown variant `sides`, expected one of `class_change`, `daily`, `divine_form`, `family_legion`, "
         "`green_gear`, `instance`, `main`, `mount`, `side`"},
        {"audit record without reason", {{R"("reason":"Two elders.",)", ""}}, "missing field `reason`"},
        {"audit as a short array", {{R"("audit":{"questCount":2,)", R"("audit":[2],"x":{"questCount":2,)"}},
         "invalid length 1, expected struct QuestCatalogAudit with 13 elements"},
        {"trailing text", {{R"("recoveredLocalizationUnmatchedCount":1411}})", R"("recoveredLocalizationUnmatchedCount":1411}} x)"}},
         "trailing characters"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_outcome(c.edits), c.result) << c.name;
}
