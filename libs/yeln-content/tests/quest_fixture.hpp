#pragma once
// A minimal quest catalog that passes every check, with one NPC reference of
// each kind, and the placement database it binds to. Tests change it by text
// replacement, so each fixture shows one fault.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quest_fixture {

// Quest A: bound start, turn-in and objective NPCs, recovered localization.
// Quest B: daily side quest after A, an ambiguous start NPC, one conflict.
inline constexpr std::string_view CATALOG = R"json({"schemaVersion":2,
"sourcePriority":["Official texts win."],"generatedFrom":["fixture"],
"quests":[
{"id":"quest.main.a","category":"main","name":"Alpha","originalName":null,"minLevel":null,"maxLevel":null,
 "requiredClass":null,"prerequisiteQuestIds":[],"repeatPolicy":"once","dailyLimit":null,"description":null,
 "originalQuestId":"1001","offerDialogue":"Hi","progressDialogue":null,"completionDialogue":null,
 "officialDescription":null,"navigationLinks":[],
 "startNpc":{"role":"offer","name":"Warden","originalName":null,"rawText":"Warden (1,1)","locationHint":null,
  "mapX":1,"mapY":1,"bindingStatus":"bound","unresolvedReason":null,"candidatePlacementIds":["10:1:1:16"]},
 "turnInNpc":{"role":"turn_in","name":"Keeper","originalName":null,"rawText":"Keeper","locationHint":null,
  "mapX":null,"mapY":null,"bindingStatus":"bound","unresolvedReason":null,"candidatePlacementIds":["10:2:2:16"]},
 "objectives":[{"ordinal":0,"objectiveType":"talk","targetName":null,"requiredCount":1,"rawText":"Talk.",
  "npcReference":{"role":"objective","name":"Keeper","originalName":null,"rawText":"Keeper at home","locationHint":null,
   "mapX":null,"mapY":null,"bindingStatus":"bound","unresolvedReason":null,"candidatePlacementIds":["10:2:2:16"]}}],
 "xpReward":100,"rewardText":[],"alternateRewardText":[],
 "sourceRefs":["TOLU/YELN_Tolu_quest_data_english.txt"],"conflicts":[],"implementationStatus":"evidence_only"},
{"id":"quest.side.b","category":"side","name":"Beta","originalName":null,"minLevel":10,"maxLevel":20,
 "requiredClass":null,"prerequisiteQuestIds":["quest.main.a"],"repeatPolicy":"daily","dailyLimit":2,
 "description":"Find it.","originalQuestId":null,"offerDialogue":null,"progressDialogue":null,
 "completionDialogue":null,"officialDescription":null,"navigationLinks":[],
 "startNpc":{"role":"offer","name":"Elder","originalName":null,"rawText":"Elder","locationHint":null,
  "mapX":null,"mapY":null,"bindingStatus":"ambiguous","unresolvedReason":"Two elders.",
  "candidatePlacementIds":["10:1:1:16","10:2:2:16"]},
 "turnInNpc":null,"objectives":[],"xpReward":5,"rewardText":["Lv1 Cap"],
 "sourceRefs":["QUORM/Quests/Side Quest 1-50.html"],
 "conflicts":[{"field":"name","selectedValue":"Beta","alternateValue":null,"sourceRef":"NOTES/b.txt","note":"Kept."}],
 "implementationStatus":"evidence_only"}],
"npcBindings":[
{"questId":"quest.main.a","role":"offer","sceneId":10,"placementId":"10:1:1:16","matchedDisplayName":"Warden","matchMethod":"sourceTooltip","confidence":1.0},
{"questId":"quest.main.a","role":"turn_in","sceneId":10,"placementId":"10:2:2:16","matchedDisplayName":"Keeper","matchMethod":"sourceTooltip","confidence":1.0},
{"questId":"quest.main.a","role":"objective","sceneId":10,"placementId":"10:2:2:16","matchedDisplayName":"Keeper","matchMethod":"sourceTooltip","confidence":1.0}],
"audit":{"questCount":2,"questCountsByCategory":{"main":1,"side":1},"toluRecordCount":1,
 "gapCountsBySource":{"quormHighMain":0},"sideDescriptionsFilledFromQuorm":1,"sourceConflictCount":1,
 "npcReferenceCount":4,"npcReferenceStatusCounts":{"ambiguous":1,"bound":3},"npcBindingCount":3,
 "unresolvedNpcReferences":[{"questId":"quest.side.b","role":"startNpc","name":"Elder","rawText":"Elder",
  "reason":"Two elders.","candidatePlacementIds":["10:1:1:16","10:2:2:16"]}],
 "recoveredLocalizationMatchCount":1,"recoveredLocalizationAmbiguousCount":0,
 "recoveredLocalizationUnmatchedCount":1411}})json";

inline constexpr std::string_view PLACEMENTS = R"({"scenes":{"10":{"placements":[
{"placementId":"10:1:1:16","sceneId":"10","name":"Warden","iconId":16,"mapX":1,"mapY":1},
{"placementId":"10:2:2:16","sceneId":"10","name":"Keeper","iconId":16,"mapX":2,"mapY":2}]}}})";

// One replacement; any kind of text on either side.
struct Edit {
    Edit(std::string_view from, std::string_view to) : from(from), to(to) {}
    std::string from;
    std::string to;
};

// Every occurrence of each `from` replaced by its `to`, in order; a `from`
// that is not there fails the test that asked for it.
inline std::string mutated(std::string_view text, const std::vector<Edit>& edits) {
    std::string out(text);
    for (const auto& [from, to] : edits) {
        std::size_t pos = out.find(from);
        if (pos == std::string::npos) {
            ADD_FAILURE() << "fixture has no " << from;
            continue;
        }
        while (pos != std::string::npos) {
            out.replace(pos, from.size(), to);
            pos = out.find(from, pos + to.size());
        }
    }
    return out;
}

}  // namespace quest_fixture
