// The loopback server's own rules that no client screen shows: which quest
// answers count as a decision, and that game-master edits are refused to a
// character without the right whatever the message says.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "backpack.hpp"
#include "equipment_screens.hpp"
#include "gm_editing.hpp"
#include "monster_patrol.hpp"

#include "guild_and_legion.hpp"
#include "npcs_and_equipment.hpp"
#include "quests.hpp"
#include "social_lists.hpp"
#include "summons.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_test_game/server.hpp"

namespace {

namespace c2s = yeln_protocol::client_to_server;
using yeln_test_game::LoopbackGmEditing;
using yeln_test_game::LoopbackQuests;

template <class Payload>
std::string frame(Payload payload) {
    return yeln_protocol::client_to_server::encode_client_message(c2s::ClientToServer{std::move(payload)});
}

std::string interact(const char* npc) { return frame(c2s::QuestInteract{npc}); }
std::string decide(const char* quest, bool accepted) { return frame(c2s::QuestDecision{quest, accepted}); }

bool mentions(const std::vector<std::string>& frames, std::string_view text) {
    for (const auto& f : frames)
        if (f.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

// "accepted" decides only while a decision dialogue is open; the "Close" of a
// plain dialogue sends it true too, and must not start or repeat a quest.
TEST(LoopbackQuests, OnlyAnOfferedDecisionDecides) {
    using namespace yeln_test_game;
    {
        LoopbackQuests quests;
        EXPECT_TRUE(quests.answer("questDecision", decide(SAMPLE_QUEST_ID, true)).empty()) << "nothing was offered";
        EXPECT_FALSE(quests.accepted());
        // The registrar's dialogue is a plain one: its Close is read, not a choice.
        ASSERT_EQ(quests.answer("questInteract", interact(REGISTRAR_PLACEMENT_ID)).size(), 1u);
        EXPECT_TRUE(quests.answer("questDecision", decide(GUILD_AUTHORIZATION, true)).empty());
        EXPECT_TRUE(quests.answer("questDecision", decide(SAMPLE_QUEST_ID, true)).empty());
        EXPECT_FALSE(quests.accepted());
    }
    {
        LoopbackQuests quests;
        const auto offer = quests.answer("questInteract", interact(QUEST_NPC_PLACEMENT_ID));
        ASSERT_EQ(offer.size(), 1u);
        EXPECT_NE(offer[0].find("\"decision\":true"), std::string::npos) << offer[0];
        const auto declined = quests.answer("questDecision", decide(SAMPLE_QUEST_ID, false));
        EXPECT_TRUE(mentions(declined, "Quest declined")) << "a decline ends the offer";
        EXPECT_TRUE(quests.answer("questDecision", decide(SAMPLE_QUEST_ID, true)).empty()) << "a late yes";
        EXPECT_FALSE(quests.accepted());
    }
    {
        LoopbackQuests quests;
        ASSERT_EQ(quests.answer("questInteract", interact(QUEST_NPC_PLACEMENT_ID)).size(), 1u);
        const auto accepted = quests.answer("questDecision", decide(SAMPLE_QUEST_ID, true));
        EXPECT_TRUE(mentions(accepted, "Quest accepted")) << "a notice and the new quest state";
        EXPECT_EQ(accepted.size(), 2u);
        EXPECT_TRUE(quests.accepted());
        // The keeper now speaks a plain dialogue; its Close neither repeats the
        // acceptance nor takes the quest back.
        const auto plain = quests.answer("questInteract", interact(QUEST_NPC_PLACEMENT_ID));
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_EQ(plain[0].find("\"decision\":true"), std::string::npos) << plain[0];
        EXPECT_TRUE(quests.answer("questDecision", decide(SAMPLE_QUEST_ID, true)).empty());
        EXPECT_TRUE(quests.answer("questDecision", decide(SAMPLE_QUEST_ID, false)).empty());
        EXPECT_TRUE(quests.accepted());
    }
}

// Every edit kind is answered for a game master and refused otherwise, and a
// refused edit leaves nothing behind for the next session to see.
TEST(LoopbackGmEditing, EveryEditIsRefusedWithoutTheRight) {
    const std::string scene = "MAP\\10300.SCE";
    const auto npcs = yeln_test_game::scene_npcs(scene);
    ASSERT_FALSE(npcs.empty());
    c2s::NpcPlacementUpdate update;
    update.placement_id = npcs[0].id;
    update.scene_id = npcs[0].scene_id;
    update.body_mode = "npc_archetype";
    update.display_name = "Renamed";
    c2s::SceneMeshOverrideUpdateRequest moved;
    moved.scene_id = 10300;
    moved.mesh_id = "hut-1";
    moved.mesh_name = "HUT01";
    moved.offset_x = 2.0f;
    struct Case {
        const char* type;
        std::string frame;
        const char* answer;  // the event every session gets when allowed
    };
    const Case cases[] = {
        {"npcPlacementUpdate", frame(update), "npcAppearanceChanged"},
        {"npcPlacementDelete", frame(c2s::NpcPlacementDelete{npcs[0].id, npcs[0].scene_id}), "npcPlacementDeleted"},
        {"sceneMeshOverrideUpdate", frame(moved), "sceneMeshOverrideChanged"},
        {"sceneMeshOverrideDelete", frame(c2s::SceneMeshOverrideDeleteRequest{10300, "hut-1"}),
         "sceneMeshOverrideDeleted"},
    };
    for (const Case& c : cases) {
        LoopbackGmEditing edits;
        ASSERT_TRUE(LoopbackGmEditing::is_gm_edit_request(c.type)) << c.type;
        EXPECT_FALSE(edits.answer(c.type, c.frame, false, npcs)) << c.type << " from a player";
        EXPECT_EQ(edits.scene_overrides_frame(10300).find("hut-1"), std::string::npos) << c.type;
        EXPECT_EQ(edits.with_npc_edits(npcs), npcs) << c.type;
        const auto allowed = edits.answer(c.type, c.frame, true, npcs);
        ASSERT_TRUE(allowed) << c.type << " from a game master";
        EXPECT_TRUE(allowed->to_everyone) << c.type;
        EXPECT_NE(allowed->frame.find(c.answer), std::string::npos) << allowed->frame;
    }
}

// A session that shows its scene after an edit gets the edited NPCs in its
// snapshot: the name a game master gave stays through a later update that
// sends none, and a deleted NPC does not come back.
TEST(LoopbackGmEditing, NpcEditsLastForEveryLaterSnapshot) {
    const std::string scene = "MAP\\10300.SCE";
    const auto npcs = yeln_test_game::scene_npcs(scene);
    ASSERT_FALSE(npcs.empty());
    const auto& keeper = npcs[0];
    c2s::NpcPlacementUpdate rename;
    rename.placement_id = keeper.id;
    rename.scene_id = keeper.scene_id;
    rename.body_mode = keeper.body_mode;
    rename.display_name = "Lamp Keeper";
    LoopbackGmEditing edits;
    ASSERT_TRUE(edits.answer("npcPlacementUpdate", frame(rename), true, npcs));
    const auto find = [&](const std::vector<yeln_protocol::npc::WorldNpcDto>& list) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& n) { return n.id == keeper.id; });
        return it == list.end() ? std::optional<yeln_protocol::npc::WorldNpcDto>() : std::optional(*it);
    };
    const auto renamed = find(edits.with_npc_edits(npcs));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->display_name, "Lamp Keeper");

    auto turned = rename;
    turned.display_name.reset();
    turned.yaw_degrees = 90.0f;
    const auto answer = edits.answer("npcPlacementUpdate", frame(turned), true, npcs);
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->frame.find("Lamp Keeper"), std::string::npos) << "the echo keeps the name: " << answer->frame;
    const auto after_turn = find(edits.with_npc_edits(npcs));
    ASSERT_TRUE(after_turn);
    EXPECT_EQ(after_turn->display_name, "Lamp Keeper");
    EXPECT_EQ(after_turn->yaw_degrees, 90.0f);

    ASSERT_TRUE(edits.answer("npcPlacementDelete", frame(c2s::NpcPlacementDelete{keeper.id, keeper.scene_id}), true, npcs));
    EXPECT_FALSE(find(edits.with_npc_edits(npcs)));
    EXPECT_EQ(edits.with_npc_edits(npcs).size(), npcs.size() - 1) << "the others stay";
    // A deleted NPC takes no edit: the game master alone is told so.
    const auto refused = edits.answer("npcPlacementUpdate", frame(rename), true, npcs);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->to_everyone);
    EXPECT_NE(refused->frame.find("gameMasterCommand"), std::string::npos) << refused->frame;
    EXPECT_NE(refused->frame.find(yeln_test_game::UNKNOWN_NPC_REFUSAL), std::string::npos) << refused->frame;
}

