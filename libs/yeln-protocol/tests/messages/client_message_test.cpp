/*
 * Checks the exact JSON text that client messages encode to. goldens() pairs each message kind
 * with its text, and the first test walks that table, matching position, text and tag against the
 * protocol's own kind order. The second test covers what one sample per kind can't show: the other
 * target kinds, an optional member that is left out or present, and the overload that writes to a
 * caller's buffer. Texts are compared whole, so key order, spacing and number format are all part
 * of what is pinned.
 */
#include "yeln_protocol/client_message.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace yeln_protocol::client_to_server;
namespace guild = yeln_protocol::guild;
using yeln_protocol::character::PvpMode;
using yeln_types::WorldPosition;

// JSON has no way to write these numbers, so the encoder is expected to put null in their place.
// They appear in Position, SceneTransition and npc_update_some, the last with a negative infinity.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// A message and the text it must encode to. The second test also allows an empty text, meaning
// that the row isn't compared as a whole.
struct Golden {
    ClientToServer message;
    std::string text;
};

// Expected text for npc_update("p1", 4, "npc_archetype"), where nothing optional is set. Unset
// members are still written, as null, and the mesh name list as [].
std::string npc_update_all_null() {
    std::string s = R"({"type":"npcPlacementUpdate","placementId":"p1","sceneId":4,"bodyMode":"npc_archetype")";
    // The order is that of the encoded text, so a key moved here breaks the comparison.
    for (const char* key :
         {"npcBodyStem", "npcBodyTexture", "playerBodyStem", "playerBodyTexture", "playerHeadStem",
          "playerHeadTexture", "playerHairStem", "playerHairTexture", "playerHandStem", "playerHandTexture",
          "playerFootStem", "playerFootTexture", "playerPantsStem", "playerPantsTexture", "playerCloakStem",
          "playerCloakTexture", "playerShoulderStem", "playerShoulderTexture", "playerHelmetStem",
          "playerHelmetTexture", "playerWeaponStem", "playerBackStem", "playerShieldStem", "mountBodyStem",
          "mountArmorStem", "mountAnimationOverride", "playerFramePrefixOverride"}) {
        // The comma goes in front, because the opening part already has members and isn't closed;
        // the tail below starts with one for the same reason.
        s += ",\"" + std::string(key) + "\":null";
    }
    return s + R"(,"hiddenMeshNames":[],"yawDegrees":null,"showWeapon":null,"displayName":null})";
}

// Sets the three members without a null form and leaves the rest at their defaults, so callers add
// just what they need.
NpcPlacementUpdate npc_update(std::string id, std::uint32_t scene, std::string body_mode) {
    NpcPlacementUpdate u;
    u.placement_id = std::move(id);
    u.scene_id = scene;
    u.body_mode = std::move(body_mode);
    return u;
}

NpcPlacementUpdate npc_update_some() {
    NpcPlacementUpdate u = npc_update("p", 1, "player_body");
    // Sets one stem among many empty ones, to show that it comes out under its own key and leaves
    // its neighbour null.
    u.stems.player_shield_stem = "SH";
    u.hidden_mesh_names = {"A", "B"};
    u.yaw_degrees = -INF;
    u.show_weapon = true;
    u.display_name = "Guard";
    return u;
}

