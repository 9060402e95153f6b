/*
 * Data runs in two directions. Inbound, one snapshot nests a guild with its members and a legion
 * with its resources, buildings and guilds, which have member lists of their own. Outbound, each
 * request struct pairs with a type constant: the caller first writes the opening brace and the
 * "type" entry, then write_request_members adds the rest, after which nothing more may be added to
 * that object.
 */
#pragma once

// Guilds and legions: the snapshot the server sends, a player's organization
// labels, and the requests the client writes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"

namespace yeln_protocol::guild {

// Title, guild, legion and kingdom names of one player.
struct PlayerOrganizationDto {
    // No value and an empty string are distinct and compare unequal, so a label that is present
    // can still have no text to draw.
    std::optional<std::string> title;
    std::optional<std::string> guild_name;
    std::optional<std::string> legion_name;
    std::optional<std::string> kingdom_name;
    friend bool operator==(const PlayerOrganizationDto&, const PlayerOrganizationDto&) = default;
};

enum class GuildMemberRoleDto : std::uint8_t { Leader, Deputy, Member };

struct GuildMemberDto {
    std::string character_id;
    std::string name;
    std::int32_t class_id = 0;
    std::uint32_t level = 0;
    // Starts as the last role, so a default-built member does not pass for a leader.
    GuildMemberRoleDto role = GuildMemberRoleDto::Member;
    std::uint64_t contribution = 0;
    bool online = false;
    friend bool operator==(const GuildMemberDto&, const GuildMemberDto&) = default;
};

struct GuildDto {
    std::string name;
    std::uint32_t level = 0;
    std::uint64_t experience = 0;
    std::uint64_t experience_required = 0;
    std::uint64_t prestige = 0;
    std::uint32_t daily_quests = 0;
    std::uint32_t maximum_members = 0;
    std::string bulletin;
    // GuildDto has no leader field, unlike LegionGuildDto with its leader_name; the leader is
    // found by looking for the Leader role here. The list may be empty or hold no such entry.
    std::vector<GuildMemberDto> members;
    friend bool operator==(const GuildDto&, const GuildDto&) = default;
};

struct LegionGuildDto {
    std::string name;
    std::uint32_t level = 0;
    // Held separately from members, and nothing ties the two together: a count of 30 can stand
    // beside an empty list, so do not use it as a bound for indexing.
    std::uint32_t member_count = 0;
    std::string leader_name;
    bool commander_guild = false;
    std::vector<GuildMemberDto> members;
    friend bool operator==(const LegionGuildDto&, const LegionGuildDto&) = default;
};

struct LegionBuildingDto {
    std::string id;
    std::string item_template_id;
    // Sixteen bits, narrower than map_x in WorldNpcDto: a value above 65535 does not fit, and
    // converting 65536 would give 0.
    std::uint16_t map_x = 0;
    std::uint16_t map_y = 0;
    // Counts steps of 90 degrees, so 3 means 270. The type also admits 4 and above, where 5 gives
    // the same heading as 1.
    std::uint8_t rotation_quarter_turns = 0;
    friend bool operator==(const LegionBuildingDto&, const LegionBuildingDto&) = default;
};

struct LegionResourceDto {
    std::string resource_key;
    std::uint64_t quantity = 0;
    // No check keeps quantity at or below this. Both are unsigned, so compare them before working
    // out the room left, and test for 0 before dividing by it.
    std::uint64_t maximum = 0;
    friend bool operator==(const LegionResourceDto&, const LegionResourceDto&) = default;
};

struct LegionDto {
    std::string name;
    std::uint32_t level = 0;
    std::uint64_t experience = 0;
    std::uint64_t experience_required = 0;
    std::uint64_t prestige = 0;
    std::uint64_t funds = 0;
    std::vector<LegionResourceDto> resources;
    std::uint32_t station_level = 0;
    std::vector<LegionBuildingDto> buildings;
    std::uint32_t maximum_guilds = 0;
    std::string bulletin;
    std::vector<LegionGuildDto> guilds;
    friend bool operator==(const LegionDto&, const LegionDto&) = default;
};

// The player's own guild and legion ("guildSnapshot").
struct GuildSnapshotEvent {
    // Guild and legion are independent optionals: either can be present without the other, and
    // both are empty in a default-built snapshot.
    std::optional<GuildDto> guild;
    std::optional<LegionDto> legion;
    friend bool operator==(const GuildSnapshotEvent&, const GuildSnapshotEvent&) = default;
};

enum class GuildMemberActionKind : std::uint8_t { PromoteDeputy, DismissDeputy, TransferLeadership, Kick };

// Requests: each is written after the message's "type" entry by
// write_request_members, which also closes the object.
struct CreateGuildRequest {
    std::string npc_placement_id;
    std::string name;
};
struct CreateLegionRequest {
    std::string npc_placement_id;
    std::string name;
};
struct GuildInviteRequest {
    std::string target_name;
};
struct GuildMemberActionRequest {
    std::string target_character_id;  // written as held, no UUID formatting
    // The default is a real action, not a neutral one, so a request whose action was never set
    // asks for a promotion.
    GuildMemberActionKind action = GuildMemberActionKind::PromoteDeputy;
};
struct GuildBulletinUpdateRequest {
    std::string text;
};
struct LegionResourceContributionRequest {
    std::string resource_key;
    std::uint64_t amount = 0;
};

// The message "type" each request travels under.
inline constexpr std::string_view CREATE_GUILD_TYPE = "createGuild";
// A constant and its request struct belong together by name alone. The compiler does not notice a
// mismatch, since write_request_members never sees the type.
inline constexpr std::string_view CREATE_LEGION_TYPE = "createLegion";
inline constexpr std::string_view GUILD_INVITE_TYPE = "guildInvite";
inline constexpr std::string_view GUILD_MEMBER_ACTION_TYPE = "guildMemberAction";
inline constexpr std::string_view GUILD_UPDATE_BULLETIN_TYPE = "guildUpdateBulletin";
inline constexpr std::string_view CONTRIBUTE_LEGION_RESOURCE_TYPE = "contributeLegionResource";

// Appends ",key:value…}" to an object whose "type" entry is already written.
template <class Request>
void write_request_members(std::string& out, const Request& request) {
    // With text "Hi", a buffer holding {"type":"guildUpdateBulletin" becomes
    // {"type":"guildUpdateBulletin","text":"Hi"}. A second call on the same object would write
    // after the closing brace. A new request type needs a json_record_desc overload for this to
    // work.
    engine::json::write_members(out, request);
}

// A field table is found by static type, and the argument may be null, so the definitions must not
// read through it.
const engine::json::RecordDesc& json_record_desc(const PlayerOrganizationDto*);
const engine::json::EnumDesc& json_enum_desc(const GuildMemberRoleDto*);
const engine::json::RecordDesc& json_record_desc(const GuildMemberDto*);
const engine::json::RecordDesc& json_record_desc(const GuildDto*);
const engine::json::RecordDesc& json_record_desc(const LegionGuildDto*);
const engine::json::RecordDesc& json_record_desc(const LegionBuildingDto*);
const engine::json::RecordDesc& json_record_desc(const LegionResourceDto*);
const engine::json::RecordDesc& json_record_desc(const LegionDto*);
const engine::json::RecordDesc& json_record_desc(const GuildSnapshotEvent*);
const engine::json::EnumDesc& json_enum_desc(const GuildMemberActionKind*);
const engine::json::RecordDesc& json_record_desc(const CreateGuildRequest*);
const engine::json::RecordDesc& json_record_desc(const CreateLegionRequest*);
const engine::json::RecordDesc& json_record_desc(const GuildInviteRequest*);
const engine::json::RecordDesc& json_record_desc(const GuildMemberActionRequest*);
const engine::json::RecordDesc& json_record_desc(const GuildBulletinUpdateRequest*);
const engine::json::RecordDesc& json_record_desc(const LegionResourceContributionRequest*);

}  // namespace yeln_protocol::guild
