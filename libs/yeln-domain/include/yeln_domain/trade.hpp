#pragma once

#include <expected>
#include <string_view>

#include "yeln_domain/error.hpp"

namespace yeln_domain::trade {

// "cannot_trade_self", "target_is_offline" or "target_is_busy", first match wins.
std::expected<void, DomainError> validate_trade_invite(std::string_view inviter_id, std::string_view target_id,
                                                       bool target_online, bool target_busy);

}  // namespace yeln_domain::trade
