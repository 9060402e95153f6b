#pragma once

// Trade invitations.

#include <string>

#include "engine/json/record.hpp"

namespace yeln_protocol::trade {

// The kind a trade invitation has when the server leaves it out: "trade".
std::string default_trade_invite_kind();

struct WorldTradeInviteDto {
    std::string created_at;
    std::string from_character_id;
    std::string from_name;
    std::string id;
    std::string kind = default_trade_invite_kind();
    friend bool operator==(const WorldTradeInviteDto&, const WorldTradeInviteDto&) = default;
};

const engine::json::RecordDesc& json_record_desc(const WorldTradeInviteDto*);

}  // namespace yeln_protocol::trade
