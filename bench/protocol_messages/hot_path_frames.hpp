/*
 * Builds the JSON texts of the message benchmarks' frames: hot_path_frames makes one text per kind
 * with the fixtures' frame, then copies them into a list of twenty. Callers pick a single kind by
 * its index in that list, so the order matters. Everything is rebuilt on each call, so callers
 * take the list before their timed loop.
 */
#pragma once

// The world session's hot-path frames: one snapshot in twenty, the rest
// movement and combat, as the message benchmarks decode them.

#include <string>
#include <vector>

#include "../../libs/yeln-protocol/tests/messages/message_fixtures.hpp"

namespace hot_path {

using namespace message_fixtures;

// Repeats one element n times, so the copies are identical, ids included: "7" and 3 give [7,7,7],
// and an n of 0 gives [].
inline std::string list_of(const std::string& element, int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i) out += ",";
        out += element;
    }
    return out + "]";
}

// One snapshot in twenty frames; the rest movement and combat.
inline std::vector<std::string> hot_path_frames() {
    const std::string pos = POSITION;
    // 4 players, 8 observed players, 16 mobs and self make 29 records in this one frame.
    const std::string snapshot = frame("snapshot", {{"players", list_of(world_player().text(), 4)},
                                                    {"observedPlayers", list_of(observed_player().text(), 8)},
                                                    {"self", world_player().text()},
                                                    {"mobs", list_of(mob().text(), 16)}});
    const std::string mob_move = frame("mobTransform", {{"mobId", q("m-0001")}, {"position", R"({"x":101.5,"y":-3.25,"z":88.0})"},
                                                        {"sceneId", "100"}, {"scenePath", q("MAP\\\\100.SCE")},
                                                        {"yawDegrees", "271.5"}, {"state", q("walk")},
                                                        {"actionSerial", "42"}});
    const std::string player_move =
        frame("playerTransform", {{"characterId", q("0123abcd-45ef-6789-abcd-ef0123456789")},
                                  {"position", R"({"x":12.75,"y":0.5,"z":-40.125})"}, {"sceneId", "100"},
                                  {"scenePath", q("MAP\\\\100.SCE")}, {"yawDegrees", "90"}});
    const std::string skill_hit =
        frame("skillHit", {{"casterCharacterId", q("0123abcd-45ef-6789-abcd-ef0123456789")}, {"skillId", "1203"},
                           {"actionName", q("slash")}, {"target", R"({"kind":"mob","mobId":"m-0001"})"},
                           {"damage", "120"}, {"currentHp", "880"}, {"maxHp", "1000"}, {"position", pos},
                           {"extraDamageComponents", R"([{"damage":30,"damageKind":"elementFire"}])"},
                           {"damageKind", q("magical")}});
    const std::string mob_hit = frame("mobHit", {{"currentHp", "760"}, {"damage", "120"}, {"maxHp", "1000"},
                                                 {"mobId", q("m-0001")}, {"position", pos}, {"experienceGained", "12"}});
    const std::string vitals = frame("mobVitals", {{"mobId", q("m-0002")}, {"currentHp", "10"}, {"currentMp", "0"},
                                                   {"maxHp", "100"}, {"maxMp", "0"}, {"sceneId", "100"},
                                                   {"scenePath", q("MAP\\\\100.SCE")}});
    std::vector<std::string> out{snapshot};
    // The snapshot is index 0 and the first five passes add the other kinds in case order, so
    // indexes 1 to 5 are mob movement, player movement, skill hit, mob hit and vitals. The 19
    // passes give four of each but vitals, which gets three. The total of 20 must stay equal to
    // MIX_FRAMES in messages_bench.cpp, or the mix run is skipped with an error.
    for (int i = 0; i < 19; ++i) {
        switch (i % 5) {
            case 0: out.push_back(mob_move); break;
            case 1: out.push_back(player_move); break;
            case 2: out.push_back(skill_hit); break;
            case 3: out.push_back(mob_hit); break;
            default: out.push_back(vitals); break;
        }
    }
    return out;
}

}  // namespace hot_path