// The editor's "no mount" comes as empty stems; the server keeps them as
// none, so neither its echo nor a later snapshot carries an empty stem, and
// a mount applied later and taken off again leaves none either.
TEST(LoopbackGmEditing, AnEmptyStemIsStoredAsNone) {
    const auto npcs = yeln_test_game::scene_npcs("MAP\\10300.SCE");
    ASSERT_FALSE(npcs.empty());
    const auto& keeper = npcs[0];
    c2s::NpcPlacementUpdate update;
    update.placement_id = keeper.id;
    update.scene_id = keeper.scene_id;
    update.body_mode = "player_body";
    update.stems.player_body_stem = "M_BODY11002";
    update.stems.player_head_stem = "";
    LoopbackGmEditing edits;
    for (const char* mount : {"", "MOUNT_BODY010", ""}) {
        SCOPED_TRACE(mount);
        update.stems.mount_body_stem = mount;
        update.stems.mount_armor_stem = std::string(mount).empty() ? "" : "MOUNT_ARMOR010";
        const auto answer = edits.answer("npcPlacementUpdate", frame(update), true, npcs);
        ASSERT_TRUE(answer);
        for (const char* key : {"mountBodyStem", "mountArmorStem", "playerHeadStem"})
            EXPECT_EQ(answer->frame.find("\"" + std::string(key) + "\":\"\""), std::string::npos)
                << key << " empty in the echo: " << answer->frame;
        const auto stored = edits.with_npc_edits(npcs);
        const auto it =
            std::find_if(stored.begin(), stored.end(), [&](const auto& n) { return n.id == keeper.id; });
        ASSERT_NE(it, stored.end());
        EXPECT_EQ(it->stems.player_body_stem, "M_BODY11002");
        EXPECT_EQ(it->stems.player_head_stem, std::nullopt);
        EXPECT_EQ(it->stems.mount_body_stem,
                  std::string(mount).empty() ? std::nullopt : std::optional<std::string>(mount));
        EXPECT_EQ(it->stems.mount_armor_stem.has_value(), !std::string(mount).empty());
    }
}

