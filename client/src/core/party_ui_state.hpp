#pragma once
// The party as the party screens know it: the server's snapshot, the
// invitations waiting for an answer, the trade peer, the watched player and
// the context menu asked for or open. The party screens write it; the
// portraits, the combat input and the skill cast read it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <yeln_protocol/party.hpp>
#include <yeln_protocol/trade.hpp>
#include <yeln_protocol/world.hpp>

#include "engine/ecs/entity.hpp"

namespace yeln_client::party_ui {

// A member's character id and the seven appearance choices of the character builder.
struct PartyMember {
    std::string character_id;
    std::int32_t class_index = 0;
    std::int32_t gender_index = 0;
    std::int32_t hair_index = 0;
    std::int32_t hair_color_index = 0;
    std::int32_t style_index = 0;
    std::int32_t style2_index = 0;
    std::int32_t region_index = 0;
    bool operator==(const PartyMember&) const = default;
};

// The snapshot's members as the portrait builder wants them, in snapshot order.
inline std::vector<PartyMember> portrait_members(const yeln_protocol::party::WorldPartySnapshotDto& party) {
    std::vector<PartyMember> out;
    out.reserve(party.members.size());
    for (const auto& m : party.members) {
        const auto& c = m.character;
        out.push_back({c.id, c.class_index, c.gender_index, c.hair_index, c.hair_color_index, c.style_index,
                       c.style2_index, c.region_index});
    }
    return out;
}

// A request to open a context menu at the pointer (logical pixels).
struct PartyContextRequest {
    std::string character_id;
    std::string name;
    float x = 0.0f, y = 0.0f;
    bool from_friend_list = false;
    bool operator==(const PartyContextRequest&) const = default;
};

struct PartyUiState {
    std::optional<yeln_protocol::party::WorldPartySnapshotDto> party;
    std::optional<yeln_protocol::party::WorldPartyInviteDto> pending_party_invite;
    std::optional<yeln_protocol::trade::WorldTradeInviteDto> pending_trade_invite;
    std::optional<yeln_protocol::world::WorldPlayerDto> trade_peer;
    bool trade_window_requested = false;
    // (character id, name) of the player the watch-player window shows.
    std::optional<std::pair<std::string, std::string>> observe_target;
    std::optional<PartyContextRequest> context_request;
    std::optional<engine::Entity> context_menu_root;
    bool invite_dialog_open = false;

    void open_player_context_menu(std::string character_id, std::string name, float x, float y) {
        context_request = PartyContextRequest{std::move(character_id), std::move(name), x, y, false};
    }
    void open_friend_context_menu(std::string character_id, std::string name, float x, float y) {
        context_request = PartyContextRequest{std::move(character_id), std::move(name), x, y, true};
    }
    bool operator==(const PartyUiState&) const = default;
};

// On a party-frame portrait control whose slot holds a member.
struct PartyMemberPortraitSlot {
    std::string character_id;
    std::uint32_t slot = 0;
    bool operator==(const PartyMemberPortraitSlot&) const = default;
};

}  // namespace yeln_client::party_ui
