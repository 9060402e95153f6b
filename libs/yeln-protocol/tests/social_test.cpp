/*
 * Checks the JSON rules of party, trade, chat, guild and organization records in both directions:
 * incoming texts are decoded or matched against exact errors, and guild requests are written and
 * compared character for character. Valid records are built as lists of keys and raw values,
 * nested as text, then altered and run through outcome in tables of Case rows. In the array form
 * the order of the keys becomes the order of the elements, so it can't be changed freely. A
 * recurring distinction is between a field that may merely be missing and one that also accepts
 * null.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "yeln_protocol/chat.hpp"
#include "yeln_protocol/guild.hpp"
#include "yeln_protocol/party.hpp"
#include "yeln_protocol/trade.hpp"

namespace {

using namespace fixtures;
using namespace yeln_protocol::guild;
using yeln_protocol::chat::WorldChatMessageDto;
using yeln_protocol::party::WorldPartyInviteDto;
using yeln_protocol::party::WorldPartyMemberDto;
using yeln_protocol::party::WorldPartySnapshotDto;
using yeln_protocol::trade::WorldTradeInviteDto;

// The result is compared as a whole string, so a change in the wording of an error breaks the rows
// that expect it.
struct Case {
    std::string text;
    std::string result;
};

TEST(PartyRecords, FieldRules) {
    // The character comes from the shared fixtures as text. Replacing it with {} moves the failure
    // into the nested record, which reports its own missing id.
    const Obj member = {{"character", character_min().text()}, {"leader", "true"}, {"online", "false"}};
    const Obj party = {{"id", q("p1")}, {"leaderCharacterId", q("abc")}, {"members", "[" + member.text() + "]"}};
    const Case members[] = {
        {member.text(), "ok"},
        {member.without("online").text(), "missing field `online`"},
        {member.with("leader", "null").text(), "invalid type: null, expected a boolean"},
        {member.with("character", "{}").text(), "missing field `id`"},
        {member.array(2), "invalid length 2, expected struct WorldPartyMemberDto with 3 elements"},
    };
    for (const auto& k : members) EXPECT_EQ(outcome<WorldPartyMemberDto>(k.text), k.result) << k.text;
    // An empty members list is valid but a missing one is not. With a good and a bad member in the
    // list, the whole party fails; the good one is not returned alone.
    const Case parties[] = {
        {party.text(), "ok"},
        {party.with("members", "[]").text(), "ok"},
        {party.without("members").text(), "missing field `members`"},
        {party.with("members", "[" + member.text() + "," + member.with("character", "{}").text() + "]").text(),
         "missing field `id`"},
        {party.array(2), "invalid length 2, expected struct WorldPartySnapshotDto with 3 elements"},
    };
    for (const auto& k : parties) EXPECT_EQ(outcome<WorldPartySnapshotDto>(k.text), k.result) << k.text;
    const auto p = decode<WorldPartySnapshotDto>(party.text());
    ASSERT_EQ(p.members.size(), 1u);
    EXPECT_TRUE(p.members[0].leader);
    EXPECT_EQ(p.members[0].character.name, "Ayla");

    const Obj invite = {{"createdAt", q("2026-01-01T00:00:00Z")}, {"fromCharacterId", q("abc")},
                        {"fromName", q("Bo")}, {"id", q("inv")}};
    EXPECT_EQ(decode<WorldPartyInviteDto>(invite.text()).from_character_id, "abc");
    // The last field, id, has no default, so three elements are too few. The trade invite below
    // starts with the same four keys and differs in a fifth that has one.
    EXPECT_EQ(outcome<WorldPartyInviteDto>(invite.array(3)),
              "invalid length 3, expected struct WorldPartyInviteDto with 4 elements");
    EXPECT_EQ(outcome<WorldPartyInviteDto>(invite.array()), "ok");
}

TEST(TradeAndChat, Defaults) {
    // kind comes last, after four required fields, so array(4) leaves out just that one. Its value
    // here is not the default, so reading "barter" back shows that the sent text was used.
    const Obj trade = {{"createdAt", q("t")}, {"fromCharacterId", q("abc")}, {"fromName", q("Bo")},
                       {"id", q("x")}, {"kind", q("barter")}};
    // with replaces the value under a key, while plus adds a second entry with the same key, which
    // is how the duplicate error is reached. Null is not treated as missing: the default does not
    // step in for it.
    const Case trades[] = {
        {trade.with("kind", "null").text(), "invalid type: null, expected a string"},
        {trade.array(3), "invalid length 3, expected struct WorldTradeInviteDto with 5 elements"},
        {trade.plus("kind", q("x")).text(), "duplicate field `kind`"},
    };
    for (const auto& k : trades) EXPECT_EQ(outcome<WorldTradeInviteDto>(k.text), k.result) << k.text;
    // Leaving kind out by key and ending the array before it both give "trade", the text that
    // default_trade_invite_kind returns.
    EXPECT_EQ(decode<WorldTradeInviteDto>(trade.without("kind").text()).kind, "trade");
    EXPECT_EQ(decode<WorldTradeInviteDto>(trade.array(4)).kind, "trade");
    EXPECT_EQ(decode<WorldTradeInviteDto>(trade.with("kind", q("")).text()).kind, "");
    EXPECT_EQ(decode<WorldTradeInviteDto>(trade.text()).kind, "barter");
    EXPECT_EQ(yeln_protocol::trade::default_trade_invite_kind(), "trade");

    const Obj chat = {{"channelKey", q("whisper-unknown")}, {"characterId", q("abc")}, {"createdAt", q("t")},
                      {"from", q("Bo")}, {"isGameMaster", "true"}, {"sceneId", "100"}, {"text", q("hi \\u263a")}};
    // Four elements are reported as length 5. Position 4, isGameMaster, is missing but has a
    // default, so reading goes on and stops at position 5, the required sceneId. The number is
    // thus the position of the first required element that is missing, not the size of the array.
    // When two keys are missing from an object, the error names the earlier one in the record's
    // order, here channelKey.
    const Case chats[] = {
        {chat.text(), "ok"},
        {chat.with("isGameMaster", "null").text(), "invalid type: null, expected a boolean"},
        {chat.without("channelKey").without("text").text(), "missing field `channelKey`"},
        {chat.with("sceneId", "-1").text(), "invalid value: integer `-1`, expected u32"},
        {chat.array(4), "invalid length 5, expected struct WorldChatMessageDto with 7 elements"},
        {chat.array(), "ok"},
    };
    for (const auto& k : chats) EXPECT_EQ(outcome<WorldChatMessageDto>(k.text), k.result) << k.text;
    EXPECT_FALSE(decode<WorldChatMessageDto>(chat.without("isGameMaster").text()).is_game_master);
    EXPECT_EQ(decode<WorldChatMessageDto>(chat.text()).text, "hi \xe2\x98\xba");
}

// The id is not a UUID and classId is negative, yet the member decodes: the id is plain text and
// the class a signed number.
const char* MEMBER = R"({"characterId":"not-uuid","name":"Bo","classId":-3,"level":5,"role":"deputy","contribution":9,"online":true})";

Obj guild() {
    return {{"name", q("Wolves")}, {"level", "2"}, {"experience", "10"}, {"experienceRequired", "20"},
            {"prestige", "3"}, {"dailyQuests", "1"}, {"maximumMembers", "50"}, {"bulletin", q("hello")},
            {"members", std::string("[") + MEMBER + "]"}};
}

// Some values sit at the edge of their types: funds is the largest u64 and mapX the largest u16.
// rotationQuarterTurns is 4 and is expected back as 4, so a full turn is not reduced to 0 on
// reading.
Obj legion() {
    return {{"name", q("Pack")}, {"level", "1"}, {"experience", "0"}, {"experienceRequired", "100"},
            {"prestige", "0"}, {"funds", "18446744073709551615"},
            {"resources", R"([{"resourceKey":"brick","quantity":5,"maximum":10}])"}, {"stationLevel", "2"},
            {"buildings", R"([{"id":"b","itemTemplateId":"t","mapX":65535,"mapY":0,"rotationQuarterTurns":4}])"},
            {"maximumGuilds", "4"}, {"bulletin", q("")},
            {"guilds", R"([{"name":"Wolves","level":2,"memberCount":1,"leaderName":"Bo","commanderGuild":true}])"}};
}

TEST(GuildRecords, SnapshotAndFieldRules) {
    const Obj g = guild();
    const Obj l = legion();
    // An empty object, a null guild and an empty array are all valid snapshots, so a reader must
    // be ready for both guild and legion to be absent.
    EXPECT_EQ(outcome<GuildSnapshotEvent>("{}"), "ok");
    EXPECT_EQ(outcome<GuildSnapshotEvent>(R"({"guild":null})"), "ok");
    EXPECT_EQ(outcome<GuildSnapshotEvent>("[]"), "ok");
    const auto empty = decode<GuildSnapshotEvent>(R"({"guild":null})");
    EXPECT_FALSE(empty.guild);
    EXPECT_FALSE(empty.legion);
    const auto snap = decode<GuildSnapshotEvent>("{\"guild\":" + g.text() + ",\"legion\":" + l.text() + "}");
    // Ends the test if either optional is empty, because the lines below dereference both with ->,
    // which is undefined on an empty optional.
    ASSERT_TRUE(snap.guild && snap.legion);
    EXPECT_EQ(snap.guild->members[0].role, GuildMemberRoleDto::Deputy);
    EXPECT_EQ(snap.guild->members[0].class_id, -3);
    EXPECT_EQ(snap.legion->funds, 18446744073709551615ull);
    EXPECT_EQ(snap.legion->buildings[0].map_x, 65535);
    EXPECT_EQ(snap.legion->buildings[0].rotation_quarter_turns, 4);
    // The entry has no members key, so the list is empty although its memberCount is 1. An empty
    // list here does not mean a guild without members.
    EXPECT_TRUE(snap.legion->guilds[0].members.empty());
    EXPECT_TRUE(round_trips<GuildSnapshotEvent>("[" + g.text() + "," + l.text() + "]"));
    EXPECT_EQ(outcome<GuildSnapshotEvent>("{\"legion\":" + l.without("bulletin").text() + "}"),
              "missing field `bulletin`");

    // Without these keys the numbers become 0 and the bulletin an empty text. A legion has no such
    // default for its bulletin, so the two records can't share one rule.
    const auto lean = decode<GuildDto>(g.without("experience").without("experienceRequired").without("bulletin").text());
    EXPECT_EQ(lean.experience, 0u);
    EXPECT_EQ(lean.experience_required, 0u);
    EXPECT_EQ(lean.bulletin, "");
    // The bulletin's default covers a missing key, not null. Role names are lower case on the
    // wire, so Leader is refused, and 1 does not pass for true. Eight elements lack members, the
    // ninth and last field, which is required.
    const Case guilds[] = {
        {g.without("prestige").text(), "missing field `prestige`"},
        {g.with("bulletin", "null").text(), "invalid type: null, expected a string"},
        {g.with("members", R"([{"characterId":"c","name":"n","classId":1,"level":1,"role":"Leader","contribution":0,"online":true}])").text(),
         "unknown variant `Leader`, expected one of `leader`, `deputy`, `member`"},
        {g.with("members", R"([{"characterId":"c","name":"n","classId":1,"level":1,"role":"leader","contribution":0,"online":1}])").text(),
         "invalid type: integer `1`, expected a boolean"},
        {g.plus("bulletin", q("x")).text(), "duplicate field `bulletin`"},
        {g.array(8), "invalid length 8, expected struct GuildDto with 9 elements"},
        {g.array(), "ok"},
    };
    for (const auto& k : guilds) EXPECT_EQ(outcome<GuildDto>(k.text), k.result) << k.text;

    const auto bare = decode<LegionDto>(l.without("resources").without("stationLevel").without("buildings").text());
    EXPECT_TRUE(bare.resources.empty());
    EXPECT_EQ(bare.station_level, 0u);
    EXPECT_TRUE(bare.buildings.empty());
    // Map coordinates are u16, so 65536 and -1 fall just outside 0 to 65535 on either side. A
    // guild entry has six fields, yet five elements pass because members comes last and has a
    // default; four lack commanderGuild and fail with length 4.
    const Case legions[] = {
        {l.with("stationLevel", "null").text(), "invalid type: null, expected u32"},
        {l.without("bulletin").text(), "missing field `bulletin`"},
        {l.with("buildings", R"([{"id":"b","itemTemplateId":"t","mapX":65536,"mapY":0,"rotationQuarterTurns":0}])").text(),
         "invalid value: integer `65536`, expected u16"},
        {l.with("buildings", R"([{"id":"b","itemTemplateId":"t","mapX":-1,"mapY":0,"rotationQuarterTurns":0}])").text(),
         "invalid value: integer `-1`, expected u16"},
        {l.with("buildings", R"([["b","t",1,2]])").text(), "invalid length 4, expected struct LegionBuildingDto with 5 elements"},
        {l.with("resources", R"([["brick",1]])").text(), "invalid length 2, expected struct LegionResourceDto with 3 elements"},
        {l.with("guilds", R"([["G",1,1,"L",true]])").text(), "ok"},
        {l.with("guilds", R"([["G",1,1,"L"]])").text(), "invalid length 4, expected struct LegionGuildDto with 6 elements"},
        {l.with("guilds", R"([{"name":"G","level":1,"memberCount":1,"leaderName":"L","commanderGuild":null}])").text(),
         "invalid type: null, expected a boolean"},
        {l.array(11), "invalid length 11, expected struct LegionDto with 12 elements"},
    };
    for (const auto& k : legions) EXPECT_EQ(outcome<LegionDto>(k.text), k.result) << k.text;
    EXPECT_EQ(outcome<GuildMemberDto>(R"(["c","n",1,1,"member",0])"),
              "invalid length 6, expected struct GuildMemberDto with 7 elements");
}

TEST(PlayerOrganizationDto, AnyLabelMayBeMissing) {
    EXPECT_EQ(decode<PlayerOrganizationDto>("{}"), PlayerOrganizationDto{});
    EXPECT_EQ(decode<PlayerOrganizationDto>("[]"), PlayerOrganizationDto{});
    // Elements fill the labels from the front, so a single one sets the title and leaves the
    // others empty.
    const auto titled = decode<PlayerOrganizationDto>(R"(["Sir"])");
    EXPECT_EQ(titled.title, "Sir");
    EXPECT_FALSE(titled.guild_name);
    const auto all = decode<PlayerOrganizationDto>(R"({"title":null,"guildName":"G","legionName":"L","kingdomName":"K"})");
    EXPECT_FALSE(all.title);
    EXPECT_EQ(all.kingdom_name, "K");
    // Null is fine as a label, but there are four places, so a fifth element fails whatever it
    // holds.
    EXPECT_EQ(outcome<PlayerOrganizationDto>(R"([null,null,null,null,null])"),
              "invalid length 5, expected 4 elements in sequence");
    EXPECT_EQ(outcome<PlayerOrganizationDto>(R"({"guildName":1})"), "invalid type: integer `1`, expected a string");
}

TEST(GuildRequests, WriteAfterTheTypeEntry) {
    // The text begins as an object with its type entry and is left open. write_request_members has
    // to add the comma before its first member and the closing brace, since the lambda writes
    // neither.
    const auto written = [](std::string_view type, const auto& request) {
        std::string out = "{\"type\":";
        engine::json::append_string(out, type);
        write_request_members(out, request);
        return out;
    };
    EXPECT_EQ(written(CREATE_GUILD_TYPE, CreateGuildRequest{"npc-7", "Wolves \"A\""}),
              R"({"type":"createGuild","npcPlacementId":"npc-7","name":"Wolves \"A\""})");
    EXPECT_EQ(written(CREATE_LEGION_TYPE, CreateLegionRequest{"npc-8", "Pack"}),
              R"({"type":"createLegion","npcPlacementId":"npc-8","name":"Pack"})");
    EXPECT_EQ(written(GUILD_INVITE_TYPE, GuildInviteRequest{"Bo"}), R"({"type":"guildInvite","targetName":"Bo"})");
    // The id goes out as given, with its letter case kept and no check of its form.
    EXPECT_EQ(written(GUILD_MEMBER_ACTION_TYPE,
                      GuildMemberActionRequest{"ABC-not-formatted", GuildMemberActionKind::TransferLeadership}),
              R"({"type":"guildMemberAction","targetCharacterId":"ABC-not-formatted","action":"transferLeadership"})");
    // The request holds a real line break. The expected side is a raw string, so it holds a
    // backslash and an n, the JSON escape for it.
    EXPECT_EQ(written(GUILD_UPDATE_BULLETIN_TYPE, GuildBulletinUpdateRequest{"line1\nline2"}),
              R"({"type":"guildUpdateBulletin","text":"line1\nline2"})");
    // The largest u64 must keep its twenty digits; passing through a double would round it to
    // 18446744073709551616.
    EXPECT_EQ(written(CONTRIBUTE_LEGION_RESOURCE_TYPE,
                      LegionResourceContributionRequest{"brick", 18446744073709551615ull}),
              R"({"type":"contributeLegionResource","resourceKey":"brick","amount":18446744073709551615})");
    // Covers the three actions other than the transferLeadership request above. The arrays are
    // matched by index and the loop bound is a plain 3, so another action needs an entry in both
    // and a higher bound.
    const GuildMemberActionKind kinds[] = {GuildMemberActionKind::PromoteDeputy, GuildMemberActionKind::DismissDeputy,
                                           GuildMemberActionKind::Kick};
    const char* words[] = {"promoteDeputy", "dismissDeputy", "kick"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(engine::json::wire_name(kinds[i]), words[i]);
}

}  // namespace
