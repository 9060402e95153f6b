/*
 * Ties three party structs to their JSON form through constant tables that pair a member pointer
 * with a wire key. A caller gets a table by passing a pointer of the struct's type; the overloads
 * differ only in that type and never read the pointer. The tables are static, so a returned
 * reference stays valid after the call.
 */
#include "yeln_protocol/party.hpp"

namespace yeln_protocol::party {

using namespace engine::json;

const RecordDesc& json_record_desc(const WorldPartyMemberDto*) {
    using T = WorldPartyMemberDto;
    // The compiler checks the member pointer but not the string, so renaming a member leaves the
    // JSON format alone, while editing a string changes it.
    static constexpr FieldDesc fields[] = {
        required<&T::character>("character"),
        required<&T::leader>("leader"),
        required<&T::online>("online"),
    };
    static constexpr RecordDesc desc = record("WorldPartyMemberDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const WorldPartySnapshotDto*) {
    using T = WorldPartySnapshotDto;
    static constexpr FieldDesc fields[] = {
        required<&T::id>("id"),
        required<&T::leader_character_id>("leaderCharacterId"),
        required<&T::members>("members"),
    };
    static constexpr RecordDesc desc = record("WorldPartySnapshotDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const WorldPartyInviteDto*) {
    using T = WorldPartyInviteDto;
    static constexpr FieldDesc fields[] = {
        required<&T::created_at>("createdAt"),
        required<&T::from_character_id>("fromCharacterId"),
        required<&T::from_name>("fromName"),
        required<&T::id>("id"),
    };
    static constexpr RecordDesc desc = record("WorldPartyInviteDto", fields);
    return desc;
}

}  // namespace yeln_protocol::party
