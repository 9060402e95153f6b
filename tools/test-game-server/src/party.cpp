/*
 * Plays a companion who answers the player's party and trade requests. One dispatcher parses the
 * frame, checks it against the current party and the open offers, updates those, and returns the
 * reply frames in the order they are to be sent. Membership and leadership are two flags, and the
 * party snapshot is rebuilt from them on demand. An offer is remembered by its id until it is
 * answered or replaced, so a response counts only for the latest offer of its kind.
 */
#include "yeln_test_game/party.hpp"

#include <array>

#include "engine/json/document.hpp"
#include "engine/json/record.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/presence.hpp"
#include "yeln_protocol/social_state.hpp"
#include "yeln_test_game/server.hpp"

namespace yeln_test_game {

namespace {

namespace c2s = yeln_protocol::client_to_server;
namespace social = yeln_protocol::social_state;
namespace party = yeln_protocol::party;

// Has to agree with the branches in answer: a type listed here without a branch there would get an
// empty reply, so a new request needs both.
constexpr std::array<std::string_view, 7> REQUESTS{"partyInvite", "partyInviteResponse", "partyLeave", "partyPromote",
                                                   "partyKick",   "tradeInvite",         "tradeInviteResponse"};

// Compares ids without regard to case. The casts are needed because tolower is undefined for
// negative char values, which bytes above 127 can be.
bool same_id(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

template <class T>
std::optional<T> read(std::string_view frame) {
    auto parsed = engine::json::from_text<T>(frame);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

}  // namespace

LoopbackParty::LoopbackParty(yeln_protocol::world::WorldPlayerDto self) : self_(std::move(self)) {
    companion_.character = make_character(PARTY_COMPANION_ID, PARTY_COMPANION_NAME, 2);
    companion_.character.level = 12;
    companion_.character.stats.current_hp = 180;
    companion_.character.stats.max_hp = 240;
    // Read from self_ because the constructor's argument has already been moved from. The
    // companion stands 2 units along x from the player, in the same scene and with the same
    // facing.
    companion_.position = {self_.position.x + 2.0f, self_.position.y, self_.position.z};
    companion_.scene_id = self_.scene_id;
    companion_.scene_path = self_.scene_path;
    companion_.yaw_degrees = self_.yaw_degrees;
}

bool LoopbackParty::is_party_request(std::string_view type) {
    for (const auto r : REQUESTS)
        if (r == type) return true;
    return false;
}

std::string LoopbackParty::arrival_frame() const {
    return world_message("playerJoined", yeln_protocol::presence::PlayerJoinedEvent{companion_});
}

std::string LoopbackParty::party_frame() const {
    // Outside a party the event goes out with its party left at the default, which is how leaving
    // is reported. Inside one, companion_leads_ decides both the leader id and the members' flags,
    // so the two can't disagree.
    social::PartyUpdateEvent update;
    if (in_party_) {
        party::WorldPartySnapshotDto snapshot;
        snapshot.id = "loopback-party";
        snapshot.leader_character_id = companion_leads_ ? companion_.character.id : self_.character.id;
        snapshot.members.push_back({self_.character, !companion_leads_, true});
        snapshot.members.push_back({companion_.character, companion_leads_, true});
        update.party = std::move(snapshot);
    }
    return world_message("partyUpdate", update);
}

std::vector<std::string> LoopbackParty::answer(std::string_view type, std::string_view frame) {
    std::vector<std::string> out;
    // One counter numbers trade and party offers, so trade-1 would be followed by party-2.
    // Overwriting offered_trade_ makes an earlier unanswered trade offer stale.
    const auto trade_offer = [&] {
        social::TradeInviteEvent e;
        e.invite = {"2026-01-01T00:00:00Z", companion_.character.id, companion_.character.name,
                    "trade-" + std::to_string(++serial_), "trade"};
        offered_trade_ = e.invite.id;
        out.push_back(world_message("tradeInvite", e));
    };
    if (type == "partyInvite") {
        const auto request = read<c2s::PartyInvite>(frame);
        if (!request) return out;
        if (!same_id(request->target_character_id, companion_.character.id)) {
            out.push_back(world_message("partyInviteResult", social::PartyInviteResultEvent{"Nobody by that id is here."}));
            return out;
        }
        in_party_ = true;
        companion_leads_ = false;
        out.push_back(world_message("partyInviteResult",
                                    social::PartyInviteResultEvent{std::string(PARTY_COMPANION_NAME) + " joined your party."}));
        out.push_back(party_frame());
        trade_offer();
    } else if (type == "partyInviteResponse") {
        const auto response = read<c2s::PartyInviteResponse>(frame);
        // An empty offered_party_ equals no id, so a response without an open offer is ignored, as
        // is a second answer to the same one.
        if (!response || response->invite_id != offered_party_) return out;
        offered_party_.reset();
        if (!response->accepted) return out;
        in_party_ = true;
        companion_leads_ = true;
        out.push_back(party_frame());
    } else if (type == "partyLeave" || type == "partyKick") {
        if (!in_party_) return out;
        // Leaving and kicking end alike, since the party has just two members. The companion then
        // invites the player back, which opens the path where the companion leads.
        in_party_ = false;
        out.push_back(party_frame());
        social::PartyInviteEvent e;
        e.invite = {"2026-01-01T00:00:00Z", companion_.character.id, companion_.character.name,
                    "party-" + std::to_string(++serial_)};
        offered_party_ = e.invite.id;
        out.push_back(world_message("partyInvite", e));
    } else if (type == "partyPromote") {
        const auto request = read<c2s::PartyPromote>(frame);
        if (!request || !in_party_ || !same_id(request->target_character_id, companion_.character.id)) return out;
        companion_leads_ = true;
        out.push_back(party_frame());
    } else if (type == "tradeInvite") {
        // A trade the player asks for is accepted at once, needs no party and leaves any open
        // offer alone; the kind asked for is echoed back.
        const auto request = read<c2s::TradeInvite>(frame);
        if (!request || !same_id(request->target_character_id, companion_.character.id)) return out;
        out.push_back(world_message("tradeInviteResult",
                                    social::TradeInviteResultEvent{std::string(PARTY_COMPANION_NAME) + " accepts."}));
        out.push_back(world_message("tradeAccepted", social::TradeAcceptedEvent{companion_, request->kind}));
    } else if (type == "tradeInviteResponse") {
        const auto response = read<c2s::TradeInviteResponse>(frame);
        if (!response || response->invite_id != offered_trade_) return out;
        // Closed before the answer is looked at, so a refusal uses up the offer too.
        offered_trade_.reset();
        if (response->accepted)
            out.push_back(world_message("tradeAccepted", social::TradeAcceptedEvent{companion_, "trade"}));
    }
    return out;
}

}  // namespace yeln_test_game
