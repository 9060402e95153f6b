/*
 * Describes the JSON form of guilds and legions, from the organization names shown on a player to
 * full snapshots and the requests that change them. GuildSnapshotEvent has a row for a guild and
 * one for a legion, whose own tables list members, member guilds, buildings and resources. The
 * request tables cover founding, invitations, member actions, the bulletin and resource
 * contributions. Lookup is by pointer type, and the tables are constant data without shared
 * mutable state.
 */
#include "yeln_protocol/guild.hpp"

namespace yeln_protocol::guild {

using namespace engine::json;

const RecordDesc& json_record_desc(const PlayerOrganizationDto*) {
    using T = PlayerOrganizationDto;
    // The four names are independent optional_tail rows, so a player with a guild but no legion is
    // an ordinary case. Do not infer one name from another.
    static constexpr FieldDesc fields[] = {
        optional_tail<&T::title>("title"),
        optional_tail<&T::guild_name>("guildName"),
        optional_tail<&T::legion_name>("legionName"),
        optional_tail<&T::kingdom_name>("kingdomName"),
    };
    static constexpr RecordDesc desc = record("PlayerOrganizationDto", fields);
    return desc;
}

const EnumDesc& json_enum_desc(const GuildMemberRoleDto*) {
    // Position links word and enumerator: 0 is "leader", 1 "deputy", 2 "member". Moving a word
    // without the enumerator would hand members the wrong role on the wire.
    static constexpr std::string_view wire[] = {"leader", "deputy", "member"};
    static constexpr EnumDesc desc = enumeration("GuildMemberRoleDto", wire);
    return desc;
}

const RecordDesc& json_record_desc(const GuildMemberDto*) {
    using T = GuildMemberDto;
    static constexpr FieldDesc fields[] = {
        required<&T::character_id>("characterId"),
        required<&T::name>("name"),
        required<&T::class_id>("classId"),
        required<&T::level>("level"),
        required<&T::role>("role"),
        required<&T::contribution>("contribution"),
        required<&T::online>("online"),
    };
    static constexpr RecordDesc desc = record("GuildMemberDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const GuildDto*) {
    using T = GuildDto;
    // experience, experience_required and bulletin are marked defaulted here, while LegionDto
    // marks its members of the same names required. The two tables look alike but cannot be
    // swapped or merged without changing what a message must contain.
    static constexpr FieldDesc fields[] = {
        required<&T::name>("name"),
        required<&T::level>("level"),
        defaulted<&T::experience>("experience"),
        defaulted<&T::experience_required>("experienceRequired"),
        required<&T::prestige>("prestige"),
        required<&T::daily_quests>("dailyQuests"),
        required<&T::maximum_members>("maximumMembers"),
        defaulted<&T::bulletin>("bulletin"),
        required<&T::members>("members"),
    };
    static constexpr RecordDesc desc = record("GuildDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const LegionGuildDto*) {
    using T = LegionGuildDto;
    // Carries both member_count and a members list, and only the list is marked defaulted. Take
    // the count from member_count, as an empty list need not mean a guild without members.
    static constexpr FieldDesc fields[] = {
        required<&T::name>("name"),
        required<&T::level>("level"),
        required<&T::member_count>("memberCount"),
        required<&T::leader_name>("leaderName"),
        required<&T::commander_guild>("commanderGuild"),
        defaulted<&T::members>("members"),
    };
    static constexpr RecordDesc desc = record("LegionGuildDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const LegionBuildingDto*) {
    using T = LegionBuildingDto;
    // The turn is a count of quarter turns, not degrees: a value of 3 stands for 270 degrees.
    static constexpr FieldDesc fields[] = {
        required<&T::id>("id"),
        required<&T::item_template_id>("itemTemplateId"),
        required<&T::map_x>("mapX"),
        required<&T::map_y>("mapY"),
        required<&T::rotation_quarter_turns>("rotationQuarterTurns"),
    };
    static constexpr RecordDesc desc = record("LegionBuildingDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const LegionResourceDto*) {
    using T = LegionResourceDto;
    // quantity and maximum travel together, and the table itself does not keep quantity below
    // maximum.
    static constexpr FieldDesc fields[] = {
        required<&T::resource_key>("resourceKey"),
        required<&T::quantity>("quantity"),
        required<&T::maximum>("maximum"),
    };
    static constexpr RecordDesc desc = record("LegionResourceDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const LegionDto*) {
    using T = LegionDto;
    // resources, station_level and buildings are the rows marked defaulted; the remaining ones are
    // required.
    static constexpr FieldDesc fields[] = {
        required<&T::name>("name"),
        required<&T::level>("level"),
        required<&T::experience>("experience"),
        required<&T::experience_required>("experienceRequired"),
        required<&T::prestige>("prestige"),
        required<&T::funds>("funds"),
        defaulted<&T::resources>("resources"),
        defaulted<&T::station_level>("stationLevel"),
        defaulted<&T::buildings>("buildings"),
        required<&T::maximum_guilds>("maximumGuilds"),
        required<&T::bulletin>("bulletin"),
        required<&T::guilds>("guilds"),
    };
    static constexpr RecordDesc desc = record("LegionDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const GuildSnapshotEvent*) {
    using T = GuildSnapshotEvent;
    // Both rows use optional_tail, so a snapshot may hold a guild, a legion, both or neither. Code
    // that handles the event must cope with the last case as well.
    static constexpr FieldDesc fields[] = {
        optional_tail<&T::guild>("guild"),
        optional_tail<&T::legion>("legion"),
    };
    static constexpr RecordDesc desc = record("GuildSnapshotEvent", fields);
    return desc;
}

const EnumDesc& json_enum_desc(const GuildMemberActionKind*) {
    // Position decides the word, and a slip matters more here than in a display enum: if "kick"
    // and "dismissDeputy" changed places, a demotion would be sent as a removal.
    static constexpr std::string_view wire[] = {"promoteDeputy", "dismissDeputy", "transferLeadership", "kick"};
    static constexpr EnumDesc desc = enumeration("GuildMemberActionKind", wire);
    return desc;
}

const RecordDesc& json_record_desc(const CreateGuildRequest*) {
    using T = CreateGuildRequest;
    // The keys are the same two as in CreateLegionRequest, so the body alone does not tell which
    // of the two is being founded.
    static constexpr FieldDesc fields[] = {
        required<&T::npc_placement_id>("npcPlacementId"),
        required<&T::name>("name"),
    };
    static constexpr RecordDesc desc = record("CreateGuildRequest", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CreateLegionRequest*) {
    using T = CreateLegionRequest;
    static constexpr FieldDesc fields[] = {
        required<&T::npc_placement_id>("npcPlacementId"),
        required<&T::name>("name"),
    };
    static constexpr RecordDesc desc = record("CreateLegionRequest", fields);
    return desc;
}

const RecordDesc& json_record_desc(const GuildInviteRequest*) {
    using T = GuildInviteRequest;
    static constexpr FieldDesc fields[] = {required<&T::target_name>("targetName")};
    static constexpr RecordDesc desc = record("GuildInviteRequest", fields);
    return desc;
}

const RecordDesc& json_record_desc(const GuildMemberActionRequest*) {
    using T = GuildMemberActionRequest;
    // target_character_id names the member by id, whereas GuildInviteRequest names its target by
    // target_name. An id put into the invitation would still be well-formed JSON.
    static constexpr FieldDesc fields[] = {
        required<&T::target_character_id>("targetCharacterId"),
        required<&T::action>("action"),
    };
    static constexpr RecordDesc desc = record("GuildMemberActionRequest", fields);
    return desc;
}

const RecordDesc& json_record_desc(const GuildBulletinUpdateRequest*) {
    using T = GuildBulletinUpdateRequest;
    static constexpr FieldDesc fields[] = {required<&T::text>("text")};
    static constexpr RecordDesc desc = record("GuildBulletinUpdateRequest", fields);
    return desc;
}

const RecordDesc& json_record_desc(const LegionResourceContributionRequest*) {
    using T = LegionResourceContributionRequest;
    // resource_key has the same wire key as in LegionResourceDto, so a key received in a legion's
    // resource list can be sent back here as it stands.
    static constexpr FieldDesc fields[] = {
        required<&T::resource_key>("resourceKey"),
        required<&T::amount>("amount"),
    };
    static constexpr RecordDesc desc = record("LegionResourceContributionRequest", fields);
    return desc;
}

}  // namespace yeln_protocol::guild
