/*
 * Gives the JSON layer the key table for a trade invite, in which `kind` is the one entry declared
 * with a default, and provides a function that returns the kind string "trade".
 */
#include "yeln_protocol/trade.hpp"

namespace yeln_protocol::trade {

using namespace engine::json;

std::string default_trade_invite_kind() { return "trade"; }

const RecordDesc& json_record_desc(const WorldTradeInviteDto*) {
    using T = WorldTradeInviteDto;
    static constexpr FieldDesc fields[] = {
        required<&T::created_at>("createdAt"),
        required<&T::from_character_id>("fromCharacterId"),
        required<&T::from_name>("fromName"),
        required<&T::id>("id"),
        defaulted<&T::kind>("kind"),
    };
    static constexpr RecordDesc desc = record("WorldTradeInviteDto", fields);
    return desc;
}

}  // namespace yeln_protocol::trade
