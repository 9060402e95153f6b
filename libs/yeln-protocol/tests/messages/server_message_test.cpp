/*
 * Pins down how decode_server_message turns one JSON frame into a typed message. A table with a
 * minimal frame for every kind, in enum order, ties together the enum value, the wire tag and the
 * place in the payload variant, and a walk over the same variant checks the payloads' default
 * members. The other tests feed handwritten frames and compare results: where the tag may stand,
 * which of several problems is reported and at what position, how deep a frame may nest, and which
 * number and null forms a field takes.
 */
#include "yeln_protocol/server_message.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "message_fixtures.hpp"

namespace {

using namespace message_fixtures;
using namespace yeln_protocol::server_to_client;

// One row of the table: the expected enum value and tag, plus the members that frame() puts beside
// the tag.
struct KindCase {
    ServerKind kind;
    std::string tag;
    Obj payload;
};

// A minimal frame of every kind, in kind order.
std::vector<KindCase> kind_cases() {
    // The same player object serves as "self", "player" and "peer" in the rows below.
    const std::string player = world_player().text();
    const std::string pos = POSITION;
    // Row order matters, because the test compares each row's index with its enum value; a new
    // kind must be inserted at its enum position. Member values are raw JSON text, so strings go
    // through q() while numbers and lists are written as they are. Members left out here are ones
    // the decoder does not insist on: guildSnapshot and partyUpdate need nothing but the tag.
    return {
        {ServerKind::GuildSnapshot, "guildSnapshot", {}},
        {ServerKind::EquipmentForgeStationOpened, "equipmentForgeStationOpened",
         {{"npcPlacementId", q("n1")}, {"stationName", q("Forge")}, {"sceneId", "1"}, {"luckyBonusPercent", "0"},
          {"luckyBonusRemainingSeconds", "0"}}},
        {ServerKind::ForgeEquipmentResult, "forgeEquipmentResult",
         {{"attempted", "true"}, {"success", "false"}, {"message", q("m")}, {"previousStarLevel", "1"},
          {"resultingStarLevel", "1"}}},
        {ServerKind::CraftingStationOpened, "craftingStationOpened",
         {{"npcPlacementId", q("n1")}, {"stationName", q("S")}, {"sceneId", "1"}, {"equipmentLevelCap", "60"},
          {"recipes", "[]"}, {"qualityOdds", "[]"}}},
        {ServerKind::CraftEquipmentResult, "craftEquipmentResult", {{"success", "true"}, {"message", q("m")}}},
        {ServerKind::QuestState, "questState", {{"quests", "[]"}, {"npcMarkers", "[]"}}},
        {ServerKind::QuestDialogue, "questDialogue",
         {{"speaker", q("Elder")}, {"text", q("t")}, {"decision", "false"}, {"rewardXp", "0"}}},
        {ServerKind::QuestNotice, "questNotice", {{"text", q("t")}}},
        {ServerKind::Snapshot, "snapshot", {{"players", "[]"}, {"self", player}}},
        {ServerKind::MobSnapshot, "mobSnapshot", {{"mobs", "[]"}, {"sceneId", "1"}, {"scenePath", q("S")}}},
        {ServerKind::MobSnapshotChunk, "mobSnapshotChunk",
         {{"mobs", "[]"}, {"sceneId", "1"}, {"scenePath", q("S")}, {"chunkIndex", "0"}, {"chunkCount", "1"}}},
        {ServerKind::MobSpawned, "mobSpawned", {{"mob", mob().text()}}},
        {ServerKind::MobDespawned, "mobDespawned", {{"mobId", q("m1")}, {"sceneId", "1"}, {"scenePath", q("S")}}},
        {ServerKind::MobTransform, "mobTransform",
         {{"mobId", q("m1")}, {"position", pos}, {"sceneId", "1"}, {"scenePath", q("S")}, {"yawDegrees", "0"},
          {"state", q("idle")}, {"actionSerial", "3"}}},
        {ServerKind::MobVitals, "mobVitals",
         {{"mobId", q("m1")}, {"currentHp", "1"}, {"currentMp", "1"}, {"maxHp", "2"}, {"maxMp", "2"},
          {"sceneId", "1"}, {"scenePath", q("S")}}},
        {ServerKind::MobHit, "mobHit",
         {{"currentHp", "1"}, {"damage", "2"}, {"maxHp", "3"}, {"mobId", q("m1")}, {"position", pos}}},
        {ServerKind::SkillHit, "skillHit",
         {{"casterCharacterId", q("c")}, {"skillId", "1"}, {"actionName", q("a")},
          {"target", R"({"kind":"mob","mobId":"m1"})"}, {"damage", "1"}, {"currentHp", "1"}, {"maxHp", "1"},
          {"position", pos}}},
        {ServerKind::BuffApplied, "buffApplied",
         {{"casterCharacterId", q("c")}, {"targetCharacterId", q("t")}, {"skillId", "1"}, {"actionName", q("a")},
          {"durationSeconds", "5"}, {"position", pos}}},
        {ServerKind::PlayerHit, "playerHit",
         {{"currentHp", "1"}, {"damage", "1"}, {"maxHp", "1"}, {"mobId", q("m")}, {"mobName", q("Wolf")},
          {"position", pos}}},
        {ServerKind::Resurrected, "resurrected", {{"mode", q("home")}, {"self", player}}},
        {ServerKind::PlayerAction, "playerAction",
         {{"actionName", q("wave")}, {"characterId", q("c")}, {"sceneId", "1"}, {"scenePath", q("S")}}},
        {ServerKind::PlayerSnapshot, "playerSnapshot", {{"players", "[]"}, {"sceneId", "1"}, {"scenePath", q("S")}}},
        {ServerKind::PlayerJoined, "playerJoined", {{"player", player}}},
        {ServerKind::PlayerPosition, "playerPosition", {{"player", player}}},
        {ServerKind::ObservedPlayerJoined, "observedPlayerJoined", {{"player", observed_player().text()}}},
        {ServerKind::PlayerTransform, "playerTransform",
         {{"characterId", q("c")}, {"position", pos}, {"sceneId", "1"}, {"scenePath", q("S")}, {"yawDegrees", "90"}}},
        {ServerKind::ObservedPlayerAppearance, "observedPlayerAppearance",
         {{"characterId", q("c")}, {"sceneId", "1"}, {"scenePath", q("S")}, {"equipment", "[]"}}},
        {ServerKind::ObservedMountRideState, "observedMountRideState", {{"characterId", q("c")}}},
        {ServerKind::ObservedTaxiState, "observedTaxiState",
         {{"characterId", q("c")}, {"sceneId", "1"}, {"scenePath", q("S")}}},
        {ServerKind::CharacterUpdated, "characterUpdated", {{"self", player}}},
        {ServerKind::PlayerLeft, "playerLeft", {{"characterId", q("x")}}},
        {ServerKind::Chat, "chat", {{"message", chat_message().text()}}},
        {ServerKind::GameMasterCommand, "gameMasterCommand", {{"action", q("")}, {"message", q("m")}}},
        {ServerKind::PartyInvite, "partyInvite", {{"invite", invite().text()}}},
        {ServerKind::PartyInviteResult, "partyInviteResult", {{"message", q("m")}}},
        {ServerKind::PartyUpdate, "partyUpdate", {}},
        {ServerKind::TradeInvite, "tradeInvite", {{"invite", invite().text()}}},
        {ServerKind::TradeInviteResult, "tradeInviteResult", {{"message", q("m")}}},
        {ServerKind::TradeAccepted, "tradeAccepted", {{"peer", player}}},
        {ServerKind::SceneTransitionAccepted, "sceneTransitionAccepted", {{"transitionId", q("t1")}}},
        {ServerKind::SceneTransitionRejected, "sceneTransitionRejected",
         {{"transitionId", q("t1")}, {"reason", q("r")}}},
        {ServerKind::LeaveWorldRejected, "leaveWorldRejected", {{"remainingSeconds", "0"}}},
        {ServerKind::WorldClosed, "worldClosed", {{"code", "1000"}, {"reason", q("bye")}}},
        {ServerKind::PlayerLoggingOut, "playerLoggingOut", {{"characterId", q("c")}, {"remainingSeconds", "0"}}},
        {ServerKind::NpcAppearanceChanged, "npcAppearanceChanged",
         {{"placementId", q("p")}, {"sceneId", "1"}, {"scenePath", q("S")}, {"npc", npc().text()}}},
        {ServerKind::NpcPlacementDeleted, "npcPlacementDeleted", {{"placementId", q("p")}, {"sceneId", "1"}}},
        {ServerKind::SceneMeshOverrides, "sceneMeshOverrides", {{"sceneId", "7"}, {"overrides", "[]"}}},
        {ServerKind::SceneMeshOverrideChanged, "sceneMeshOverrideChanged", {{"overrideData", mesh_override().text()}}},
        {ServerKind::SceneMeshOverrideDeleted, "sceneMeshOverrideDeleted", {{"sceneId", "7"}, {"meshId", q("m")}}},
        {ServerKind::InventorySnapshot, "inventorySnapshot", {{"items", "[]"}}},
        {ServerKind::CosmeticEquipmentSnapshot, "cosmeticEquipmentSnapshot", {{"items", "[]"}}},
        {ServerKind::EquipmentSnapshot, "equipmentSnapshot", {{"items", "[]"}}},
        {ServerKind::MountRoster, "mountRoster", {{"mounts", "[]"}}},
        {ServerKind::MountRideState, "mountRideState", {{"characterId", q("c")}}},
        {ServerKind::ItemUseResult, "itemUseResult", {{"success", "true"}, {"message", q("m")}}},
        {ServerKind::Wallet, "wallet",
         {{"crowns", "1"}, {"soulCrowns", "2"}, {"shillings", "3"}, {"soulShillings", "4"}}},
        {ServerKind::RageState, "rageState", {{"current", "-5"}, {"maximum", "100"}, {"focusActive", "false"}}},
    };
}

TEST(ServerToClient, EveryKindDecodesToItsOwnVariant) {
    const auto cases = kind_cases();
    // Together with the index check in the loop, this proves that each kind has exactly one row. A
    // kind added to the enum without a row stops the test here.
    ASSERT_EQ(cases.size(), SERVER_KIND_COUNT);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        ASSERT_EQ(static_cast<std::size_t>(c.kind), i) << c.tag;
        EXPECT_EQ(tag_of(c.kind), c.tag);
        const std::string text = frame(c.tag, c.payload);
        const auto decoded = decode_server_message(text);
        ASSERT_TRUE(decoded) << text << ": " << decoded.error().message();
        EXPECT_EQ(decoded->kind(), c.kind) << c.tag;
        // The variant's alternatives must stand in the same order as the enum, since the kind's
        // number is also the index of its payload type.
        EXPECT_EQ(decoded->payload.index(), i) << c.tag;
        EXPECT_EQ(decoded->tag(), c.tag);
    }
}

