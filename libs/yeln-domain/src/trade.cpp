/*
 * Checks an invite in a fixed order, self, then offline, then busy, so a caller learns just the
 * first reason that applies; an empty expected means the invite may go ahead.
 */
#include "yeln_domain/trade.hpp"

namespace yeln_domain::trade {

std::expected<void, DomainError> validate_trade_invite(std::string_view inviter_id, std::string_view target_id,
                                                       bool target_online, bool target_busy) {
    if (inviter_id == target_id) return std::unexpected(DomainError::invalid_trade_operation("cannot_trade_self"));
    if (!target_online) return std::unexpected(DomainError::invalid_trade_operation("target_is_offline"));
    if (target_busy) return std::unexpected(DomainError::invalid_trade_operation("target_is_busy"));
    return {};
}

}  // namespace yeln_domain::trade