namespace {

// What no game directory holds: three iconless items that are used like any
// other, a vest without its model, a bodiless monster beside the player.
TEST(LoopbackUnknownContent, ItemsGearAndAMonsterNoGameDirectoryHolds) {
    yeln_test_game::LoopbackBackpack backpack;
    const std::size_t before = backpack.items().size();
    backpack.add_unknown_items();
    ASSERT_EQ(backpack.items().size(), before + 3);
    for (const auto& item : backpack.items())
        if (item.icon_path.find("UNKNOWN_") != std::string::npos) {
            EXPECT_GE(item.slot_index, 5u);
            EXPECT_LE(item.slot_index, 7u);
            EXPECT_TRUE(item.template_id.starts_with("tpl-unknown-")) << item.instance_id;
        }
    const auto used = backpack.answer("useInventoryItem", R"({"type":"useInventoryItem","instanceId":"item-odd-charm"})");
    ASSERT_FALSE(used.empty());
    EXPECT_NE(used.front().find("You use the Odd Charm."), std::string::npos);

    yeln_test_game::LoopbackEquipment equipment;
    equipment.wear_unknown_vest();
    const auto vest = std::ranges::find_if(equipment.items(), [](const auto& w) { return w.slot_key == "armor"; });
    ASSERT_NE(vest, equipment.items().end());
    EXPECT_EQ(vest->equipment_stem, "M_BODY19901");

    yeln_protocol::world::WorldPlayerDto hero;
    hero.position = {130.0f, 2.5f, 117.0f};
    hero.scene_path = "MAP\\10300.SCE";
    const auto monster = yeln_test_game::unknown_monster(hero);
    EXPECT_EQ(monster.display_name, "Shapeless Thing");
    EXPECT_EQ(monster.scene_path, hero.scene_path);
    EXPECT_LT(std::hypot(monster.position.x - hero.position.x, monster.position.z - hero.position.z), 5.0f);
    EXPECT_GT(monster.current_hp, 0);
}

}  // namespace