// Large payloads are decoded into default-initialised storage, so every
// member needs its own initialiser: one without would give a field the frame
// leaves out whatever bytes the storage held before.
template <class Payload>
bool made_by_default_equals_value_made() {
    // Raw bytes aligned for Payload, so that the object can be built on top of known garbage.
    alignas(Payload) unsigned char storage[sizeof(Payload)];
    // Written through volatile: a plain fill before the construction may be
    // dropped as dead.
    volatile unsigned char* fill = storage;
    // A nonzero pattern is needed: over zeroed bytes, a number or flag without an initialiser
    // would look the same as one set to 0 or false.
    for (std::size_t i = 0; i < sizeof(Payload); ++i) fill[i] = 0xA5;
    // The missing braces are the point. Payload without them is default-initialised and leaves a
    // bare member as the fill pattern, whereas Payload{} could zero that member and hide the gap.
    auto* made = ::new (static_cast<void*>(storage)) Payload;
    const bool same = *made == Payload{};
    // Placement new has no matching delete, so the destructor is called by hand to release what
    // strings and lists in the payload may own.
    made->~Payload();
    return same;
}

// Collects the tags of failing payloads instead of stopping at the first, so one run names them
// all.
TEST(ServerToClient, EveryPayloadMemberHasItsOwnInitialiser) {
    std::vector<std::string_view> unset;
    // The index sequence gives the lambda the numbers 0 to SERVER_KIND_COUNT - 1 as a pack, and
    // the comma fold runs the check for each in order. Both arms of the conditional must have type
    // void, hence void() for a payload that passes. SERVER_TAGS[I] names the right payload because
    // tags and alternatives share the enum's order.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((made_by_default_equals_value_made<std::variant_alternative_t<I, ServerPayload>>()
              ? void()
              : unset.push_back(SERVER_TAGS[I])),
         ...);
    }(std::make_index_sequence<SERVER_KIND_COUNT>{});
    EXPECT_TRUE(unset.empty()) << "payloads with a member left unset: " << ::testing::PrintToString(unset);
}

