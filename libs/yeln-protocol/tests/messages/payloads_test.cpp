// World replication, presence, session, inventory and social payloads.

#include <gtest/gtest.h>

#include <string>

#include "message_fixtures.hpp"
#include "yeln_protocol/server_message.hpp"

namespace {

using namespace message_fixtures;
using namespace yeln_protocol;
using server_to_client::decode_server_message;

// Holds a whole frame rather than a bare payload, so that one table can mix several message kinds.
struct Case {
    std::string text;
    std::string result;
};

// Uses EXPECT, so one wrong entry does not hide those after it, and prints the frame to show which
// entry failed.
void expect_outcomes(std::initializer_list<Case> cases) {
    for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.result) << c.text;
}

// Shares its name with the snapshot scope that holds the event types. The two do not clash,
// because lookup of a name before :: ignores functions.
Obj snapshot() { return {{"players", "[]"}, {"self", world_player().text()}}; }

// Omits summonMode and teleport, whose absence the tests rely on.
Obj transform() {
    return {{"mobId", q("m1")},  {"position", POSITION}, {"sceneId", "1"}, {"scenePath", q("S")},
            {"yawDegrees", "45"}, {"state", q("run")},   {"actionSerial", "2"}};
}

// Takes the index as raw JSON text, so a test can pass numbers that a u32 parameter could not
// hold, such as -1 or 4294967296.
Obj chunk(std::string index) {
    return {{"mobs", "[]"}, {"sceneId", "1"}, {"scenePath", q("S")}, {"chunkIndex", index}, {"chunkCount", "4"}};
}

TEST(SnapshotEvents, MonsterListPresenceIsDistinctFromEmpty) {
    // Only players and self are sent. A missing observedPlayers becomes an empty list, whereas
    // missing mobs and npcs stay unset.
    const auto bare = payload<snapshot::SnapshotEvent>(frame("snapshot", snapshot()));
    EXPECT_TRUE(bare.observed_players.empty());
    EXPECT_FALSE(bare.mobs);
    EXPECT_FALSE(bare.npcs);
    // Null means the same as absent for mobs, so neither may be confused with the empty list
    // checked next.
    EXPECT_FALSE(payload<snapshot::SnapshotEvent>(frame("snapshot", snapshot().with("mobs", "null"))).mobs);
    const auto cleared = payload<snapshot::SnapshotEvent>(frame("snapshot", snapshot().with("mobs", "[]")));
    // An empty list is a value of its own, telling the receiver that there are no monsters rather
    // than that nothing was said about them. The ASSERT protects the dereference that follows.
    ASSERT_TRUE(cleared.mobs);
    EXPECT_TRUE(cleared.mobs->empty());
    const auto full = payload<snapshot::SnapshotEvent>(frame(
        "snapshot", snapshot()
                        .with("players", "[" + world_player().text() + "]")
                        .with("observedPlayers", "[" + observed_player().text() + "]")
                        .with("mobs", "[" + message_fixtures::mob().text() + "]")
                        .with("npcs", "[" + message_fixtures::npc().text() + "]")));
    EXPECT_EQ(full.players.size(), 1u);
    EXPECT_EQ(full.observed_players.at(0).character_id, "abc");
    EXPECT_EQ(full.mobs->at(0).id, "m1");
    EXPECT_EQ(full.npcs->at(0).id, "n1");

    // observedPlayers shows the difference between a defaulted list and an optional one: null is
    // an error here but fine for mobs. In the entry with two monsters the first is complete, so
    // the error proves that later elements are checked as well and that one bad element fails the
    // whole frame.
    expect_outcomes({
        {frame("snapshot", snapshot().without("self")), "missing field `self`"},
        {frame("snapshot", snapshot().with("observedPlayers", "null")), "invalid type: null, expected a sequence"},
        {frame("snapshot", snapshot().with("mobs", "[" + message_fixtures::mob().text() + "," + message_fixtures::mob().without("id").text() + "]")),
         "missing field `id`"},
        {frame("playerSnapshot", {{"players", "[]"}, {"scenePath", q("S")}}), "missing field `sceneId`"},
    });
}

