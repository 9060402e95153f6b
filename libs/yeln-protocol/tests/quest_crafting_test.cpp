/*
 * Pins how quest, crafting and forging records are read from JSON: which keys may be missing,
 * which may be null, what the array form accepts, and the exact error text for bad input. Builder
 * functions return a valid record as raw JSON values by key; a test changes a key or cuts the
 * array short, then hands the text to decode, outcome or round_trips. Many of the rules sit in
 * tables of Case rows that a loop runs through outcome. The array form has no key names, so the
 * order of keys in a builder is part of what is tested.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "yeln_protocol/crafting.hpp"
#include "yeln_protocol/forging.hpp"
#include "yeln_protocol/quest.hpp"

namespace {

using namespace fixtures;
using namespace yeln_protocol::quest;
using namespace yeln_protocol::crafting;
using namespace yeln_protocol::forging;

// Pairs a JSON text with the string outcome should return for it, either "ok" or the full error
// message. The unnamed namespace lets another test source define its own Case without a clash.
struct Case {
    std::string text;
    std::string result;
};

// The current count is above the required one, 5 against 3, and StateEvent expects 5 back, so
// decoding neither clamps nor refuses it.
const char* OBJECTIVE = R"({"text":"Kill 3","currentCount":5,"requiredCount":3})";

// Values are raw JSON text, so strings go through q while numbers are written plainly. There are
// eight keys; array(7) leaves off the last, xpReward.
Obj quest() {
    return {{"id", q("q1")}, {"name", q("Wolves")}, {"level", "3"}, {"category", q("main")},
            {"status", q("ready_to_turn_in")}, {"description", q("d")},
            {"objectives", std::string("[") + OBJECTIVE + "]"}, {"xpReward", "100"}};
}

TEST(QuestRecords, StateEvent) {
    const auto empty = decode<QuestStateEvent>(R"({"quests":[],"npcMarkers":[]})");
    EXPECT_TRUE(empty.quests.empty());
    EXPECT_TRUE(empty.npc_markers.empty());
    // The first marker is an object and the second an array within the same list: the form is
    // chosen per record, not once for the message.
    const auto state = decode<QuestStateEvent>("{\"quests\":[" + quest().text() +
                                               R"(],"npcMarkers":[{"npcPlacementId":"n","kind":"finish"},["m","announce"]]})");
    // ASSERT_EQ ends the test on a wrong count, because the next lines index into quests and would
    // read past the end of an empty list.
    ASSERT_EQ(state.quests.size(), 1u);
    EXPECT_EQ(state.quests[0].status, QuestStatus::ReadyToTurnIn);
    EXPECT_EQ(state.quests[0].objectives[0].current_count, 5u);
    EXPECT_FALSE(state.quests[0].objectives[0].destination_x);
    EXPECT_EQ(state.npc_markers[1].kind, QuestNpcMarkerKind::Announce);

    const std::string STATUSES = "expected one of `available`, `active`, `ready_to_turn_in`, `completed`";
    // An error inside a quest or marker comes out as the error of the whole event, with no path to
    // where it arose. Variant names must match in spelling and case: readyToTurnIn and Finish are
    // refused, though ready_to_turn_in and finish are accepted. The text [[]] supplies quests
    // alone, so it stops at length 1 of 2.
    const Case cases[] = {
        {R"({"quests":[]})", "missing field `npcMarkers`"},
        {R"([[]])", "invalid length 1, expected struct QuestStateEvent with 2 elements"},
        {"{\"quests\":[" + quest().with("status", q("readyToTurnIn")).text() + "],\"npcMarkers\":[]}",
         "unknown variant `readyToTurnIn`, " + STATUSES},
        {"{\"quests\":[" + quest().with("id", "7").text() + "],\"npcMarkers\":[]}",
         "invalid type: integer `7`, expected a string"},
        {"{\"quests\":[" + quest().with("objectives", R"([{"text":"a","currentCount":1}])").text() + "],\"npcMarkers\":[]}",
         "missing field `requiredCount`"},
        {R"({"quests":[],"npcMarkers":[{"npcPlacementId":"n","kind":"Finish"}]})",
         "unknown variant `Finish`, expected one of `announce`, `proceed`, `finish`"},
        {R"({"quests":[],"npcMarkers":[["n"]]})", "invalid length 1, expected struct QuestNpcMarkerDto with 2 elements"},
    };
    // The rows share one source line, so streaming k.text is what shows which input failed.
    // EXPECT_EQ lets the remaining rows run after a failure.
    for (const auto& k : cases) EXPECT_EQ(outcome<QuestStateEvent>(k.text), k.result) << k.text;
    EXPECT_EQ(outcome<CharacterQuestDto>(quest().array(7)),
              "invalid length 7, expected struct CharacterQuestDto with 8 elements");
    EXPECT_TRUE(round_trips<CharacterQuestDto>(quest().text()));
}

TEST(QuestRecords, ObjectivesNoticesAndDialogues) {
    // The destination fields may be left out by key but not by position: three elements fail with
    // length 3 and six with length 6, while three values and four nulls make the full 7 and pass.
    // destinationX is a signed 32-bit number, so -5 is accepted and 2147483648, one above the
    // maximum, is not.
    const Case objectives[] = {
        {OBJECTIVE, "ok"},
        {R"({"text":"t","currentCount":0,"requiredCount":1,"destinationX":-5})", "ok"},
        {R"({"text":"t","currentCount":0,"requiredCount":1,"destinationX":2147483648})",
         "invalid value: integer `2147483648`, expected i32"},
        {R"(["t",0,1,null,null,null,null])", "ok"},
        {R"(["t",0,1,null,null,null])", "invalid length 6, expected struct QuestObjectiveDto with 7 elements"},
        {R"(["t",0,1])", "invalid length 3, expected struct QuestObjectiveDto with 7 elements"},
    };
    for (const auto& k : objectives) EXPECT_EQ(outcome<QuestObjectiveDto>(k.text), k.result) << k.text;
    EXPECT_EQ(decode<QuestObjectiveDto>(R"({"text":"t","currentCount":0,"requiredCount":1,"destinationLabel":"Inn","destinationX":-5})")
                  .destination_x, -5);

    // Short and long arrays are worded differently: too few elements name the struct, too many say
    // how many the sequence may hold.
    EXPECT_EQ(decode<QuestNoticeEvent>(R"(["Done"])").text, "Done");
    EXPECT_EQ(outcome<QuestNoticeEvent>("[]"), "invalid length 0, expected struct QuestNoticeEvent with 1 element");
    EXPECT_EQ(outcome<QuestNoticeEvent>(R"(["a","b"])"), "invalid length 2, expected 1 element in sequence");

    // The cut arrays below depend on this order: questId to rewardXp fill positions 0 to 4, and
    // the two labels and options follow. The options list mixes an object that has a questId with
    // a one-element array that leaves it out.
    const Obj d = {{"questId", q("q1")}, {"speaker", q("Elder")}, {"text", q("Help?")}, {"decision", "true"},
                   {"rewardXp", "10"}, {"acceptLabel", q("Yes")}, {"cancelLabel", q("No")},
                   {"options", R"([{"label":"More","questId":"q2"},["Bye"]])"}};
    const Obj lean = d.without("questId").without("acceptLabel").without("cancelLabel").without("options");
    const auto bare = decode<QuestDialogueEvent>(lean.text());
    EXPECT_FALSE(bare.quest_id);
    EXPECT_FALSE(bare.accept_label);
    EXPECT_FALSE(bare.cancel_label);
    EXPECT_TRUE(bare.options.empty());
    const auto full = decode<QuestDialogueEvent>(d.text());
    ASSERT_EQ(full.options.size(), 2u);
    EXPECT_EQ(full.options[0].quest_id, "q2");
    EXPECT_FALSE(full.options[1].quest_id);
    // Null is accepted for questId and the labels, but not for options, which may be missing yet
    // must be a list when present. Five elements end after rewardXp and pass because the last
    // three fields have defaults; four lack rewardXp itself and fail.
    const Case dialogues[] = {
        {d.without("decision").text(), "missing field `decision`"},
        {d.with("decision", "0").text(), "invalid type: integer `0`, expected a boolean"},
        {d.with("options", "null").text(), "invalid type: null, expected a sequence"},
        {d.with("questId", "null").with("acceptLabel", "null").with("cancelLabel", "null").text(), "ok"},
        {d.array(5), "ok"},
        {d.array(6), "ok"},
        {d.array(7), "ok"},
        {d.array(4), "invalid length 4, expected struct QuestDialogueEvent with 8 elements"},
        {"[]", "invalid length 0, expected struct QuestDialogueEvent with 8 elements"},
    };
    for (const auto& k : dialogues) EXPECT_EQ(outcome<QuestDialogueEvent>(k.text), k.result) << k.text;
    EXPECT_TRUE(round_trips<QuestDialogueEvent>(d.text()));
}

// The category is not one that station() lists, and decoding keeps it as sent, so a reader of a
// recipe can't count on finding its category. craftingEnabled is last, which makes it the key that
// array(6) cuts off.
Obj recipe() {
    return {{"recipeId", q("r1")}, {"displayName", q("Blade")}, {"equipmentLevel", "10"},
            {"categoryId", q("unknown-cat")}, {"materials", R"([{"materialFamily":"ore","quantity":3,"qualityMaterial":true}])"},
            {"feeSoulCrowns", "0"}, {"craftingEnabled", "true"}};
}

// The recipe is nested as text, so a test that needs another one replaces the whole recipes value.
// The four percentages add up to 150 and the record still decodes: their sum is not checked on
// reading.
Obj station() {
    return {{"npcPlacementId", q("n1")}, {"stationName", q("Forge")}, {"dialogue", q("Welcome")},
            {"sceneId", "100"}, {"equipmentLevelCap", "60"},
            {"categories", R"([{"categoryId":"c","displayName":"Swords"}])"},
            {"recipes", "[" + recipe().text() + "]"},
            {"qualityOdds", R"([{"materialLevel":1,"whitePercent":50,"bluePercent":50,"yellowPercent":50,"greenPercent":0,"verified":false}])"}};
}

TEST(CraftingRecords, StationAndResult) {
    const Obj s = station();
    // A missing categories becomes an empty list, a missing dialogue an empty optional. Null also
    // gives an empty dialogue, but the table below shows it refused for categories.
    EXPECT_TRUE(decode<CraftingStationOpenedEvent>(s.without("categories").text()).categories.empty());
    EXPECT_FALSE(decode<CraftingStationOpenedEvent>(s.without("dialogue").text()).dialogue);
    EXPECT_FALSE(decode<CraftingStationOpenedEvent>(s.with("dialogue", "null").text()).dialogue);
    const auto full = decode<CraftingStationOpenedEvent>(s.text());
    // Zero is a fee that was sent. The recipe without feeSoulCrowns, decoded below, gives an empty
    // optional instead, so the two can be told apart.
    EXPECT_EQ(full.recipes[0].fee_soul_crowns, 0u);
    EXPECT_EQ(full.recipes[0].category_id, "unknown-cat");
    EXPECT_EQ(full.quality_odds[0].white_percent, 50u);
    EXPECT_FALSE(decode<CraftingRecipeDto>(recipe().without("feeSoulCrowns").text()).fee_soul_crowns);
    EXPECT_TRUE(round_trips<CraftingStationOpenedEvent>(s.text()));

    // The fee is a u64: 18446744073709551615 is its maximum and passes, -1 is refused, null counts
    // as absent. The recipe written as an array has its full seven elements, so reading gets as
    // far as its material, which has two of three. Seven station elements lack qualityOdds, which
    // has no default.
    const Case stations[] = {
        {s.without("recipes").text(), "missing field `recipes`"},
        {s.with("categories", "null").text(), "invalid type: null, expected a sequence"},
        {s.with("recipes", "[" + recipe().with("feeSoulCrowns", "18446744073709551615").text() + "]").text(), "ok"},
        {s.with("recipes", "[" + recipe().with("feeSoulCrowns", "-1").text() + "]").text(),
         "invalid value: integer `-1`, expected u64"},
        {s.with("recipes", "[" + recipe().with("feeSoulCrowns", "null").text() + "]").text(), "ok"},
        {s.with("recipes", R"([["r","R",1,null,[["ore",1]],null,true]])").text(),
         "invalid length 2, expected struct CraftingMaterialRequirementDto with 3 elements"},
        {s.with("qualityOdds", "[[1,2,3,4,5]]").text(), "invalid length 5, expected struct CraftingQualityOddsDto with 6 elements"},
        {s.with("categories", R"([["c"]])").text(), "invalid length 1, expected struct CraftingCategoryDto with 2 elements"},
        {s.array(7), "invalid length 7, expected struct CraftingStationOpenedEvent with 8 elements"},
        {s.array(), "ok"},
    };
    for (const auto& k : stations) EXPECT_EQ(outcome<CraftingStationOpenedEvent>(k.text), k.result) << k.text;
    EXPECT_EQ(outcome<CraftingRecipeDto>(recipe().array(6)), "invalid length 6, expected struct CraftingRecipeDto with 7 elements");

    const Obj candidate = {{"displayName", q("Blade")}, {"iconPath", q("I")}, {"rarity", q("blue")},
                           {"equipment", tooltip_full().text()}};
    // winnerIndex is 7 although the list holds one candidate, and 7 is expected back. Decoding
    // does not compare the index with the list, so code that uses it must check the range.
    const Obj result = {{"success", "true"}, {"message", q("Made it")}, {"craftedItemInstanceId", q("i9")},
                        {"candidates", "[" + candidate.text() + "]"}, {"winnerIndex", "7"}};
    const auto minimal = decode<CraftEquipmentResultEvent>(R"({"success":false,"message":"no"})");
    EXPECT_FALSE(minimal.crafted_item_instance_id);
    EXPECT_TRUE(minimal.candidates.empty());
    EXPECT_FALSE(minimal.winner_index);
    EXPECT_EQ(decode<CraftEquipmentResultEvent>(result.text()).winner_index, 7u);
    // success and message are required and the three fields after them have defaults, so lengths 2
    // to 5 pass and 1 fails. Adding key x makes a sixth element, which is refused as too long.
    const Case results[] = {
        {result.array(2), "ok"},
        {result.array(3), "ok"},
        {result.array(4), "ok"},
        {result.array(5), "ok"},
        {result.array(1), "invalid length 1, expected struct CraftEquipmentResultEvent with 5 elements"},
        {result.with("x", "1").array(), "invalid length 6, expected 5 elements in sequence"},
        {result.with("candidates", "null").text(), "invalid type: null, expected a sequence"},
        {result.with("candidates", "[" + candidate.with("rarity", q("red")).text() + "]").text(),
         "unknown variant `red`, expected one of `white`, `blue`, `yellow`, `green`, `purple`"},
        {result.with("candidates", "[" + candidate.with("equipment", "{}").text() + "]").text(),
         "missing field `equipmentType`"},
        {result.with("success", "null").text(), "invalid type: null, expected a boolean"},
    };
    for (const auto& k : results) EXPECT_EQ(outcome<CraftEquipmentResultEvent>(k.text), k.result) << k.text;
    EXPECT_EQ(outcome<CraftingCandidateDto>(candidate.array(3)),
              "invalid length 3, expected struct CraftingCandidateDto with 4 elements");
}

TEST(ForgingRecords, FieldRules) {
    const Obj station = {{"npcPlacementId", q("n")}, {"stationName", q("S")}, {"sceneId", "1"},
                         {"luckyBonusPercent", "10"}, {"luckyBonusRemainingSeconds", "60"}};
    EXPECT_EQ(decode<EquipmentForgeStationOpenedEvent>(station.text()).lucky_bonus_remaining_seconds, 60u);
    EXPECT_EQ(outcome<EquipmentForgeStationOpenedEvent>(station.array(4)),
              "invalid length 4, expected struct EquipmentForgeStationOpenedEvent with 5 elements");
    // The resulting level may be lower than the previous one, 2 after 3 here, so no order between
    // them can be assumed. Both records in this test have five fields and fail when the array
    // stops at four.
    const Obj result = {{"attempted", "true"}, {"success", "false"}, {"message", q("Broke")},
                        {"previousStarLevel", "3"}, {"resultingStarLevel", "2"}};
    const Case cases[] = {
        {result.text(), "ok"},
        {result.without("attempted").text(), "missing field `attempted`"},
        {result.with("previousStarLevel", "-1").text(), "invalid value: integer `-1`, expected u32"},
        {result.array(4), "invalid length 4, expected struct ForgeEquipmentResultEvent with 5 elements"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<ForgeEquipmentResultEvent>(k.text), k.result) << k.text;
}

}  // namespace