TEST(ServerToClient, TagMayStandAnywhereAndIsExact) {
    const std::string msg = q("Invited");
    struct Case {
        std::string text;
        std::string result;
    };
    // Tags match by exact spelling, including case, and only as strings: 34 is the enum number of
    // PartyInviteResult and is still refused. A second "type" is an error even when it repeats the
    // same value. Unknown members are skipped, whatever their shape. After the object only
    // whitespace may follow.
    const Case cases[] = {
        {R"({"message":"Invited","type":"partyInviteResult"})", "ok"},
        {R"({"type":"partyInviteResult","message":"Invited"})", "ok"},
        {R"({"a":1,"type":"partyInviteResult","message":"Invited","b":{}})", "ok"},
        {R"({"message":"Invited","type":"PartyInviteResult"})",
         "unknown variant `PartyInviteResult`, expected one of `guildSnapshot`, `equipmentForgeStationOpened`"},
        {R"({"message":"Invited","type":34})", "invalid type: integer `34`, expected variant identifier"},
        {R"({"message":"Invited","type":null})", "invalid type: null, expected variant identifier"},
        {R"({"type":"partyInviteResult","type":"partyInviteResult","message":"Invited"})",
         "duplicate field `type`"},
        {R"({"message":"Invited"})", "missing field `type`"},
        {R"({"type":"partyInviteResult"})", "missing field `message`"},
        {R"({"type":"partyInviteResult","message":"Invited","extra":[1,{"a":[2]},3]})", "ok"},
        // A number too large for a double under an unknown key is skipped too.
        {R"({"type":"partyInviteResult","message":"Invited","extra":1e400})", "ok"},
        // A key spelt with an escape is the same key.
        {R"({"\u0074ype":"partyInviteResult","message":"Invited"})", "ok"},
        {"  \n ", "EOF while parsing a value"},
        {"", "EOF while parsing a value"},
        {R"("partyInviteResult")", "invalid type: string \"partyInviteResult\", expected internally tagged enum ServerToClient"},
        {R"(["partyInviteResult","Invited"])", "invalid type: sequence, expected internally tagged enum ServerToClient"},
        {"{\"type\":\"partyInviteResult\",\"message\":\"Invited\"}  \n", "ok"},
        {R"({"type":"partyInviteResult","message":"Invited"} {})", "trailing characters"},
        {R"({"type":"partyInviteResult","message":"Invited",})", "trailing comma"},
        {R"({"type":"partyInviteResult","message":"Invited")", "EOF while parsing an object"},
    };
    for (const auto& c : cases) {
        const std::string got = outcome(c.text);
        // Only the start is compared, because the unknown-variant text goes on to list the other
        // tags. substr stops at the end of a shorter text, so a short result fails the comparison
        // rather than throwing.
        EXPECT_EQ(got.substr(0, c.result.size()), c.result) << c.text;
        if (c.result != "ok") {
            EXPECT_NE(got, "ok") << c.text;
        }
    }
    // The unknown-tag text lists all tags in kind order.
    const std::string all = outcome(R"({"type":"nope"})");
    // Needed before the order check: if the last tag were absent, find would return npos, the
    // largest value, and the less-than test would pass for nothing.
    EXPECT_NE(all.find("`rageState`"), std::string::npos);
    EXPECT_LT(all.find("`guildSnapshot`"), all.find("`rageState`"));
    EXPECT_EQ(decode_server_message(R"({"message":"Invited","type":"partyInviteResult"})")
                  .value()
                  .payload.index(),
              static_cast<std::size_t>(ServerKind::PartyInviteResult));
    // The message stands ahead of the tag here, so its value has to survive until the payload type
    // is known.
    const auto decoded = decode_server_message(R"({"message":"Invited","type":"partyInviteResult"})");
    EXPECT_EQ(std::get<yeln_protocol::social_state::PartyInviteResultEvent>(decoded->payload).message, "Invited");
}

