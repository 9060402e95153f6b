#pragma once

#include <cstdint>

#include "engine/json/record.hpp"

namespace yeln_protocol {

// Buff or debuff, as the server messages carry it.
enum class StatusKind : std::uint8_t { Buff, Debuff };

const engine::json::EnumDesc& json_enum_desc(const StatusKind*);

}  // namespace yeln_protocol