// The registrar founds a guild only for a character without one, and only
// at the registrar; the answer is a word for the player and, on success, the
// new guild's snapshot with the founder as its only member, its leader.
TEST(LoopbackGuild, TheRegistrarFoundsAGuildForTheGuildless) {
    using namespace yeln_test_game;
    namespace guild = yeln_protocol::guild;
    constexpr const char* ID = "0a1b2c3d-0000-4000-8000-00000000007f";
    const auto create = [](const char* npc, const char* name) {
        return frame(guild::CreateGuildRequest{npc, name});
    };
    LoopbackGuild g(ID, "Maren");
    const auto refused = g.answer("createGuild", create(REGISTRAR_PLACEMENT_ID, "Lanterns"));
    ASSERT_EQ(refused.size(), 1u) << "already in the sample guild";
    EXPECT_TRUE(mentions(refused, "You already belong to a Guild.")) << refused[0];
    EXPECT_EQ(g.members().size(), 3u);

    // Alone, the leader dismisses the old guild; then founds a new one.
    for (const auto& m : std::vector<guild::GuildMemberDto>(g.members()))
        if (m.character_id != ID)
            ASSERT_FALSE(g.answer("guildMemberAction",
                                  frame(guild::GuildMemberActionRequest{m.character_id, guild::GuildMemberActionKind::Kick}))
                             .empty());
    ASSERT_EQ(g.answer("guildDisband", frame(c2s::GuildDisband{})).size(), 1u);
    EXPECT_TRUE(g.members().empty());

    EXPECT_TRUE(g.answer("createGuild", create("npc-hut-keeper", "Lanterns")).empty()) << "not at the registrar";
    const auto founded = g.answer("createGuild", create(REGISTRAR_PLACEMENT_ID, "Lanterns"));
    ASSERT_EQ(founded.size(), 2u);
    EXPECT_TRUE(mentions(founded, "The Guild Lanterns has been founded."));
    EXPECT_TRUE(mentions(founded, "\"guildSnapshot\"")) << founded[1];
    EXPECT_TRUE(mentions(founded, "\"name\":\"Lanterns\""));
    ASSERT_EQ(g.members().size(), 1u);
    EXPECT_EQ(g.members()[0].character_id, ID);
    EXPECT_EQ(g.members()[0].role, guild::GuildMemberRoleDto::Leader);
    EXPECT_TRUE(mentions(g.answer("createGuild", create(REGISTRAR_PLACEMENT_ID, "Other")), "already belong"));
}

// The leader's guild message is the guild's until the next one: every later
// snapshot carries it. A member who is no leader is told no, and the notice
// (not a snapshot) lets the client put the old message back.
TEST(LoopbackGuild, TheLeadersGuildMessageLastsAndAnyoneElseIsRefused) {
    using namespace yeln_test_game;
    namespace guild = yeln_protocol::guild;
    constexpr const char* ID = "0a1b2c3d-0000-4000-8000-00000000007f";
    const auto post = [](const char* text) { return frame(guild::GuildBulletinUpdateRequest{text}); };
    const auto act = [](const std::string& target, guild::GuildMemberActionKind kind) {
        return frame(guild::GuildMemberActionRequest{target, kind});
    };
    LoopbackGuild g(ID, "Maren");
    const std::string deputy = g.members()[1].character_id;
    const auto posted = g.answer("guildUpdateBulletin", post("Lanterns at dusk"));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(mentions(posted, "\"bulletin\":\"Lanterns at dusk\"")) << posted[0];
    EXPECT_TRUE(mentions(g.answer("guildMemberAction", act(deputy, guild::GuildMemberActionKind::DismissDeputy)),
                         "\"bulletin\":\"Lanterns at dusk\""))
        << "a later snapshot brought the old message back";
    EXPECT_NE(g.snapshot_frame().find("Lanterns at dusk"), std::string::npos);

    ASSERT_FALSE(g.answer("guildMemberAction", act(deputy, guild::GuildMemberActionKind::TransferLeadership)).empty());
    const auto refused = g.answer("guildUpdateBulletin", post("Mine now"));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(mentions(refused, "\"questNotice\"")) << refused[0];
    EXPECT_EQ(g.snapshot_frame().find("Mine now"), std::string::npos);
    EXPECT_NE(g.snapshot_frame().find("Lanterns at dusk"), std::string::npos);
}