TEST(ServerToClient, ErrorsCarryLineAndColumn) {
    const auto unknown = decode_server_message("{\n  \"type\": \"nope\"\n}");
    ASSERT_FALSE(unknown);
    ASSERT_TRUE(unknown.error().position());
    EXPECT_EQ(unknown.error().position()->line, 2u);
    // Columns count from 1, and the position is that of the bad value's last character: two
    // spaces, "type" in columns 3 to 8, the colon in 9, a space, then "nope" from 11 to 16.
    EXPECT_EQ(unknown.error().position()->column, 16u);
    EXPECT_NE(unknown.error().message().find(" at line 2 column 16"), std::string::npos);

    const auto missing = decode_server_message("{\"type\":\"wallet\",\n\"crowns\":1}");
    ASSERT_FALSE(missing);
    // Three members are absent, but only the first, soulCrowns, is named. A missing member is
    // noticed when the object ends, so the position is the closing brace: "crowns" fills columns 1
    // to 8, the colon 9, the 1 column 10 and the brace 11.
    EXPECT_EQ(missing.error().message(), "missing field `soulCrowns` at line 2 column 11");
}

// Problems are met in text order: a bad tag before a syntax error wins, a
// syntax error before the tag wins, and payload problems come after both.
TEST(ServerToClient, FirstProblemInTextOrder) {
    struct Case {
        std::string text;
        std::string result;
    };
    // The text before the tag is checked for syntax only. A wrong type there, such as "x" for
    // current, gives way to a bad tag later on, while the broken word tru is reported at once. A
    // bad tag also wins over an object that never closes, and a root value of the wrong type wins
    // over trailing text. Between two bad payload members, the earlier in the text is reported.
    const Case cases[] = {
        {R"({"type":"nope","message":})", "unknown variant `nope`"},
        {R"({"type":7,"message":tru})", "invalid type: integer `7`, expected variant identifier"},
        {R"({"type":"chat","type":"chat",)", "duplicate field `type`"},
        {R"({"message":tru,"type":"nope"})", "expected ident"},
        {R"({"type":"nope")", "unknown variant `nope`"},
        {R"("text" x)", "invalid type: string \"text\", expected internally tagged enum ServerToClient"},
        {R"({"type":"rageState","current":"x","maximum":1.5})", "invalid type: string \"x\", expected i32"},
        {R"({"current":"x","type":"nope"})", "unknown variant `nope`"},
        {R"({"type":"rageState","maximum":1})", "missing field `current`"},
        {R"({"\u0074ype":"nope","message":})", "unknown variant `nope`"},
        {R"({"a":"x\"type\":\"nope","type":"nope","message":})", "unknown variant `nope`"},
        // Only the envelope's own "type" is the tag.
        {R"({"a":{"type":"nope"},"type":"chat","message":})", "expected value"},
        {R"({"a":{"type":"nope"},"type":"partyInviteResult","message":"m"})", "ok"},
        {R"({"a":[{"type":1}],"message":"m","type":"partyInviteResult"})", "ok"},
    };
    for (const auto& c : cases) {
        const std::string got = outcome(c.text);
        EXPECT_EQ(got.substr(0, c.result.size()), c.result) << c.text;
    }
    const auto early = decode_server_message("{\"type\":\"nope\",\n\"message\":}");
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().position(), (engine::json::Position{1, 14}));
}

