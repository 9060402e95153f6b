/*
 * Builds JSON frames and decodes them, so that message tests can state only what differs from a
 * valid record. The record builders return an object whose members hold raw JSON text; a test
 * alters it, nests it in another through text(), and passes it to frame(), which adds the type
 * tag. The finished frame goes to outcome() when the error matters, or to payload<T>() when the
 * decoded values do.
 */
#pragma once

// Frames and nested records for the message tests, built in code.

#include <stdexcept>
#include <string>
#include <string_view>

#include "../fixtures.hpp"
#include "yeln_protocol/server_message.hpp"

namespace message_fixtures {

using fixtures::Obj;
using fixtures::q;

// Already JSON, so it is used as a member's value without q(). It decodes to WorldPosition{1, 2,
// 3}, which tests compare against.
inline const char* const POSITION = R"({"x":1,"y":2,"z":3})";

inline Obj world_player() {
    return {{"character", fixtures::character_min().text()}, {"position", POSITION}, {"sceneId", "100"},
            {"scenePath", q("MAP\\\\100.SCE")}, {"yawDegrees", "90"}};
}

// Tests look for the id m1 after decoding, so changing it here breaks them.
inline Obj mob() {
    return {{"actionSerial", "1"}, {"aggro", q("passive")}, {"currentHp", "5"}, {"currentMp", "0"},
            {"displayName", q("Wolf")}, {"id", q("m1")}, {"level", "4"}, {"maxHp", "10"},
            {"maxMp", "0"}, {"mobBodyStem", q("MOB_01")}, {"position", POSITION},
            {"sceneId", "100"}, {"scenePath", q("MAP")}, {"state", q("Walk")}, {"yawDegrees", "90"}};
}

inline Obj npc() {
    return {{"bodyMode", q("npc_archetype")}, {"displayName", q("Guard")}, {"hiddenMeshNames", "[]"},
            {"iconId", "3"}, {"id", q("n1")}, {"kind", q("npc")}, {"mapX", "256"}, {"mapY", "0"},
            {"position", POSITION}, {"sceneId", "100"}, {"scenePath", q("MAP")}};
}

// Flat, unlike world_player(), which nests its character record.
inline Obj observed_player() {
    return {{"characterId", q("abc")}, {"name", q("Bo")}, {"classIndex", "1"}, {"classId", "2"},
            {"level", "3"}, {"genderIndex", "0"}, {"hairColorIndex", "1"}, {"hairIndex", "2"},
            {"styleIndex", "3"}, {"style2Index", "4"}, {"regionIndex", "5"}, {"isGameMaster", "false"},
            {"currentHp", "1"}, {"maxHp", "100"}, {"currentMp", "5"}, {"maxMp", "50"},
            {"position", POSITION}, {"sceneId", "100"}, {"scenePath", q("MAP")}, {"yawDegrees", "90"}};
}

inline Obj chat_message() {
    return {{"channelKey", q("world")}, {"characterId", q("c1")}, {"createdAt", q("2026-01-01")},
            {"from", q("Ayla")}, {"sceneId", "1"}, {"text", q("hi")}};
}

// Has no kind on purpose of the trade test, which expects that member to come out as "trade" by
// default.
inline Obj invite() {
    return {{"createdAt", q("t")}, {"fromCharacterId", q("c1")}, {"fromName", q("Ayla")}, {"id", q("inv-1")}};
}

inline Obj mesh_override() {
    return {{"sceneId", "7"},        {"meshId", q("static:1:2:ROCK")}, {"meshName", q("rock")},
            {"meshKind", q("static")}, {"offsetX", "1"},  {"offsetY", "2"},  {"offsetZ", "3"},
            {"rotationXDegrees", "0"}, {"rotationYDegrees", "0"}, {"rotationZDegrees", "90"},
            {"isDeleted", "false"}};
}

// A frame: the tag first, then the payload members.
inline std::string frame(std::string_view tag, const Obj& payload = {}) {
    // An empty payload prints as {} with size 2, so only the closing brace is added. Otherwise
    // substr(1) drops the opening brace and keeps the rest: {"mobId":5} under the tag mobVitals
    // becomes {"type":"mobVitals","mobId":5}.
    const std::string body = payload.text();
    return "{\"type\":" + q(tag) + (body.size() > 2 ? "," + body.substr(1) : "}");
}

// The decode error's text without its position, or "ok".
inline std::string outcome(std::string_view frame_text) {
    auto r = yeln_protocol::server_to_client::decode_server_message(frame_text);
    return r ? std::string("ok") : r.error().text();
}

// The payload of a frame that must decode as kind T.
template <class T>
T payload(const std::string& text) {
    // Both failures end in an exception, which GoogleTest reports as a failed test: a decode error
    // throws with the frame's text attached, and a frame of another kind makes std::get throw. The
    // value is returned by copy, so it outlives the decode result.
    auto r = yeln_protocol::server_to_client::decode_server_message(text);
    if (!r) throw std::runtime_error(r.error().message() + " in " + text);
    return std::get<T>(r->payload);
}

}  // namespace message_fixtures