TEST(SnapshotEvents, MonsterMessages) {
    // Without the optional members, teleport reads as false and summonMode is unset.
    const auto moved = payload<snapshot::MobTransformEvent>(frame("mobTransform", transform()));
    EXPECT_FALSE(moved.summon_mode);
    EXPECT_FALSE(moved.teleport);
    EXPECT_EQ(moved.yaw_degrees, 45.0f);
    EXPECT_FALSE(payload<snapshot::MobTransformEvent>(frame("mobTransform", transform().with("summonMode", "null")))
                     .summon_mode);
    EXPECT_TRUE(
        payload<snapshot::MobTransformEvent>(frame("mobTransform", transform().with("teleport", "true"))).teleport);
    // The largest u32 is accepted while chunkCount is 4, so decoding does not compare the two; it
    // only checks that each fits its type.
    EXPECT_EQ(payload<snapshot::MobSnapshotChunkEvent>(frame("mobSnapshotChunk", chunk("4294967295"))).chunk_index,
              4294967295u);

    // teleport refuses null although summonMode accepts it above: the first is a plain flag with a
    // default, the second an optional text. The indexes -1 and 4294967296 lie just outside either
    // end of u32.
    expect_outcomes({
        {frame("mobTransform", transform().with("teleport", "1")), "invalid type: integer `1`, expected a boolean"},
        {frame("mobTransform", transform().with("teleport", "null")), "invalid type: null, expected a boolean"},
        {frame("mobTransform", transform().with("summonMode", "3")), "invalid type: integer `3`, expected a string"},
        {frame("mobSnapshotChunk", chunk("0")), "ok"},
        {frame("mobSnapshotChunk", chunk("-1")), "invalid value: integer `-1`, expected u32"},
        {frame("mobSnapshotChunk", chunk("4294967296")), "invalid value: integer `4294967296`, expected u32"},
        {frame("mobDespawned", {{"mobId", "7"}, {"sceneId", "1"}, {"scenePath", q("S")}}),
         "invalid type: integer `7`, expected a string"},
        {frame("mobSpawned", {{"mob", "null"}}), "invalid type: null, expected struct WorldMobDto"},
    });
}