// Builds depth containers around a 0, with arrays at even steps and objects at odd ones, so both
// kinds count towards the limit. nested(3) gives [{"k":[0]}].
std::string nested(std::size_t depth) {
    std::string open, close;
    for (std::size_t i = 0; i < depth; ++i) {
        open += i % 2 ? "{\"k\":" : "[";
        // Closers go in at the front, so the innermost container is closed first.
        close.insert(0, i % 2 ? "}" : "]");
    }
    return open + "0" + close;
}

TEST(ServerToClient, NestingLimitAppliesInsideSkippedMembers) {
    // The envelope is the first level.
    const std::string ok = R"({"type":"partyInviteResult","message":"m","skip":)" + nested(126) + "}";
    // With the envelope, nested(126) makes 127 levels and passes, while nested(127) makes 128 and
    // fails. The member's key is unknown and its value unused, yet its depth still counts.
    const std::string deep = R"({"type":"partyInviteResult","message":"m","skip":)" + nested(127) + "}";
    EXPECT_EQ(outcome(ok), "ok");
    EXPECT_EQ(outcome(deep), "recursion limit exceeded");
    // A bad tag ahead of the too-deep member is the first problem.
    EXPECT_EQ(outcome(R"({"type":"nope","skip":)" + nested(127) + "}").substr(0, 15), "unknown variant");
}