// An invitation reaches only a player in the world: the companion joins at
// once, as a member; anyone else, a second invitation, a plain member's
// invitation or one without a guild is answered with a notice saying why.
TEST(LoopbackGuild, AnInvitationReachesOnlyAPlayerInTheWorld) {
    using namespace yeln_test_game;
    namespace guild = yeln_protocol::guild;
    constexpr const char* ID = "0a1b2c3d-0000-4000-8000-00000000007f";
    const auto invite = [](const char* name) { return frame(guild::GuildInviteRequest{name}); };
    yeln_protocol::world::WorldPlayerDto rowan;
    rowan.character = make_character("5a7e0c1d-3b2f-4e6a-9c8d-0c0ffee0c0de", "Rowan", 2);
    rowan.character.level = 12;
    const std::vector<yeln_protocol::world::WorldPlayerDto> present{rowan};

    LoopbackGuild g(ID, "Maren");
    const auto joined = g.answer("guildInvite", invite("rowan"), present);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_TRUE(mentions(joined, "Rowan joined the Guild."));
    ASSERT_EQ(g.members().size(), 4u);
    EXPECT_EQ(g.members().back().name, "Rowan");
    EXPECT_EQ(g.members().back().role, guild::GuildMemberRoleDto::Member);
    EXPECT_EQ(g.members().back().level, 12u);
    EXPECT_TRUE(g.members().back().online);
    EXPECT_TRUE(mentions(joined, "\"name\":\"Rowan\"")) << "the snapshot lists him";

    for (const auto& [name, told] : {std::pair{"Rowan", "Rowan is already in the Guild."},
                                     {"Nobody", "No player named Nobody is here to invite."}}) {
        const auto answer = g.answer("guildInvite", invite(name), present);
        ASSERT_EQ(answer.size(), 1u) << name;
        EXPECT_TRUE(mentions(answer, told)) << answer[0];
        EXPECT_TRUE(mentions(answer, "\"questNotice\"")) << answer[0];
    }
    EXPECT_EQ(g.members().size(), 4u);

    const std::string deputy = g.members()[1].character_id;
    ASSERT_FALSE(g.answer("guildMemberAction",
                          frame(guild::GuildMemberActionRequest{deputy, guild::GuildMemberActionKind::TransferLeadership}))
                     .empty());
    EXPECT_TRUE(mentions(g.answer("guildInvite", invite("Rowan"), present), "Only the Guild Leader or a Deputy"));
    ASSERT_FALSE(g.answer("guildLeave", frame(c2s::GuildLeave{})).empty());
    EXPECT_TRUE(mentions(g.answer("guildInvite", invite("Rowan"), present), "You are not in a Guild."));
    EXPECT_TRUE(g.members().empty());
}

