/*
 * Wraps the chat, party and trade records in one event type per message kind, which ServerPayload
 * then tells apart by its index. Invitations arrive as records, while their results are bare text.
 * An accepted trade brings the peer's player record, and a resurrection brings the player's own.
 * Rage is sent as plain numbers with a flag.
 */
#pragma once

// Chat lines, party and trade invitations and their outcomes, the rage gauge
// and resurrection.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/json/record.hpp"
#include "yeln_protocol/chat.hpp"
#include "yeln_protocol/party.hpp"
#include "yeln_protocol/trade.hpp"
#include "yeln_protocol/world.hpp"

namespace yeln_protocol::social_state {

struct ChatEvent {
    chat::WorldChatMessageDto message;
    friend bool operator==(const ChatEvent&, const ChatEvent&) = default;
};

struct PartyInviteEvent {
    party::WorldPartyInviteDto invite;
    friend bool operator==(const PartyInviteEvent&, const PartyInviteEvent&) = default;
};

// Has the same single field as TradeInviteResultEvent but stays a separate type, so each kind
// keeps its own alternative in ServerPayload. There is no success flag, just the text.
struct PartyInviteResultEvent {
    std::string message;
    friend bool operator==(const PartyInviteResultEvent&, const PartyInviteResultEvent&) = default;
};

struct PartyUpdateEvent {
    // An update without a party is a real state and not a lack of news: a receiver that skipped it
    // would go on holding the old party.
    std::optional<party::WorldPartySnapshotDto> party;  // none: in no party
    friend bool operator==(const PartyUpdateEvent&, const PartyUpdateEvent&) = default;
};

struct TradeInviteEvent {
    trade::WorldTradeInviteDto invite;
    friend bool operator==(const TradeInviteEvent&, const TradeInviteEvent&) = default;
};

struct TradeInviteResultEvent {
    std::string message;
    friend bool operator==(const TradeInviteResultEvent&, const TradeInviteResultEvent&) = default;
};

struct TradeAcceptedEvent {
    world::WorldPlayerDto peer;
    // The initializer calls the function whenever an event is built without an explicit kind, so a
    // default-constructed event already has that kind and not simply an empty member.
    std::string kind = trade::default_trade_invite_kind();
    friend bool operator==(const TradeAcceptedEvent&, const TradeAcceptedEvent&) = default;
};

struct RageStateEvent {
    std::int32_t current = 0;
    // Starts at 0, so check it before dividing. Both values are integers: 30 of 120 gives 0 unless
    // one is converted first, which gives 0.25.
    std::int32_t maximum = 0;
    bool focus_active = false;
    friend bool operator==(const RageStateEvent&, const RageStateEvent&) = default;
};

struct ResurrectedEvent {
    std::string mode;  // "home", "weak", "healthy" or the server's own
    world::WorldPlayerDto self_player;  // key "self"
    friend bool operator==(const ResurrectedEvent&, const ResurrectedEvent&) = default;
};

const engine::json::RecordDesc& json_record_desc(const ChatEvent*);
const engine::json::RecordDesc& json_record_desc(const PartyInviteEvent*);
const engine::json::RecordDesc& json_record_desc(const PartyInviteResultEvent*);
const engine::json::RecordDesc& json_record_desc(const PartyUpdateEvent*);
const engine::json::RecordDesc& json_record_desc(const TradeInviteEvent*);
const engine::json::RecordDesc& json_record_desc(const TradeInviteResultEvent*);
const engine::json::RecordDesc& json_record_desc(const TradeAcceptedEvent*);
const engine::json::RecordDesc& json_record_desc(const RageStateEvent*);
const engine::json::RecordDesc& json_record_desc(const ResurrectedEvent*);

}  // namespace yeln_protocol::social_state