TEST(ServerToClient, WireTypesOfPayloadFields) {
    struct Case {
        std::string text;
        std::string result;
    };
    // The argument goes into the frame unquoted, so each row decides the exact number token that
    // the decoder sees.
    const auto closed = [](std::string code) { return frame("worldClosed", {{"code", code}, {"reason", q("r")}}); };
    const auto left = [](std::string s) { return frame("leaveWorldRejected", {{"remainingSeconds", s}}); };
    // An integer outside the range is an invalid value, but a number written with a fraction or
    // exponent is an invalid type, even when it is whole, as 7.0 and 1e2 are. 18446744073709551616
    // is 2^64, too large for a 64-bit integer, so it is reported as floating point. Being optional
    // does not imply taking null: sceneId and kind may be left out, as the minimal frames show,
    // but null is refused, while party accepts it.
    const Case cases[] = {
        {closed("65535"), "ok"},
        {closed("65536"), "invalid value: integer `65536`, expected u16"},
        {closed("-1"), "invalid value: integer `-1`, expected u16"},
        {closed("1000.5"), "invalid type: floating point `1000.5`, expected u16"},
        {left("7.0"), "invalid type: floating point `7.0`, expected u32"},
        {left("1e2"), "invalid type: floating point `100.0`, expected u32"},
        {left("18446744073709551616"), "invalid type: floating point `1.8446744073709552e19`, expected u32"},
        {left("null"), "invalid type: null, expected u32"},
        {frame("sceneTransitionAccepted", {{"transitionId", q("t")}, {"sceneId", "null"}}),
         "invalid type: null, expected u32"},
        {frame("partyUpdate", {{"party", "null"}}), "ok"},
        {frame("tradeAccepted", {{"peer", world_player().text()}, {"kind", "null"}}),
         "invalid type: null, expected a string"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.result) << c.text;
    // The reverse direction is allowed: the integer token 90 is accepted for a float member.
    const auto turned = decode_server_message(frame(
        "playerTransform",
        {{"characterId", q("c")}, {"position", POSITION}, {"sceneId", "1"}, {"scenePath", q("S")}, {"yawDegrees", "90"}}));
    ASSERT_TRUE(turned);
    EXPECT_EQ(std::get<yeln_protocol::presence::PlayerTransformEvent>(turned->payload).yaw_degrees, 90.0f);
}

}  // namespace