// A player met in the world is put on a list by his id, under the name the
// server knows him by, once; an id the server knows no player by is refused.
TEST(LoopbackSocialBook, APlayerMetInTheWorldIsListedByHisId) {
    using yeln_test_game::SocialBook;
    constexpr const char* OWN = "0a1b2c3d-0000-4000-8000-00000000007f";
    constexpr const char* ROWAN = "5a7e0c1d-3b2f-4e6a-9c8d-0c0ffee0c0de";
    const SocialBook::NameOf name_of = [&](std::string_view id) -> std::optional<std::string> {
        if (id == ROWAN) return "Rowan";
        return std::nullopt;
    };
    const auto add = [&](const std::string& target, const char* type) {
        return std::string("{\"characterId\":\"") + OWN + "\"," + target + ",\"type\":\"" + type + "\"}";
    };
    SocialBook book;
    for (const char* type : {"friend", "blacklist"}) {
        SCOPED_TRACE(type);
        for (int twice = 0; twice < 2; ++twice)
            EXPECT_EQ(book.change("/api/game/social/relations",
                                  add(std::string("\"targetCharacterId\":\"") + ROWAN + "\"", type), name_of).first,
                      200);
        EXPECT_EQ(book.change("/api/game/social/relations",
                              add("\"targetCharacterId\":\"5a1e0000-0000-4000-8000-0000000000ff\"", type), name_of),
                  (std::pair<int, std::string>{404, R"({"message":"character_not_found"})"}));
    }
    const std::string lists = book.snapshot_body(OWN);
    const auto listed = [&](std::string_view list) {
        const auto from = lists.find(list), to = lists.find(']', from);
        std::size_t n = 0;
        for (auto at = lists.find(ROWAN, from); at < to; at = lists.find(ROWAN, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(listed("friendDetails"), 1u) << lists;
    EXPECT_EQ(listed("blacklistDetails"), 1u) << lists;
    EXPECT_NE(lists.find("\"name\":\"Rowan\""), std::string::npos);
}

// Call Wolf brings one wolf the caster owns beside where it last stood; the
// panel's commands set the wolf's mode or send it away, and only that wolf
// answers them.
TEST(LoopbackSummons, CallWolfBringsAWolfThatTakesItsOwnersCommands) {
    using namespace yeln_test_game;
    yeln_protocol::world::WorldPlayerDto self;
    self.character.id = "owner-1";
    self.character.level = 5;
    self.scene_id = 10300;
    self.scene_path = "MAP\\10300.SCE";
    self.position = {128.0f, 2.0f, 116.0f};
    const auto cast = [](std::uint32_t skill) {
        return frame(c2s::UseSkill{skill, c2s::SkillTargetRequest{c2s::SkillTargetRequest::SelfTarget{}}});
    };
    const auto order = [](const char* id, c2s::SummonCommand command) {
        return frame(c2s::SummonCommandRequest{id, command, std::nullopt});
    };
    LoopbackSummons summons;
    EXPECT_TRUE(summons.answer("summonCommand", order(SUMMONED_WOLF_ID, c2s::SummonCommand::Attack), self, {}).empty())
        << "no wolf yet";
    EXPECT_TRUE(summons.answer("useSkill", cast(101), self, {}).empty()) << "another skill calls nothing";
    const auto called = summons.answer("useSkill", cast(CALL_WOLF_SKILL), self, yeln_types::WorldPosition{100, 3, 90});
    ASSERT_EQ(called.size(), 1u);
    EXPECT_TRUE(mentions(called, "\"type\":\"mobSpawned\"")) << called[0];
    ASSERT_TRUE(summons.wolf());
    EXPECT_EQ(summons.wolf()->summon_owner_character_id, "owner-1");
    EXPECT_EQ(summons.wolf()->summon_mode, "follow");
    EXPECT_FLOAT_EQ(summons.wolf()->position.x, 101.5f) << "beside where the caster stood";

    struct Order {
        const char* id;
        c2s::SummonCommand command;
        std::size_t frames;
        std::optional<std::string> mode;  // the wolf's after it; none: sent away
    };
    const Order orders[] = {
        {SUMMONED_WOLF_ID, c2s::SummonCommand::Attack, 1, "attack"},
        {"someone-elses", c2s::SummonCommand::Station, 0, "attack"},
        {SUMMONED_WOLF_ID, c2s::SummonCommand::Station, 1, "station"},
        {SUMMONED_WOLF_ID, c2s::SummonCommand::Counterattack, 1, "counterattack"},
        {SUMMONED_WOLF_ID, c2s::SummonCommand::Follow, 1, "follow"},
        {SUMMONED_WOLF_ID, c2s::SummonCommand::Dismiss, 1, std::nullopt},
        {SUMMONED_WOLF_ID, c2s::SummonCommand::Follow, 0, std::nullopt},
    };
    for (const auto& o : orders) {
        const auto answer = summons.answer("summonCommand", order(o.id, o.command), self, {});
        EXPECT_EQ(answer.size(), o.frames) << o.id;
        ASSERT_EQ(summons.wolf().has_value(), o.mode.has_value());
        if (o.mode) EXPECT_EQ(summons.wolf()->summon_mode, *o.mode);
        if (o.frames > 0 && !o.mode) EXPECT_TRUE(mentions(answer, "\"type\":\"mobDespawned\""));
    }
    EXPECT_EQ(summons.answer("useSkill", cast(CALL_WOLF_SKILL), self, {}).size(), 1u) << "called again";
    EXPECT_FLOAT_EQ(summons.wolf()->position.x, 129.5f) << "beside the stored spawn, with no position said";
}
