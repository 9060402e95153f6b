/*
 * Checks the quest catalog by editing the text of one valid JSON document and comparing what comes
 * back with an exact result. Most tests fill a table of named edits, which expect_cases sends
 * through mutated and parse_quest_catalog and then compares as text. Since whole messages are
 * compared, a row also pins which check speaks first when an edit breaks several rules. Parsing
 * judges the document alone; agreement with the placement database is tested separately, through
 * validate_npc_bindings and load_quest_catalog_from. The closing tests cover load errors, lookups
 * on a loaded catalog and the conversion of quest markup to plain text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quest_fixture.hpp"
#include "yeln_content/npcs.hpp"
#include "yeln_content/quests.hpp"

namespace q = yeln_content::quests;
namespace npcs = yeln_content::npcs;
using quest_fixture::CATALOG;
using quest_fixture::Edit;
using quest_fixture::mutated;
using quest_fixture::PLACEMENTS;

namespace {

// Turns success and failure into one string, so a table can hold both kinds of result in the same
// field. The parsed catalog itself is dropped.
std::string outcome(const std::expected<q::QuestCatalog, q::QuestCatalogError>& r) {
    return r ? std::string("ok") : r.error().message();
}

// Adds the prefix that rule violations carry. An unsupported schema version, a JSON error and a
// placement database that does not load are worded differently, so their tests spell the message
// out in full.
std::string invalid(std::string_view message) { return "invalid quest catalog: " + std::string(message); }

// The fragments below are search text for mutated and must match CATALOG character for character,
// line breaks and indentation included. mutated replaces every occurrence, so each fragment
// carries enough neighbouring text to hit one place.
constexpr std::string_view A_REFS = R"("sourceRefs":["TOLU/YELN_Tolu_quest_data_english.txt"])";
constexpr std::string_view B_LEVELS = R"("minLevel":10,"maxLevel":20)";
constexpr std::string_view B_POLICY = R"("repeatPolicy":"daily","dailyLimit":2)";
constexpr std::string_view B_PREREQ = R"("prerequisiteQuestIds":["quest.main.a"])";
// The repeat policy is part of the match, so an edit that uses this fragment has to write it back
// or the quest loses the key.
constexpr std::string_view A_PREREQ = R"("prerequisiteQuestIds":[],"repeatPolicy":"once")";
// The name is needed to single out quest A, because quest B's start NPC opens with the same role.
constexpr std::string_view A_START = R"("startNpc":{"role":"offer","name":"Warden")";
// The coordinates make this unique: the three bound references of quest A all share the same
// status and null reason.
constexpr std::string_view A_START_STATUS = R"("mapX":1,"mapY":1,"bindingStatus":"bound","unresolvedReason":null)";
constexpr std::string_view A_TURN_IN = R"("turnInNpc":{"role":"turn_in")";
constexpr std::string_view A_OBJECTIVE = R"("ordinal":0,"objectiveType":"talk")";
constexpr std::string_view A_OBJECTIVE_NPC = R"("npcReference":{"role":"objective")";
// The trailing comma belongs to the match, so replacements must end with one too.
constexpr std::string_view B_START_STATUS = R"("bindingStatus":"ambiguous","unresolvedReason":"Two elders.",)";
constexpr std::string_view B_NO_TURN_IN = R"("turnInNpc":null)";
// One complete row without any separator. Tests that repeat it or take it out handle the comma
// themselves.
constexpr std::string_view OBJECTIVE_ROW =
    R"({"questId":"quest.main.a","role":"objective","sceneId":10,"placementId":"10:2:2:16","matchedDisplayName":"Keeper","matchMethod":"sourceTooltip","confidence":1.0})";
// Covers the key and the whole list, so an edit can empty or rebuild it in one step.
constexpr std::string_view AUDIT_UNRESOLVED = R"("unresolvedNpcReferences":[{"questId":"quest.side.b","role":"startNpc","name":"Elder","rawText":"Elder",
  "reason":"Two elders.","candidatePlacementIds":["10:1:1:16","10:2:2:16"]}])";
// The single record inside AUDIT_UNRESOLVED, for building other lists. The audit names the field,
// startNpc, where the reference itself has the role offer.
constexpr std::string_view B_UNRESOLVED_RECORD = R"({"questId":"quest.side.b","role":"startNpc","name":"Elder","rawText":"Elder",
  "reason":"Two elders.","candidatePlacementIds":["10:1:1:16","10:2:2:16"]})";

// One table row. The edits run in order on a fresh copy of CATALOG, and a row often needs several:
// a change to a quest or binding has to be matched in the audit counts when the rest of the
// document should stay consistent.
struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::string result;  // "ok" or the full message
};

// Uses EXPECT, so one failing row does not stop the others, and prints the row's name. A fragment
// that no longer occurs in CATALOG also fails the test inside mutated, even if the outcome happens
// to agree.
void expect_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(q::parse_quest_catalog(mutated(CATALOG, c.edits))), c.result) << c.name;
    }
}

}  // namespace

TEST(QuestCatalog, FixtureAndEmbeddedStandInPassEveryCheck) {
    const auto fixture = q::load_quest_catalog_from(CATALOG, PLACEMENTS);
    ASSERT_TRUE(fixture) << fixture.error().message();
    const auto embedded = q::load_quest_catalog();
    // ASSERT stops the test here on failure, because the lines below dereference the result.
    ASSERT_TRUE(embedded) << embedded.error().message();
    EXPECT_FALSE(embedded->document().quests.empty());
    EXPECT_EQ(embedded->document().schema_version, q::SUPPORTED_SCHEMA_VERSION);
}

// The two source lists share one message, so each is emptied on its own to show that either one is
// enough to reject the document.
TEST(QuestCatalog, DocumentChecks) {
    expect_cases({
        {"schema", {{R"("schemaVersion":2)", R"("schemaVersion":3)"}},
         "unsupported quest catalog schema version 3; supported version is 2"},
        {"no source priority", {{R"(["Official texts win."])", "[]"}},
         invalid("sourcePriority and generatedFrom must both be non-empty")},
        {"no generated from", {{R"(["fixture"])", "[]"}}, invalid("sourcePriority and generatedFrom must both be non-empty")},
    });
}

// Rows that edit only the "id" key leave the audit record pointing at the old ID, yet the ID
// format is what gets reported. The "bare prefix id" row renames quest B everywhere instead, so
// the document stays consistent and shows that "quest." with nothing after it is accepted. Role
// messages print the role found as its enum name and the role expected in its JSON spelling, as in
// "TurnIn instead of offer".
TEST(QuestCatalog, QuestChecks) {
    // The blank stays inside the quotes: the ID is rejected as written, not trimmed first.
    const std::string not_normalized = "quest ID \"quest.side.b \" is not a normalized stable quest ID";
    // Levels are compared only when both are set, and 55 to 55 passes. A daily quest may have a
    // null limit but not 0, while a one-time quest may have no limit at all, not even 0. A name
    // made of a space and U+3000 counts as blank. In "duplicate id" quest B's prerequisite is
    // cleared as well, since B would otherwise require its own new ID. In "duplicate original id"
    // the localization counts then add up to 1413, but the duplicate is reported first.
    expect_cases({
        {"bare prefix id", {{"quest.side.b", "quest."}}, "ok"},
        {"trailing blank", {{R"("id":"quest.side.b")", R"("id":"quest.side.b ")"}}, invalid(not_normalized)},
        {"upper case", {{R"("id":"quest.side.b")", R"("id":"Quest.side.b")"}},
         invalid("quest ID \"Quest.side.b\" is not a normalized stable quest ID")},
        {"no full stop", {{R"("id":"quest.side.b")", R"("id":"questside.b")"}},
         invalid("quest ID \"questside.b\" is not a normalized stable quest ID")},
        {"control character quoted", {{R"("id":"quest.side.b")", R"("id":"quest.\"b\\\t")"}},
         invalid(R"(quest ID "quest.\"b\\\t" is not a normalized stable quest ID)")},
        {"blank name", {{R"("name":"Beta")", R"("name":" \u3000")"}}, invalid("quest quest.side.b has an empty name")},
        {"dialogue without original id", {{R"("originalQuestId":"1001")", R"("originalQuestId":null)"}},
         invalid("quest quest.main.a has recovered localization without an original quest ID")},
        {"link without original id",
         {{R"("completionDialogue":null,"officialDescription":null,"navigationLinks":[],
 "startNpc":{"role":"offer","name":"Elder")",
           R"("completionDialogue":null,"officialDescription":null,"navigationLinks":[{"rawTarget":"@npcElder,10,1,1",
 "destinationType":"npc","name":"","sceneId":10,"mapX":1,"mapY":1}],"startNpc":{"role":"offer","name":"Elder")"}},
         invalid("quest quest.side.b has recovered localization without an original quest ID")},
        {"empty original id", {{R"("originalQuestId":"1001")", R"("originalQuestId":"")"}},
         invalid("quest quest.main.a has invalid recovered original quest ID \"\"")},
        {"eight digits", {{R"("originalQuestId":"1001")", R"("originalQuestId":"40500006")"}}, "ok"},
        {"letter in original id", {{R"("originalQuestId":"1001")", R"("originalQuestId":"4050a006")"}},
         invalid("quest quest.main.a has invalid recovered original quest ID \"4050a006\"")},
        {"blank in original id", {{R"("originalQuestId":"1001")", R"("originalQuestId":"4050 006")"}},
         invalid("quest quest.main.a has invalid recovered original quest ID \"4050 006\"")},
        {"no source refs", {{R"("sourceRefs":["QUORM/Quests/Side Quest 1-50.html"])", R"("sourceRefs":[])"}},
         invalid("quest quest.side.b must have non-empty source references")},
        {"blank source ref", {{A_REFS, R"("sourceRefs":["TOLU/YELN_Tolu_quest_data_english.txt","  "])"}},
         invalid("quest quest.main.a must have non-empty source references")},
        {"max below min", {{B_LEVELS, R"("minLevel":60,"maxLevel":55)"}},
         invalid("quest quest.side.b has maxLevel 55 below minLevel 60")},
        {"equal levels", {{B_LEVELS, R"("minLevel":55,"maxLevel":55)"}}, "ok"},
        {"max alone", {{B_LEVELS, R"("minLevel":null,"maxLevel":5)"}}, "ok"},
        {"min alone", {{B_LEVELS, R"("minLevel":60,"maxLevel":null)"}}, "ok"},
        {"daily without limit", {{B_POLICY, R"("repeatPolicy":"daily","dailyLimit":null)"}}, "ok"},
        {"daily zero limit", {{B_POLICY, R"("repeatPolicy":"daily","dailyLimit":0)"}},
         invalid("daily quest quest.side.b must not have a zero dailyLimit")},
        {"once with limit", {{B_POLICY, R"("repeatPolicy":"once","dailyLimit":1)"}},
         invalid("one-time quest quest.side.b must not have dailyLimit")},
        {"once with zero limit", {{B_POLICY, R"("repeatPolicy":"once","dailyLimit":0)"}},
         invalid("one-time quest quest.side.b must not have dailyLimit")},
        {"start role", {{A_START, R"("startNpc":{"role":"turn_in","name":"Warden")"}},
         invalid("quest quest.main.a startNpc has role TurnIn instead of offer")},
        {"turn-in role", {{A_TURN_IN, R"("turnInNpc":{"role":"objective")"}},
         invalid("quest quest.main.a turnInNpc has role Objective instead of turn_in")},
        {"ordinal from one", {{A_OBJECTIVE, R"("ordinal":1,"objectiveType":"talk")"}},
         invalid("quest quest.main.a objective ordinal 1 is out of sequence at index 0")},
        {"objective role", {{A_OBJECTIVE_NPC, R"("npcReference":{"role":"offer")"}},
         invalid("quest quest.main.a objective 0 NPC has role Offer instead of objective")},
        {"duplicate id", {{"quest.side.b", "quest.main.a"}, {B_PREREQ, R"("prerequisiteQuestIds":[])"}},
         invalid("duplicate quest ID quest.main.a")},
        {"duplicate original id", {{R"("originalQuestId":null,"offerDialogue":null)", R"("originalQuestId":"1001","offerDialogue":null)"},
                                   {R"("recoveredLocalizationMatchCount":1)", R"("recoveredLocalizationMatchCount":2)"}},
         invalid("duplicate recovered original quest ID 1001")},
    });
}

// The binding status decides what else a reference must hold. Bound needs a candidate and a null
// reason, and even an empty string counts as a reason. Ambiguous needs at least two candidates and
// a reason that is not blank. Unresolved and system_trigger need a reason and no candidates.
TEST(QuestCatalog, ReferenceRules) {
    // Edits to the candidate pair change quest B's reference and its audit record together,
    // because both spell the list the same way. "One coordinate" keeps mapX and nulls mapY: both
    // or neither must be given.
    expect_cases({
        {"blank name", {{R"("name":"Warden")", R"("name":"")"}},
         invalid("quest quest.main.a has an NPC reference with an empty name or rawText")},
        {"blank raw text", {{R"("rawText":"Keeper at home")", R"("rawText":"\n")"}},
         invalid("quest quest.main.a has an NPC reference with an empty name or rawText")},
        {"one coordinate", {{A_START_STATUS, R"("mapX":1,"mapY":null,"bindingStatus":"bound","unresolvedReason":null)"}},
         invalid("quest quest.main.a Offer NPC reference must provide both map coordinates or neither")},
        {"repeated candidate", {{R"(["10:1:1:16","10:2:2:16"])", R"(["10:1:1:16","10:1:1:16"])"}},
         invalid("quest quest.side.b Offer NPC reference repeats a candidate placement")},
        {"bound with empty reason", {{A_START_STATUS, R"("mapX":1,"mapY":1,"bindingStatus":"bound","unresolvedReason":"")"}},
         invalid("quest quest.main.a has a bound Offer NPC without candidates or with an unresolved reason")},
        {"ambiguous with blank reason", {{B_START_STATUS, R"("bindingStatus":"ambiguous","unresolvedReason":"  ",)"}},
         invalid("quest quest.side.b has an ambiguous Offer NPC without multiple candidates and a reason")},
        {"ambiguous with one candidate",
         {{R"(["10:1:1:16","10:2:2:16"])", R"(["10:1:1:16"])"}},
         invalid("quest quest.side.b has an ambiguous Offer NPC without multiple candidates and a reason")},
        {"unresolved with candidates", {{B_START_STATUS, R"("bindingStatus":"unresolved","unresolvedReason":"None.",)"}},
         invalid("quest quest.side.b has an unresolved Offer NPC with candidates or without a reason")},
        {"system trigger without reason",
         {{R"("bindingStatus":"ambiguous","unresolvedReason":"Two elders.",
  "candidatePlacementIds":["10:1:1:16","10:2:2:16"]})",
           R"("bindingStatus":"system_trigger","unresolvedReason":null,"candidatePlacementIds":[]})"}},
         invalid("quest quest.side.b has an unresolved Offer NPC with candidates or without a reason")},
        // A system trigger has no audit record, and counts under its own status.
        {"system trigger with reason",
         {{R"("bindingStatus":"ambiguous","unresolvedReason":"Two elders.",
  "candidatePlacementIds":["10:1:1:16","10:2:2:16"]})",
           R"("bindingStatus":"system_trigger","unresolvedReason":"A zone.","candidatePlacementIds":[]})"},
          {AUDIT_UNRESOLVED, R"("unresolvedNpcReferences":[])"},
          {R"({"ambiguous":1,"bound":3})", R"({"bound":3,"system_trigger":1})"}},
         "ok"},
    });
}

// Quest B already requires quest A, so making A require B closes a loop of two. A quest that lists
// itself gets its own message instead of the cycle one.
TEST(QuestCatalog, Prerequisites) {
    expect_cases({
        {"repeated even if it exists", {{B_PREREQ, R"("prerequisiteQuestIds":["quest.main.a","quest.main.a"])"}},
         invalid("quest quest.side.b repeats prerequisite quest.main.a")},
        {"missing", {{B_PREREQ, R"("prerequisiteQuestIds":["quest.main.z"])"}},
         invalid("quest quest.side.b references missing prerequisite quest.main.z")},
        {"itself", {{B_PREREQ, R"("prerequisiteQuestIds":["quest.side.b"])"}}, invalid("quest quest.side.b requires itself")},
        {"cycle", {{A_PREREQ, R"("prerequisiteQuestIds":["quest.side.b"],"repeatPolicy":"once")"}},
         invalid("quest prerequisite graph contains a cycle")},
    });
}

// Rows and bound references must cover each other: a bound candidate needs a row, and a row needs
// a bound reference of the same quest, role and placement. The same quest, role and placement may
// appear in one row only, however many references share it.
TEST(QuestCatalog, BindingRows) {
    const std::string objective_row(OBJECTIVE_ROW);
    const std::string twice = objective_row + "," + objective_row;
    // A second bound objective reference of quest A with the same candidate.
    const std::string second_objective =
        R"({"ordinal":1,"objectiveType":"talk","targetName":null,"requiredCount":1,"rawText":"Again.",
  "npcReference":{"role":"objective","name":"Keeper","originalName":null,"rawText":"Keeper","locationHint":null,
   "mapX":null,"mapY":null,"bindingStatus":"bound","unresolvedReason":null,"candidatePlacementIds":["10:2:2:16"]}}],
 "xpReward":100)";
    // The first edit cuts the text at the end of the objectives array, and second_objective
    // supplies the closing bracket and xpReward again. References go from 4 to 5 and bound ones
    // from 3 to 4, while npcBindingCount stays at 3 because no row is added.
    const std::vector<Edit> two_objectives = {{R"(}],
 "xpReward":100)", "}," + second_objective},
                                              {R"("npcReferenceCount":4)", R"("npcReferenceCount":5)"},
                                              {R"("bound":3)", R"("bound":4)"}};
    // Works on a copy, as two_objectives is itself a valid case below. Adding a second identical
    // row shows that two references do not justify two rows.
    auto repeated_shared = two_objectives;
    repeated_shared.push_back({OBJECTIVE_ROW, twice});
    repeated_shared.push_back({R"("npcBindingCount":3)", R"("npcBindingCount":4)"});
    // Starts with a comma because it is appended after the last row. It names a real candidate of
    // the Elder reference, but that reference is ambiguous, and being listed as a candidate does
    // not permit a binding.
    const std::string ambiguous_row =
        R"(,{"questId":"quest.side.b","role":"offer","sceneId":10,"placementId":"10:1:1:16","matchedDisplayName":"Elder","matchMethod":"m","confidence":1})";
    // Confidence runs from 0 to 1 with both ends allowed, and 1.0000001 and -0.0001 fall just
    // outside. Those edits are anchored on Warden to touch one row, while "confidence integer one"
    // changes all three. Where a row is added or removed, npcBindingCount moves with it, so the
    // count is not a second mismatch.
    expect_cases({
        {"unknown quest", {{R"("questId":"quest.main.a","role":"offer")", R"("questId":"quest.main.z","role":"offer")"}},
         invalid("NPC binding references missing quest quest.main.z")},
        {"confidence integer one", {{R"("confidence":1.0})", R"("confidence":1})"}}, "ok"},
        {"confidence zero", {{R"("Warden","matchMethod":"sourceTooltip","confidence":1.0)", R"("Warden","matchMethod":"sourceTooltip","confidence":0)"}}, "ok"},
        {"confidence above one", {{R"("Warden","matchMethod":"sourceTooltip","confidence":1.0)", R"("Warden","matchMethod":"sourceTooltip","confidence":1.0000001)"}},
         invalid("quest quest.main.a has an invalid NPC binding for placement \"10:1:1:16\"")},
        {"confidence below zero", {{R"("Warden","matchMethod":"sourceTooltip","confidence":1.0)", R"("Warden","matchMethod":"sourceTooltip","confidence":-0.0001)"}},
         invalid("quest quest.main.a has an invalid NPC binding for placement \"10:1:1:16\"")},
        {"blank method", {{R"("matchedDisplayName":"Warden","matchMethod":"sourceTooltip")", R"("matchedDisplayName":"Warden","matchMethod":" ")"}},
         invalid("quest quest.main.a has an invalid NPC binding for placement \"10:1:1:16\"")},
        {"blank display name", {{R"("matchedDisplayName":"Warden")", R"("matchedDisplayName":"")"}},
         invalid("quest quest.main.a has an invalid NPC binding for placement \"10:1:1:16\"")},
        {"repeated row", {{OBJECTIVE_ROW, twice}, {R"("npcBindingCount":3)", R"("npcBindingCount":4)"}},
         invalid("quest quest.main.a repeats its Objective binding to placement 10:2:2:16")},
        {"missing row", {{",\n" + objective_row, ""}, {R"("npcBindingCount":3)", R"("npcBindingCount":2)"}},
         invalid("quest quest.main.a has a bound Objective NPC candidate 10:2:2:16 without a binding row")},
        {"two references share one row", two_objectives, "ok"},
        {"shared candidate bound twice", repeated_shared,
         invalid("quest quest.main.a repeats its Objective binding to placement 10:2:2:16")},
    });
    // Rows are added at the end of the list, so they are met after the good ones.
    const auto with_row = [&](std::string_view row) {
        std::string text(CATALOG);
        // Finds the closing brace of the last binding row. Inserting one character later puts the
        // new row after that brace and before the closing bracket, inside the array.
        const auto end = text.find("}],\n\"audit\"");
        text.insert(end + 1, row);
        return mutated(text, {{R"("npcBindingCount":3)", R"("npcBindingCount":4)"}});
    };
    EXPECT_EQ(outcome(q::parse_quest_catalog(with_row(ambiguous_row))),
              invalid("quest quest.side.b has a Offer binding to placement 10:1:1:16 that is not selected by a bound "
                      "NPC reference"));
}

// The audit is compared with figures worked out from the quests and bindings. Category and status
// counts must match key for key, so an extra entry of 0 is rejected. gapCountsBySource may hold
// other keys freely, but quormHighMain has to be there and be right. The unresolved records may
// come in any order, but a repeated one is a mismatch.
TEST(QuestCatalog, AuditChecks) {
    // The turn-in record listed before the start record.
    const std::string reversed_unresolved =
        std::string(R"("unresolvedNpcReferences":[{"questId":"quest.side.b","role":"turnInNpc","name":"Scout",)") +
        R"("rawText":"Scout","reason":"","candidatePlacementIds":[]},)" + std::string(B_UNRESOLVED_RECORD) + "]";
    // Gives quest B an unresolved turn-in NPC and raises the counts to suit, but leaves the
    // audit's record list alone. Used as it stands, it is the case of a reference with no record.
    const std::vector<Edit> unresolved_turn_in = {
        {B_NO_TURN_IN,
         R"("turnInNpc":{"role":"turn_in","name":"Scout","originalName":null,"rawText":"Scout","locationHint":null,
  "mapX":null,"mapY":null,"bindingStatus":"unresolved","unresolvedReason":"Gone.","candidatePlacementIds":[]})"},
        {R"("npcReferenceCount":4)", R"("npcReferenceCount":5)"},
        {R"("bound":3})", R"("bound":3,"unresolved":1})"},
    };
    auto turn_in_listed = unresolved_turn_in;
    turn_in_listed.push_back({AUDIT_UNRESOLVED, reversed_unresolved});
    // The copy must be taken before the next edit. It keeps the empty reason in the audit while
    // the reference says "Gone."; taken later, both would agree and the case would pass.
    auto turn_in_reason_wrong = turn_in_listed;
    // The audit's reason must be the reference's reason.
    turn_in_listed.push_back({R"("reason":"","candidatePlacementIds":[])", R"("reason":"Gone.","candidatePlacementIds":[])"});
    // Matched, ambiguous and unmatched must add up to 1412, here 1 + 0 + 1411. "Match count" moves
    // the 1 over to unmatched, so the total still holds and only the match figure is wrong. In
    // "localization wrapping round", 1 + 18446744073709551615 is 0 in 64 bits, so a plain sum
    // would arrive at 1412 and accept it. TOLU sources count once per quest, and a quest with any
    // TOLU source is left out of quormHighMain.
    expect_cases({
        {"quest count", {{R"("questCount":2)", R"("questCount":3)"}}, invalid("audit questCount does not match the quest list")},
        {"category listed with zero", {{R"({"main":1,"side":1})", R"({"main":1,"mount":0,"side":1})"}},
         invalid("audit questCountsByCategory does not match the quest list")},
        {"category left out", {{R"({"main":1,"side":1})", R"({"main":1})"}},
         invalid("audit questCountsByCategory does not match the quest list")},
        {"binding count", {{R"("npcBindingCount":3)", R"("npcBindingCount":2)"}},
         invalid("audit npcBindingCount does not match the binding list")},
        {"match count", {{R"("recoveredLocalizationMatchCount":1)", R"("recoveredLocalizationMatchCount":0)"},
                         {R"("recoveredLocalizationUnmatchedCount":1411)", R"("recoveredLocalizationUnmatchedCount":1412)"}},
         invalid("audit recoveredLocalizationMatchCount does not match recovered quest IDs")},
        {"localization 1411", {{R"("recoveredLocalizationUnmatchedCount":1411)", R"("recoveredLocalizationUnmatchedCount":1410)"}},
         invalid("recovered localization audit does not account for 1412 quests")},
        {"localization wrapping round", {{R"("recoveredLocalizationAmbiguousCount":0)", R"("recoveredLocalizationAmbiguousCount":18446744073709551615)"},
                                         {R"("recoveredLocalizationUnmatchedCount":1411)", R"("recoveredLocalizationUnmatchedCount":1412)"}},
         invalid("recovered localization audit does not account for 1412 quests")},
        {"tolu count", {{R"("toluRecordCount":1)", R"("toluRecordCount":2)"}},
         invalid("audit toluRecordCount does not match quest sourceRefs")},
        {"tolu listed twice counts once",
         {{A_REFS, R"("sourceRefs":["TOLU/YELN_Tolu_quest_data_english.txt","TOLU/YELN_Tolu_quest_data_english.txt"])"}},
         "ok"},
        {"no quormHighMain", {{R"({"quormHighMain":0})", R"({"other":4})"}},
         invalid("audit gapCountsBySource.quormHighMain does not match quest sourceRefs")},
        {"free gap keys", {{R"({"quormHighMain":0})", R"({"other":4,"quormHighMain":0,"more":9})"}}, "ok"},
        {"high main counted",
         {{A_REFS, R"("sourceRefs":["QUORM/Quests/Main Quest 90-135.html"])"},
          {R"("toluRecordCount":1)", R"("toluRecordCount":0)"},
          {R"({"quormHighMain":0})", R"({"quormHighMain":1})"}},
         "ok"},
        {"high main beside a TOLU source",
         {{A_REFS, R"("sourceRefs":["QUORM/Quests/Main Quest 90-135.html","TOLU/other.txt"])"},
          {R"("toluRecordCount":1)", R"("toluRecordCount":0)"},
          {R"({"quormHighMain":0})", R"({"quormHighMain":1})"}},
         invalid("audit gapCountsBySource.quormHighMain does not match quest sourceRefs")},
        {"side description", {{R"("description":"Find it.")", R"("description":"")"}},
         invalid("audit sideDescriptionsFilledFromQuorm does not match side quest sourceRefs")},
        {"conflicts", {{R"("sourceConflictCount":1)", R"("sourceConflictCount":0)"}},
         invalid("audit sourceConflictCount does not match quest conflicts")},
        {"reference count", {{R"("npcReferenceCount":4)", R"("npcReferenceCount":3)"}},
         invalid("audit npcReferenceCount does not match quest NPC references")},
        {"status counts", {{R"({"ambiguous":1,"bound":3})", R"({"ambiguous":1,"bound":3,"unresolved":0})"}},
         invalid("audit npcReferenceStatusCounts does not match quest NPC references")},
        {"unresolved record missing", unresolved_turn_in,
         invalid("audit unresolvedNpcReferences does not match unresolved and ambiguous references")},
        {"unresolved records in another order", turn_in_listed, "ok"},
        {"unresolved reason differs", turn_in_reason_wrong,
         invalid("audit unresolvedNpcReferences does not match unresolved and ambiguous references")},
        {"unresolved record twice",
         {{AUDIT_UNRESOLVED, std::string(R"("unresolvedNpcReferences":[)") + std::string(B_UNRESOLVED_RECORD) + "," +
                                 std::string(B_UNRESOLVED_RECORD) + "]"}},
         invalid("audit unresolvedNpcReferences does not match unresolved and ambiguous references")},
    });
}

namespace {

// Sets just the ID and the scene, the two values these tests vary; the other fields keep their
// defaults.
npcs::NpcPlacementDefinition placement(std::string id, std::uint32_t scene) {
    npcs::NpcPlacementDefinition p;
    p.placement_id = std::move(id);
    p.scene_id = scene;
    return p;
}

// Parses the unedited catalog, so the placements are the only thing that differs between calls. A
// parse error is returned as text rather than dereferenced, and shows up in the caller's
// comparison.
std::string binding_outcome(const npcs::NpcPlacements& placements) {
    const auto catalog = q::parse_quest_catalog(CATALOG);
    if (!catalog) return catalog.error().message();
    const auto r = catalog->validate_npc_bindings(placements);
    return r ? std::string("ok") : r.error().message();
}

}  // namespace

TEST(QuestCatalog, BindingsAgainstPlacements) {
    // Builds a new map from scene ID to placements on each call, so every variation below starts
    // from a matching set.
    const auto good = [] {
        return npcs::NpcPlacements{{10, {placement("10:1:1:16", 10), placement("10:2:2:16", 10)}}};
    };
    EXPECT_EQ(binding_outcome(good()), "ok");

    // The placement says scene 20 but sits under key 10. It is reported although no quest refers
    // to it, so the whole map is checked and not just the placements in use.
    auto misfiled = good();
    misfiled[10].push_back(placement("20:5:5:16", 20));
    EXPECT_EQ(binding_outcome(misfiled),
              invalid("NPC placement 20:5:5:16 reports scene 20 but is registered under scene 10"));

    auto duplicated = good();
    duplicated[10300].push_back(placement("dup", 10300));
    duplicated[10400].push_back(placement("dup", 10400));
    const auto message = binding_outcome(duplicated);
    // Either order of the two scenes is accepted, which keeps the test independent of the order in
    // which the map is walked.
    EXPECT_TRUE(message == invalid("NPC placement ID dup is duplicated in scenes 10300 and 10400") ||
                message == invalid("NPC placement ID dup is duplicated in scenes 10400 and 10300"))
        << message;

    // Drops 10:1:1:16, which is both Warden's bound placement and one of Elder's candidates. The
    // bound row is reported first.
    auto missing_bound = good();
    missing_bound[10].erase(missing_bound[10].begin());
    EXPECT_EQ(binding_outcome(missing_bound), invalid("quest quest.main.a binds to missing NPC placement 10:1:1:16"));

    // Here the placement exists and agrees with its own key, 11, so only the binding row's sceneId
    // of 10 is at odds. The "10:" at the start of the ID does not decide the scene.
    auto moved = good();
    moved[10].erase(moved[10].begin());
    moved[11].push_back(placement("10:1:1:16", 11));
    EXPECT_EQ(binding_outcome(moved), invalid("quest quest.main.a binds NPC placement 10:1:1:16 to scene 10, but the "
                                              "placement belongs to scene 11"));

    // The ambiguous reference's candidates are checked too, bound or not.
    const auto extra_candidate = mutated(CATALOG, {{R"(["10:1:1:16","10:2:2:16"])", R"(["10:1:1:16","10:9:9:16"])"}});
    // The edit changes the reference and the audit record alike, so parsing succeeds and the error
    // can only come from the comparison with PLACEMENTS.
    EXPECT_EQ(outcome(q::load_quest_catalog_from(extra_candidate, PLACEMENTS)),
              invalid("quest quest.side.b has missing candidate NPC placement 10:9:9:16"));
}

TEST(QuestCatalog, LoadErrorsNameTheirSource) {
    // The placement text is valid JSON whose scene 10 is an empty object; column 18 is that
    // object's closing brace. The inner parse error is kept whole behind the two outer prefixes.
    EXPECT_EQ(outcome(q::load_quest_catalog_from(CATALOG, R"({"scenes":{"10":{}}})")),
              "failed to load NPC placements while validating quest bindings: failed to parse embedded NPC placement "
              "database: missing field `placements` at line 1 column 18");
    const auto json = q::parse_quest_catalog("{\"schemaVersion\":2,\n\"extra\":1}");
    // error() may only be called when there is no value, so this has to stop the test if parsing
    // succeeds.
    ASSERT_FALSE(json);
    EXPECT_EQ(json.error().kind(), q::QuestCatalogError::Kind::Json);
    EXPECT_EQ(json.error().message(),
              "failed to parse quest catalog JSON: unknown field `extra`, expected one of `schemaVersion`, "
              "`sourcePriority`, `generatedFrom`, `quests`, `npcBindings`, `audit` at line 2 column 7");
}

TEST(QuestCatalog, Lookups) {
    const auto catalog = q::load_quest_catalog_from(CATALOG, PLACEMENTS);
    ASSERT_TRUE(catalog) << catalog.error().message();
    // quest returns a null pointer for an unknown ID, so this guards the dereference on the next
    // line.
    ASSERT_NE(catalog->quest("quest.side.b"), nullptr);
    EXPECT_EQ(catalog->quest("quest.side.b")->name, "Beta");
    EXPECT_EQ(catalog->quest("quest.side.c"), nullptr);
    // IDs are matched exactly; a trailing blank is enough to miss.
    EXPECT_EQ(catalog->quest("quest.side.b "), nullptr);

    std::vector<q::QuestNpcRole> roles;
    for (const auto& row : catalog->bindings_for_quest("quest.main.a")) roles.push_back(row.role);
    // The rows come back in the order in which the document lists them.
    EXPECT_EQ(roles, (std::vector{q::QuestNpcRole::Offer, q::QuestNpcRole::TurnIn, q::QuestNpcRole::Objective}));
    // Quest B's one NPC reference is ambiguous, so it has no binding rows, and the result is empty
    // rather than an error.
    EXPECT_TRUE(catalog->bindings_for_quest("quest.side.b").empty());

    std::vector<std::string> placements;
    for (const auto& row : catalog->bindings_for_npc(10, "10:2:2:16")) placements.push_back(row.placement_id);
    // Keeper is both the turn-in and the objective NPC of quest A, so the same placement appears
    // in two rows.
    EXPECT_EQ(placements, (std::vector<std::string>{"10:2:2:16", "10:2:2:16"}));
    // The scene is part of the key: the right placement ID under scene 11 finds nothing.
    EXPECT_TRUE(catalog->bindings_for_npc(11, "10:2:2:16").empty());
    EXPECT_TRUE(catalog->bindings_for_npc(10, "10:3:3:16").empty());

    std::vector<std::string_view> ids;
    for (auto id : catalog->quest_ids_for_npc_role(10, "10:2:2:16", q::QuestNpcRole::TurnIn)) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string_view>{"quest.main.a"}));
    // Elder's offer lists this placement as a candidate, but without a binding row it does not
    // count.
    EXPECT_TRUE(catalog->quest_ids_for_npc_role(10, "10:2:2:16", q::QuestNpcRole::Offer).empty());
}

TEST(PlainQuestText, MarkupBecomesLines) {
    // Hides the Case declared at the top of the file within this test, which needs only input and
    // expected text.
    struct Case {
        const char* text;
        const char* plain;
    };
    // Only <br> and <BR> start a new line; <Br> and <br /> vanish like other tags. An unclosed <
    // drops the rest of the text, while a lone > stays. Lines are trimmed at both ends and empty
    // ones dropped, but inner double blanks are kept. Entities are decoded after tags are removed,
    // with &amp; ahead of &lt;, so &amp;lt;b&amp;gt; ends as a visible <b>. An entity outside the
    // known set, such as &nbsp;, is left as it is.
    const Case cases[] = {
        {"Go to <font color=#ff0000 >Ormo</font> now.<br>  the  far  hills  ", "Go to Ormo now.\nthe  far  hills"},
        {"a<BR>b<Br>c<br />d", "a\nbcd"},
        {"before <unclosed and after", "before"},
        {"1 > 0", "1 > 0"},
        {"", ""},
        {"it`s", "it's"},
        {"&amp;lt;b&amp;gt; &quot;q&quot; &#39;s&#39; &nbsp;", "<b> \"q\" 's' &nbsp;"},
        {"<a href=\"@npcX,1,2,3\">X</a>", "X"},
        {"line\r\n\r\n<br>  \r\nnext\r", "line\nnext"},
        {"<br><br>only<br>", "only"},
    };
    for (const auto& c : cases) EXPECT_EQ(q::plain_quest_text(c.text), c.plain) << c.text;
}