TEST(PresenceEvents, IdsAreTextAndOptionalsAcceptNull) {
    EXPECT_EQ(payload<presence::PlayerLeftEvent>(frame("playerLeft", {{"characterId", q("x")}})).character_id, "x");
    // The id comes back with its capitals intact, so it is kept as text and not parsed and printed
    // again. The one-letter id above shows that no particular format is demanded either.
    EXPECT_EQ(payload<presence::PlayerLeftEvent>(
                  frame("playerLeft", {{"characterId", q("0123ABCD-45EF-6789-ABCD-EF0123456789")}}))
                  .character_id,
              "0123ABCD-45EF-6789-ABCD-EF0123456789");
    // Declared const and reused throughout the test: with() yields an altered copy, so one case's
    // seat or host never leaks into the next.
    const Obj taxi{{"characterId", q("c")}, {"sceneId", "1"}, {"scenePath", q("S")}};
    const auto alone = payload<presence::ObservedTaxiStateEvent>(frame("observedTaxiState", taxi));
    EXPECT_FALSE(alone.taxi_host_character_id);
    EXPECT_FALSE(alone.taxi_seat_index);
    // 255 is the largest u8. Together with 256 in the table below it marks the limit for the seat
    // index.
    EXPECT_EQ(payload<presence::ObservedTaxiStateEvent>(
                  frame("observedTaxiState", taxi.with("taxiSeatIndex", "255").with("taxiHostCharacterId", q("h"))))
                  .taxi_seat_index,
              255);
    const auto ridden = payload<presence::MountRideStateEvent>(
        frame("mountRideState", {{"characterId", q("c")}, {"mount", fixtures::mount().text()}}));
    // Stops here if no mount was decoded, since the next line reads through it.
    ASSERT_TRUE(ridden.mount);
    EXPECT_EQ(ridden.mount->body_stem, "MOUNT_BODY010");
    // Null is accepted for mount and leaves it unset, so one message kind can carry both the state
    // with a mount and the state without.
    EXPECT_FALSE(
        payload<presence::MountRideStateEvent>(frame("mountRideState", {{"characterId", q("c")}, {"mount", "null"}}))
            .mount);
    // The observed form is decoded from two members only, the body stem and the texture stem,
    // unlike the full mount record used just above.
    const auto looks = payload<presence::ObservedMountRideStateEvent>(frame(
        "observedMountRideState", {{"characterId", q("c")}, {"mount", R"({"bodyStem":"B","bodyTextureStem":"T"})"}}));
    EXPECT_EQ(looks.mount, (world::ObservedMountDto{"B", "T"}));
    EXPECT_EQ(payload<presence::MountRosterEvent>(
                  frame("mountRoster", {{"mounts", "[" + fixtures::mount().text() + "]"}}))
                  .mounts.size(),
              1u);

    // Null passes for the optional seat index but not for the equipment list. An error inside a
    // nested record surfaces under its own wording, so a player without character reads just like
    // a missing top-level member. The last entry shows that an unknown member is skipped whatever
    // it contains.
    expect_outcomes({
        {frame("observedTaxiState", taxi.with("taxiSeatIndex", "256")), "invalid value: integer `256`, expected u8"},
        {frame("observedTaxiState", taxi.with("taxiSeatIndex", "-1")), "invalid value: integer `-1`, expected u8"},
        {frame("observedTaxiState", taxi.with("taxiSeatIndex", "null")), "ok"},
        {frame("observedPlayerAppearance",
               {{"characterId", q("c")}, {"sceneId", "1"}, {"scenePath", q("S")}, {"equipment", "null"}}),
         "invalid type: null, expected a sequence"},
        {frame("playerLoggingOut", {{"characterId", q("c")}, {"remainingSeconds", "4294967296"}}),
         "invalid value: integer `4294967296`, expected u32"},
        {frame("playerLoggingOut", {{"characterId", q("c")}, {"remainingSeconds", "2.5"}}),
         "invalid type: floating point `2.5`, expected u32"},
        {frame("playerTransform", {{"characterId", q("c")}, {"position", POSITION}, {"sceneId", "1"},
                                   {"scenePath", q("S")}}),
         "missing field `yawDegrees`"},
        {frame("characterUpdated", {{"player", world_player().text()}}), "missing field `self`"},
        {frame("playerJoined", {{"player", world_player().without("character").text()}}),
         "missing field `character`"},
        {frame("playerJoined", {{"player", world_player().text()}, {"whatever", R"({"a":[null]})"}}), "ok"},
    });
}

TEST(SessionEvents, DefaultsAndRanges) {
    // Only transitionId is sent. The position, scene and yaw then take zero or empty values
    // instead of causing an error, so a receiver cannot tell an omitted position from the origin.
    const auto accepted = payload<session::SceneTransitionAcceptedEvent>(
        frame("sceneTransitionAccepted", {{"transitionId", q("t")}}));
    EXPECT_EQ(accepted.position, (yeln_types::WorldPosition{0, 0, 0}));
    EXPECT_EQ(accepted.scene_id, 0u);
    EXPECT_EQ(accepted.scene_path, "");
    EXPECT_EQ(accepted.yaw_degrees, 0.0f);
    const auto changed = payload<session::NpcAppearanceChangedEvent>(frame(
        "npcAppearanceChanged", {{"placementId", q("p")}, {"sceneId", "1"}, {"scenePath", q("S")}, {"npc", message_fixtures::npc().text()}}));
    EXPECT_EQ(changed.npc.display_name, "Guard");

    // The first entry supplies other members but no transitionId, showing that this one has no
    // default. A null position fails even though leaving it out is allowed. Empty strings count as
    // present, so the game master command with two of them decodes.
    expect_outcomes({
        {frame("sceneTransitionAccepted", {{"sceneId", "3"}, {"position", POSITION}}), "missing field `transitionId`"},
        {frame("sceneTransitionAccepted", {{"transitionId", q("t")}, {"position", "null"}}),
         "invalid type: null, expected struct WorldPosition"},
        {frame("leaveWorldRejected", {{"remainingSeconds", "-3"}}), "invalid value: integer `-3`, expected u32"},
        {frame("npcAppearanceChanged", {{"placementId", q("p")}, {"sceneId", "1"}, {"scenePath", q("S")}}),
         "missing field `npc`"},
        {frame("npcAppearanceChanged",
               {{"placementId", q("p")}, {"sceneId", "1"}, {"scenePath", q("S")}, {"npc", "null"}}),
         "invalid type: null, expected struct WorldNpcDto"},
        {frame("gameMasterCommand", {{"action", q("")}, {"message", q("")}}), "ok"},
    });
}

