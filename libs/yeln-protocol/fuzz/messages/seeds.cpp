/*
 * Builds the starting inputs for fuzzing world-session frames. Most texts come from the fixtures'
 * frame helper, which takes a tag and its members; a few are written out whole to control member
 * order or to be malformed. Each text is then copied into a byte vector, the form in which the
 * function returns them.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "../../tests/messages/message_fixtures.hpp"

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace message_fixtures;
    // The values sit at edges on purpose of coverage: 18446744073709551615 is the largest 64-bit
    // unsigned number, 255 the largest 8-bit one, and 1.5e1 is 15 written with an exponent. The
    // tradeInviteResult text has "type" after another member and an extra nested one, and the
    // "nope" text is broken JSON because "a" has no value.
    const std::vector<std::string> texts = {
        frame("partyInviteResult", {{"message", q("Invited")}}),
        R"({"message":"m","type":"tradeInviteResult","x":[1,{"a":null}]})",
        frame("skillHit", {{"casterCharacterId", q("c")}, {"skillId", "1"}, {"actionName", q("a")},
                           {"target", R"({"mobId":"m1","kind":"mob"})"}, {"damage", "1"}, {"currentHp", "1"},
                           {"maxHp", "1"}, {"position", POSITION},
                           {"extraDamageComponents", R"([{"damage":2,"damageKind":"godWar"}])"}}),
        frame("buffApplied", {{"casterCharacterId", q("a")}, {"targetCharacterId", q("b")}, {"skillId", "5"},
                              {"actionName", q("Haste")}, {"durationSeconds", "1.5e1"}, {"position", "[1,2,3]"},
                              {"kind", q("debuff")}, {"itemIconPath", "null"}}),
        frame("mobTransform", {{"mobId", q("m1")}, {"position", POSITION}, {"sceneId", "1"}, {"scenePath", q("S")},
                               {"yawDegrees", "-45.25"}, {"state", q("run")}, {"actionSerial", "2"},
                               {"teleport", "true"}}),
        frame("mobSnapshotChunk", {{"mobs", "[" + mob().text() + "]"}, {"sceneId", "1"}, {"scenePath", q("S")},
                                   {"chunkIndex", "0"}, {"chunkCount", "2"}}),
        frame("snapshot", {{"players", "[]"}, {"self", world_player().text()}, {"mobs", "null"},
                           {"observedPlayers", "[" + observed_player().text() + "]"}}),
        frame("npcAppearanceChanged", {{"placementId", q("p")}, {"sceneId", "1"}, {"scenePath", q("S")},
                                       {"npc", npc().text()}}),
        frame("sceneMeshOverrides", {{"sceneId", "7"}, {"overrides", "[" + mesh_override().text() + "]"}}),
        frame("wallet", {{"crowns", "18446744073709551615"}, {"soulCrowns", "0"}, {"shillings", "1"},
                         {"soulShillings", "2"}}),
        frame("chat", {{"message", chat_message().text()}}),
        frame("observedTaxiState", {{"characterId", q("c")}, {"sceneId", "1"}, {"scenePath", q("S")},
                                    {"taxiSeatIndex", "255"}}),
        R"({"type":"partyUpdate","party":null})",
        R"({"type":"nope","a":})",
        "{\"type\":\"rageState\",\"current\":-5,\"maximum\":100,\"focusActive\":false}\n",
    };
    std::vector<std::vector<std::uint8_t>> out;
    // Copies exactly the characters of the text, with no terminating zero; the newline that ends
    // the last text is kept.
    for (const auto& t : texts) out.emplace_back(t.begin(), t.end());
    return out;
}