// One message of every kind, in kind order, with its exact text.
std::vector<Golden> goldens() {
    // The row number must equal the kind index, so a new kind needs its row at the matching place.
    // Some values are picked for number format: 0.1f comes out as 0.1 and not with the digits of a
    // double, 1e13f as 1e+13, whole floats keep ".0", and -0.0f keeps its sign. The amount
    // 18446744073709551615, the largest 64-bit unsigned value, is written in full. In Chat, quotes
    // and the newline are escaped while Ä and ö pass through unchanged.
    return {
        {{LeaveWorld{}}, R"({"type":"leaveWorld"})"},
        {{guild::CreateGuildRequest{"n1", "Dawn"}}, R"({"type":"createGuild","npcPlacementId":"n1","name":"Dawn"})"},
        {{guild::CreateLegionRequest{"n1", "Host"}}, R"({"type":"createLegion","npcPlacementId":"n1","name":"Host"})"},
        {{guild::LegionResourceContributionRequest{"ore", 18446744073709551615ull}},
         R"({"type":"contributeLegionResource","resourceKey":"ore","amount":18446744073709551615})"},
        {{guild::GuildInviteRequest{"Bo"}}, R"({"type":"guildInvite","targetName":"Bo"})"},
        {{guild::GuildMemberActionRequest{"c1", guild::GuildMemberActionKind::TransferLeadership}},
         R"({"type":"guildMemberAction","targetCharacterId":"c1","action":"transferLeadership"})"},
        {{guild::GuildBulletinUpdateRequest{"Meet at dawn"}}, R"({"type":"guildUpdateBulletin","text":"Meet at dawn"})"},
        {{GuildLeave{}}, R"({"type":"guildLeave"})"},
        {{GuildDisband{}}, R"({"type":"guildDisband"})"},
        {{ForgeEquipmentRequest{"n1", "e1", "m1", 3}},
         R"({"type":"forgeEquipment","npcPlacementId":"n1","equipmentInstanceId":"e1","mithrilInstanceId":"m1","mithrilShards":3})"},
        {{CraftEquipmentRequest{"n1", "r1", {"a", "b"}}},
         R"({"type":"craftEquipment","npcPlacementId":"n1","recipeId":"r1","materialInstanceIds":["a","b"]})"},
        {{QuestInteract{"n2"}}, R"({"type":"questInteract","npcPlacementId":"n2"})"},
        {{QuestDecision{"q1", true}}, R"({"type":"questDecision","questId":"q1","accepted":true})"},
        {{QuestAbandon{"q1"}}, R"({"type":"questAbandon","questId":"q1"})"},
        {{Position{{0.1f, -2.0f, 1e13f}, 100, "MAP\\100.SCE", NaN}},
         R"({"type":"position","position":{"x":0.1,"y":-2.0,"z":1e+13},"sceneId":100,"scenePath":"MAP\\100.SCE","yawDegrees":null})"},
        {{BasicAttack{"m1"}}, R"({"type":"basicAttack","targetMobId":"m1"})"},
        {{UseSkill{7, {SkillTargetRequest::SelfTarget{}}}},
         R"({"type":"useSkill","skillId":7,"target":{"kind":"selfTarget"}})"},
        {{Resurrect{"healthy"}}, R"({"type":"resurrect","mode":"healthy"})"},
        {{SceneTransition{{1, 2, 3}, 2, "B", {4, 5, INF}, 1, "A", 90.5f, "tr-1"}},
         R"({"type":"sceneTransition","position":{"x":1.0,"y":2.0,"z":3.0},"sceneId":2,"scenePath":"B","sourcePosition":{"x":4.0,"y":5.0,"z":null},"sourceSceneId":1,"sourceScenePath":"A","yawDegrees":90.5,"transitionId":"tr-1"})"},
        {{SceneReady{2, "B", false}}, R"({"type":"sceneReady","sceneId":2,"scenePath":"B","refreshSnapshot":false})"},
        {{Chat{"world", "say \"hi\"\nÄö"}}, "{\"type\":\"chat\",\"channelKey\":\"world\",\"text\":\"say \\\"hi\\\"\\nÄö\"}"},
        {{LearnSkill{12}}, R"({"type":"learnSkill","skillId":12})"},
        {{SetHotkeyAssignments{{std::nullopt, 1203, std::nullopt, 5}}},
         R"({"type":"setHotkeyAssignments","assignments":[null,1203,null,5]})"},
        {{SpendAttribute{"str"}}, R"({"type":"spendAttribute","attribute":"str"})"},
        {{GameMasterTeleport{9, "C", "gm-1"}},
         R"({"type":"gameMasterTeleport","sceneId":9,"scenePath":"C","transitionId":"gm-1"})"},
        {{PartyInvite{"c2"}}, R"({"type":"partyInvite","targetCharacterId":"c2"})"},
        {{PartyInviteResponse{true, "inv-1"}}, R"({"type":"partyInviteResponse","accepted":true,"inviteId":"inv-1"})"},
        {{PartyLeave{}}, R"({"type":"partyLeave"})"},
        {{PartyPromote{"c2"}}, R"({"type":"partyPromote","targetCharacterId":"c2"})"},
        {{PartyKick{"c2"}}, R"({"type":"partyKick","targetCharacterId":"c2"})"},
        {{TradeInvite{"c2", "trade"}}, R"({"type":"tradeInvite","targetCharacterId":"c2","kind":"trade"})"},
        {{TradeInviteResponse{false, "inv-2"}}, R"({"type":"tradeInviteResponse","accepted":false,"inviteId":"inv-2"})"},
        {{npc_update("p1", 4, "npc_archetype")}, npc_update_all_null()},
        {{NpcPlacementDelete{"p1", 4}}, R"({"type":"npcPlacementDelete","placementId":"p1","sceneId":4})"},
        {{SceneMeshOverrideUpdateRequest{7, "static:1:2:ROCK", "rock", "static", 1.5f, 0, -0.0f, 0, 0, 90}},
         R"({"type":"sceneMeshOverrideUpdate","sceneId":7,"meshId":"static:1:2:ROCK","meshName":"rock","meshKind":"static","offsetX":1.5,"offsetY":0.0,"offsetZ":-0.0,"rotationXDegrees":0.0,"rotationYDegrees":0.0,"rotationZDegrees":90.0})"},
        {{SceneMeshOverrideDeleteRequest{7, "static:1:2:ROCK"}},
         R"({"type":"sceneMeshOverrideDelete","sceneId":7,"meshId":"static:1:2:ROCK"})"},
        {{UseInventoryItem{"i1"}}, R"({"type":"useInventoryItem","instanceId":"i1"})"},
        {{MoveInventoryItem{"i1", 4294967295u}}, R"({"type":"moveInventoryItem","instanceId":"i1","targetSlotIndex":4294967295})"},
        {{DeleteInventoryItem{"i1"}}, R"({"type":"deleteInventoryItem","instanceId":"i1"})"},
        {{UnequipCosmetic{"hat"}}, R"({"type":"unequipCosmetic","slotKey":"hat"})"},
        {{EquipItem{"i2"}}, R"({"type":"equipItem","instanceId":"i2"})"},
        {{UnequipItem{"weapon"}}, R"({"type":"unequipItem","slotKey":"weapon"})"},
        {{RideMount{"m1"}}, R"({"type":"rideMount","instanceId":"m1"})"},
        {{RenameMount{"m1", "Swift"}}, R"({"type":"renameMount","instanceId":"m1","name":"Swift"})"},
        {{SetMountChroma{"m1", 255}}, R"({"type":"setMountChroma","instanceId":"m1","variantIndex":255})"},
        {{SummonCommandRequest{"s1", SummonCommand::Follow, std::nullopt}},
         R"({"type":"summonCommand","summonId":"s1","command":"follow"})"},
        {{SetPvpMode{PvpMode::AllianceTerritory}}, R"({"type":"setPvpMode","mode":"allianceTerritory"})"},
        {{InvadeRealm{-3, "n9"}}, R"({"type":"invadeRealm","targetRegionIndex":-3,"npcPlacementId":"n9"})"},
    };
}

