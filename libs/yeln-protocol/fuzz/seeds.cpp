/*
 * Builds the starting inputs for fuzzing the record readers, from fixture records, hand-written
 * JSON and one bare version number, and returns them as byte vectors.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/fixtures.hpp"

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace fixtures;
    const std::vector<std::string> texts = {
        character_full().text(),
        character_min().array(),
        "[" + character_min().text() + "]",
        tooltip_full().text(),
        equipped_item().array(8),
        mount().text(),
        stats().with("godPowerValuesByTag", R"({"a":1,"a":2})").text(),
        R"({"guild":{"name":"G","level":1,"prestige":0,"dailyQuests":0,"maximumMembers":5,"members":[["c","n",1,1,"leader",0,true]]},"legion":null})",
        R"({"quests":[{"id":"q","name":"n","level":1,"category":"c","status":"ready_to_turn_in","description":"d","objectives":[["t",0,1,null,"L",-5,null]],"xpReward":1}],"npcMarkers":[{"npcPlacementId":"n","kind":{"finish":null}}]})",
        R"({"schemaVersion":1,"reportId":"r","runId":"u","kind":"uncleanExit","createdAtUnixSeconds":0,"clientVersion":"0.1.23","operatingSystem":"windows","architecture":"x86_64","requestedBackends":"","reason":"x","logTail":"\u0001"})",
        R"({"success":true,"message":"m","candidates":[{"displayName":"d","iconPath":"i","rarity":"blue","equipment":[]}],"winnerIndex":0})",
        "3.14.0",
    };
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& t : texts) out.emplace_back(t.begin(), t.end());
    return out;
}
