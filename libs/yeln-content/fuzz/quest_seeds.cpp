/*
 * Supplies the starting inputs for fuzzing the quest readers, mixing the embedded documents with
 * small handwritten ones that hold unusual forms. The numbers passed to seed match the quest fuzz
 * target's cases: 0 for catalogs, 1 for placements and 2 for plain text.
 */
#include <cstdint>
#include <string_view>
#include <vector>

#include "seed.hpp"
#include "yeln_content/embedded.hpp"
#include "yeln_content/npcs.hpp"
#include "yeln_content/quests.hpp"

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using yeln_content::embedded::embedded_text;
    // The handwritten placements repeat the scene key "1", give sceneId as a padded string with a
    // sign, and use a rotation of 1e39, which is beyond the range of a float. The text seed has an
    // entity that is escaped twice, so one decoding of &amp;lt; leaves &lt;, and it ends inside an
    // open tag.
    return {
        seed(0, embedded_text(yeln_content::quests::QUEST_CATALOG_DOCUMENT)),
        // Records as arrays, a word as a one-key object, a cycle of prerequisites.
        seed(0, R"({"schemaVersion":2,"sourcePriority":["a"],"generatedFrom":["b"],"quests":[)"
                R"({"id":"quest.a","category":{"main":null},"name":"A","prerequisiteQuestIds":["quest.b"],)"
                R"("repeatPolicy":"once","navigationLinks":[],"objectives":[[0,"kill",null,3,"x",null]],"xpReward":1,)"
                R"("rewardText":[],"sourceRefs":["s"],"conflicts":[],"implementationStatus":"evidence_only"},)"
                R"({"id":"quest.b","category":"side","name":"B","prerequisiteQuestIds":["quest.a"],)"
                R"("repeatPolicy":"daily","dailyLimit":0,"navigationLinks":[],"objectives":[],"xpReward":2,)"
                R"("rewardText":[],"sourceRefs":["s"],"conflicts":[],"implementationStatus":"evidence_only"}],)"
                R"("npcBindings":[["quest.a","offer",10,"p","n","m",0.5]],"audit":{}})"),
        seed(1, embedded_text(yeln_content::npcs::NPC_PLACEMENT_DOCUMENT)),
        seed(1, R"({"scenes":{"1":{"placements":[{"placementId":"p","sceneId":" +7 ","name":"N","iconId":1,)"
                R"("mapX":1,"mapY":2,"npcId":"npc_0100_1074.atm","playerShieldStem":"b\u00e4.ATM",)"
                R"("mountArmorStem":"mountmount","hiddenMeshNames":[" a ",""],"rotationDegrees":1e39}]},)"
                R"("1":{"placements":[]}}})"),
        seed(2, "<font color=#ff0000 >A</font>&amp;lt;<br> b `c` <unclosed"),
    };
}
