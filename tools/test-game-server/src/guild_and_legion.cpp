// The loopback guild: the requests a guild leader sends, as a server keeps them.

#include "guild_and_legion.hpp"

#include <algorithm>

#include "engine/core/text.hpp"
#include "engine/json/record.hpp"
#include "social_lists.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/quest.hpp"
#include "yeln_test_game/quest_npcs.hpp"

namespace yeln_test_game {

namespace {

namespace guild = yeln_protocol::guild;
using Role = guild::GuildMemberRoleDto;

// Fixed ids let a request name the same sample members on every run.
constexpr const char* DEPUTY_ID = "5a1e0000-0000-4000-8000-000000000001";
constexpr const char* MEMBER_ID = "5a1e0000-0000-4000-8000-000000000002";

guild::GuildMemberDto member(std::string id, std::string name, Role role, bool online, std::uint32_t level) {
    guild::GuildMemberDto m;
    m.character_id = std::move(id);
    m.name = std::move(name);
    m.role = role;
    m.online = online;
    m.level = level;
    return m;
}

// Wraps a line of text for the player as a "questNotice" message, which the guild code uses for
// its refusals and confirmations.
std::string notice(std::string text) {
    yeln_protocol::quest::QuestNoticeEvent event;
    event.text = std::move(text);
    return world_message("questNotice", event);
}

}  // namespace

// The connecting character is put in as leader of a ready-made guild of three. Its id and name are
// also kept apart from the guild, because found() needs them after the guild is gone.
LoopbackGuild::LoopbackGuild(std::string_view character_id, std::string_view name)
    : leader_id_(character_id), leader_name_(name) {
    guild::GuildDto g;
    g.name = SAMPLE_GUILD;
    g.level = 2;
    g.experience = 40;
    g.experience_required = 100;
    g.prestige = 40;
    g.daily_quests = 3;
    g.maximum_members = 24;
    g.bulletin = "Meet at the gate at dusk.";
    g.members = {member(std::string(character_id), std::string(name), Role::Leader, true, 10),
                 member(DEPUTY_ID, "Aldric", Role::Deputy, true, 12), member(MEMBER_ID, "Corwen", Role::Member, false, 8)};
    guild_ = std::move(g);
    legion_.name = SAMPLE_LEGION;
    legion_.level = 1;
    legion_.station_level = 1;
    legion_.maximum_guilds = 4;
    legion_.funds = 500;
    // Listed out of id order: the client sorts them.
    legion_.buildings = {{"station-b", SAMPLE_BUILDING_TEMPLATES[0], 100, 60, 1},
                         {"station-a", SAMPLE_BUILDING_TEMPLATES[1], 40, 200, 0}};
}

// Founding and inviting are listed as well, although answer() handles them before its common path.
// A type missing here is dropped by answer() when a guild exists.
bool LoopbackGuild::is_guild_request(std::string_view type) {
    return type == guild::GUILD_MEMBER_ACTION_TYPE || type == "guildLeave" || type == "guildDisband" ||
           type == guild::CREATE_GUILD_TYPE || type == guild::GUILD_UPDATE_BULLETIN_TYPE ||
           type == guild::GUILD_INVITE_TYPE;
}

const std::vector<guild::GuildMemberDto>& LoopbackGuild::members() const {
    // Gives the returned reference something to point to when there is no guild; a local vector
    // would be gone on return.
    static const std::vector<guild::GuildMemberDto> none;
    return guild_ ? guild_->members : none;
}

// Without a guild the event goes out with both parts empty, which is how a client learns that it
// has left or disbanded.
std::string LoopbackGuild::snapshot_frame() const {
    guild::GuildSnapshotEvent event;
    event.guild = guild_;
    if (guild_ && in_legion_) {
        // Works on a copy, so the guild row is built afresh from the current members and legion_
        // itself never holds a stale one.
        guild::LegionDto legion = legion_;
        guild::LegionGuildDto own;
        own.name = guild_->name;
        own.level = guild_->level;
        own.member_count = static_cast<std::uint32_t>(guild_->members.size());
        own.members = guild_->members;  // what expanding the guild's row lists
        own.commander_guild = true;
        // Looks for the role rather than leader_id_, so the row names the new leader after
        // leadership has been transferred.
        for (const auto& m : guild_->members)
            if (m.role == Role::Leader) own.leader_name = m.name;
        legion.guilds = {own};
        event.legion = std::move(legion);
    }
    return world_message("guildSnapshot", event);
}

std::vector<std::string> LoopbackGuild::found(std::string_view frame) {
    const auto request = engine::json::from_text<guild::CreateGuildRequest>(frame);
    // Only the registrar writes a guild into the rolls.
    if (!request || !engine::text::ascii_iequals(request->npc_placement_id, REGISTRAR_PLACEMENT_ID)) return {};
    // Checked after the registrar, so a request naming another NPC gets no reply even from a
    // character who has a guild.
    if (guild_) return {notice("You already belong to a Guild.")};
    guild::GuildDto g;
    g.name = request->name;
    g.level = 1;
    g.experience_required = 100;
    g.maximum_members = 24;
    // The founder is the sole member, which means the new guild can be disbanded at once.
    g.members = {member(leader_id_, leader_name_, Role::Leader, true, 10)};
    guild_ = std::move(g);
    // A newly founded guild stands outside the legion, so snapshot_frame() leaves the legion part
    // empty.
    in_legion_ = false;
    return {notice("The Guild " + request->name + " has been founded."), snapshot_frame()};
}

// Needs guild_ to hold a guild, which answer() checks before calling. The invited player joins
// immediately; there is no step in which they accept.
std::vector<std::string> LoopbackGuild::invite(std::string_view frame,
                                               std::span<const yeln_protocol::world::WorldPlayerDto> present) {
    const auto request = engine::json::from_text<guild::GuildInviteRequest>(frame);
    if (!request) return {};
    auto& members = guild_->members;
    // Looks up the session's own member entry, whose role decides the right. Leader and Deputy may
    // invite.
    const auto own = std::ranges::find(members, leader_id_, &guild::GuildMemberDto::character_id);
    if (own == members.end() || own->role == Role::Member)
        return {notice("Only the Guild Leader or a Deputy can invite players.")};
    // Players are matched by name without regard to ASCII case, and the character's own spelling
    // is used from there on.
    const auto named = [&](const auto& p) { return engine::text::ascii_iequals(p.character.name, request->target_name); };
    const auto player = std::ranges::find_if(present, named);
    if (player == present.end()) return {notice("No player named " + request->target_name + " is here to invite.")};
    if (std::ranges::any_of(members, [&](const auto& m) { return engine::text::ascii_iequals(m.character_id, player->character.id); }))
        return {notice(player->character.name + " is already in the Guild.")};
    // The limit is tested before adding: with a maximum of 24, the 24th member still gets in and
    // the next is refused.
    if (members.size() >= guild_->maximum_members) return {notice("The Guild is full.")};
    members.push_back(member(player->character.id, player->character.name, Role::Member, true, player->character.level));
    // member() takes no class, so it is filled in on the entry just added.
    members.back().class_id = player->character.class_id;
    return {notice(player->character.name + " joined the Guild."), snapshot_frame()};
}

std::vector<std::string> LoopbackGuild::answer(std::string_view type, std::string_view frame,
                                               std::span<const yeln_protocol::world::WorldPlayerDto> present) {
    if (type == guild::CREATE_GUILD_TYPE) return found(frame);
    // Inviting without a guild is explained to the player; the other requests that need a guild
    // are ignored silently by the next line.
    if (!guild_ && type == guild::GUILD_INVITE_TYPE) return {notice("You are not in a Guild.")};
    if (!guild_ || !is_guild_request(type)) return {};
    if (type == guild::GUILD_INVITE_TYPE) return invite(frame, present);
    auto& members = guild_->members;
    // This is the entry of the session's own character, whatever its role is now. After a transfer
    // it is a plain Member, so the role is tested again in the branches that depend on it.
    const auto leader = std::ranges::find(members, leader_id_, &guild::GuildMemberDto::character_id);
    if (leader == members.end()) return {};
    if (type == guild::GUILD_UPDATE_BULLETIN_TYPE) {
        const auto request = engine::json::from_text<guild::GuildBulletinUpdateRequest>(frame);
        if (!request) return {};
        // A refusal is a notice, so the client puts the old message back.
        if (leader->role != Role::Leader) return {notice("Only the Guild Leader can post a Guild Message.")};
        guild_->bulletin = request->text;
    } else if (type == "guildDisband") {
        // Only a leader alone in the guild may dismiss it.
        if (members.size() != 1) return {};
        guild_.reset();
    } else if (type == "guildLeave") {
        // A leader has to hand over first. After TransferLeadership this entry is a Member, and
        // leaving then succeeds.
        if (leader->role == Role::Leader) return {};
        // This object holds the guild as its own character sees it, so leaving clears all of it
        // instead of removing one member.
        guild_.reset();
    } else {
        const auto request = engine::json::from_text<guild::GuildMemberActionRequest>(frame);
        if (!request || leader->role != Role::Leader) return {};
        const auto target = std::ranges::find_if(members, [&](const guild::GuildMemberDto& m) {
            return engine::text::ascii_iequals(m.character_id, request->target_character_id);
        });
        // Excluding the own entry keeps a leader from kicking or demoting themselves, which would
        // leave the guild with no leader.
        if (target == members.end() || target == leader) return {};
        switch (request->action) {
            case guild::GuildMemberActionKind::PromoteDeputy: target->role = Role::Deputy; break;
            case guild::GuildMemberActionKind::DismissDeputy: target->role = Role::Member; break;
            case guild::GuildMemberActionKind::TransferLeadership:
                // Both roles change in one step so that there is still exactly one leader. The
                // former leader becomes a Member, not a Deputy, and can no longer invite.
                target->role = Role::Leader;
                leader->role = Role::Member;
                break;
            // Erasing invalidates target and may invalidate leader; neither is used after the
            // switch.
            case guild::GuildMemberActionKind::Kick: members.erase(target); break;
        }
    }
    // Shared by every branch that changed something: a new bulletin, a disbanding, a departure and
    // a member action are all reported as the full state.
    return {snapshot_frame()};
}

}  // namespace yeln_test_game
