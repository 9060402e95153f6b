/*
 * Plain value records for a party with its members and for one invitation, each paired with a JSON
 * description; social_state.hpp wraps the snapshot and the invitation in events.
 */
#pragma once

// The player's party and party invitations.

#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/character.hpp"

namespace yeln_protocol::party {

struct WorldPartyMemberDto {
    character::CharacterDto character;
    bool leader = false;
    bool online = false;
    friend bool operator==(const WorldPartyMemberDto&, const WorldPartyMemberDto&) = default;
};

struct WorldPartySnapshotDto {
    std::string id;
    // The leader is named here and again by the flag on a member. Nothing in the struct ties the
    // two, so code that edits a snapshot has to keep both in step.
    std::string leader_character_id;
    std::vector<WorldPartyMemberDto> members;
    friend bool operator==(const WorldPartySnapshotDto&, const WorldPartySnapshotDto&) = default;
};

struct WorldPartyInviteDto {
    std::string created_at;  // as the server sends it
    std::string from_character_id;
    std::string from_name;
    std::string id;
    friend bool operator==(const WorldPartyInviteDto&, const WorldPartyInviteDto&) = default;
};

const engine::json::RecordDesc& json_record_desc(const WorldPartyMemberDto*);
const engine::json::RecordDesc& json_record_desc(const WorldPartySnapshotDto*);
const engine::json::RecordDesc& json_record_desc(const WorldPartyInviteDto*);

}  // namespace yeln_protocol::party