TEST(ClientToServer, EveryKindEncodesCompactlyWithTypeFirst) {
    const auto cases = goldens();
    // ASSERT, so a missing or extra row ends the test before i is used as a kind index.
    ASSERT_EQ(cases.size(), CLIENT_KIND_COUNT);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // Ties the position in the table to the message's own index; one misplaced row shows up
        // here for each row it shifts.
        EXPECT_EQ(c.message.kind_index(), i) << c.text;
        EXPECT_EQ(encode_client_message(c.message), c.text) << "kind " << i;
        EXPECT_EQ(c.message.tag(), CLIENT_TAGS[i]);
    }
    // A fixed number, independent of the table. If a kind were put in earlier along with its row,
    // the loop would still pass, but this line would fail.
    EXPECT_EQ(ClientToServer{SetPvpMode{}}.kind_index(), 46u);
}

TEST(ClientToServer, NestedUnionsAndLeftOutMember) {
    const Golden cases[] = {
        {{UseSkill{1, {SkillTargetRequest::Mob{"m1"}}}},
         R"({"type":"useSkill","skillId":1,"target":{"kind":"mob","mobId":"m1"}})"},
        {{UseSkill{1, {SkillTargetRequest::Player{"c1"}}}},
         R"({"type":"useSkill","skillId":1,"target":{"kind":"player","characterId":"c1"}})"},
        {{UseSkill{1, {SkillTargetRequest::Npc{"n1"}}}},
         R"({"type":"useSkill","skillId":1,"target":{"kind":"npc","npcId":"n1"}})"},
        {{SummonCommandRequest{"s1", SummonCommand::Attack, "m7"}},
         R"({"type":"summonCommand","summonId":"s1","command":"attack","targetMobId":"m7"})"},
        {{SummonCommandRequest{"s1", SummonCommand::Dismiss, ""}},
         R"({"type":"summonCommand","summonId":"s1","command":"dismiss","targetMobId":""})"},
        {{npc_update_some()}, ""},
        {{Position{{}, 0, "", -0.0f}},
         R"({"type":"position","position":{"x":0.0,"y":0.0,"z":0.0},"sceneId":0,"scenePath":"","yawDegrees":-0.0})"},
        {{Chat{"c", std::string("a\x01/\\", 4)}}, R"({"type":"chat","channelKey":"c","text":"a\u0001/\\"})"},
    };
    for (const auto& c : cases) {
        const std::string got = encode_client_message(c.message);
        // The NPC update row has no full text. It is still encoded here, and checked in parts
        // below.
        if (!c.text.empty()) {
            EXPECT_EQ(got, c.text);
        }
    }
    // Index 5 is the NPC update row, so a row added before it means changing this number.
    const std::string npc = encode_client_message({cases[5].message});
    // Searching for two neighbouring members at once proves their order as well as their values.
    // The second search reaches to the closing brace, so displayName must be last, and the
    // infinite yaw must have become null.
    EXPECT_NE(npc.find(R"("playerShieldStem":"SH","mountBodyStem":null)"), std::string::npos) << npc;
    EXPECT_NE(npc.find(R"("hiddenMeshNames":["A","B"],"yawDegrees":null,"showWeapon":true,"displayName":"Guard"})"),
              std::string::npos)
        << npc;

    // The buffer form clears what was there.
    std::string buffer = "stale";
    // With "stale" in the buffer, an encoder that only appended would give
    // stale{"type":"leaveWorld"} and fail the check. Callers can therefore reuse one string for
    // many messages.
    encode_client_message({LeaveWorld{}}, buffer);
    EXPECT_EQ(buffer, R"({"type":"leaveWorld"})");
}

}  // namespace