TEST(InventoryAndSocialEvents, FieldRules) {
    EXPECT_TRUE(payload<inventory::InventorySnapshotEvent>(frame("inventorySnapshot", {{"items", "[]"}})).items.empty());
    // A partyUpdate with no payload and one with a null party both decode to no party. The first
    // also exercises the bare frame that holds nothing but its tag.
    EXPECT_FALSE(payload<social_state::PartyUpdateEvent>(frame("partyUpdate")).party);
    EXPECT_FALSE(payload<social_state::PartyUpdateEvent>(frame("partyUpdate", {{"party", "null"}})).party);
    // No kind is sent, so "trade" comes from the decoder. The same holds for the invite below,
    // where the default sits in the nested record.
    EXPECT_EQ(payload<social_state::TradeAcceptedEvent>(frame("tradeAccepted", {{"peer", world_player().text()}})).kind,
              "trade");
    EXPECT_EQ(payload<social_state::TradeInviteEvent>(frame("tradeInvite", {{"invite", invite().text()}})).invite.kind,
              "trade");
    EXPECT_EQ(payload<social_state::PartyInviteEvent>(frame("partyInvite", {{"invite", invite().text()}})).invite.id,
              "inv-1");
    EXPECT_EQ(payload<social_state::ChatEvent>(frame("chat", {{"message", chat_message().text()}})).message.text, "hi");
    // Four different amounts, so a mix-up between the currencies could not go unnoticed in the
    // decoded event. The last is the largest u64, which must arrive without rounding.
    const Obj wallet{{"crowns", "1"}, {"soulCrowns", "2"}, {"shillings", "3"}, {"soulShillings", "18446744073709551615"}};
    EXPECT_EQ(payload<inventory::WalletEvent>(frame("wallet", wallet)).soul_shillings, 18446744073709551615ull);
    // The current value is signed: -5 is kept as it is and not refused or raised to zero.
    EXPECT_EQ(payload<social_state::RageStateEvent>(
                  frame("rageState", {{"current", "-5"}, {"maximum", "10"}, {"focusActive", "true"}}))
                  .current,
              -5);

    // 2147483648 is 2^31, one past the largest i32. The two itemUseResult entries show that flags
    // are not converted: neither 0 nor the quoted word "true" is taken for a boolean. A null kind
    // on tradeAccepted is an error, since its default covers absence only.
    expect_outcomes({
        {frame("inventorySnapshot"), "missing field `items`"},
        {frame("tradeAccepted", {{"peer", world_player().text()}, {"kind", "null"}}),
         "invalid type: null, expected a string"},
        {frame("wallet", wallet.with("soulShillings", "-1")), "invalid value: integer `-1`, expected u64"},
        {frame("wallet", wallet.with("soulShillings", "1.5")), "invalid type: floating point `1.5`, expected u64"},
        {frame("wallet", wallet.without("shillings")), "missing field `shillings`"},
        {frame("rageState", {{"current", "2147483648"}, {"maximum", "10"}, {"focusActive", "true"}}),
         "invalid value: integer `2147483648`, expected i32"},
        {frame("resurrected", {{"mode", q("home")}}), "missing field `self`"},
        {frame("itemUseResult", {{"success", "0"}, {"message", q("m")}}),
         "invalid type: integer `0`, expected a boolean"},
        {frame("itemUseResult", {{"success", q("true")}, {"message", q("m")}}),
         "invalid type: string \"true\", expected a boolean"},
        {frame("chat", {{"message", chat_message().without("from").text()}}), "missing field `from`"},
    });
}

}  // namespace
