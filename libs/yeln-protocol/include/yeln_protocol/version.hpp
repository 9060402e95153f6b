#pragma once

// Protocol version arithmetic and the feature gates.

#include <cstdint>
#include <optional>
#include <string_view>

namespace yeln_protocol::version {

inline constexpr std::string_view PROTOCOL_VERSION = "3.14.0";
inline constexpr std::string_view CLIENT_VERSION = "0.1.23";

struct ProtocolVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    friend auto operator<=>(const ProtocolVersion&, const ProtocolVersion&) = default;
};

// "3", "3.14" and "3.14.0" (missing parts are 0); each part an optional "+"
// and ASCII digits up to 4294967295. No trimming.
std::optional<ProtocolVersion> parse_protocol_version(std::string_view text);
// False when either text is not a version.
bool protocol_version_at_least(std::string_view version, std::string_view minimum);

bool protocol_supports_wallet_events(std::string_view version);
bool protocol_supports_rage_state(std::string_view version);
bool protocol_supports_quest_events(std::string_view version);
bool protocol_supports_compact_player_replication(std::string_view version);
bool protocol_supports_compact_mob_replication(std::string_view version);
bool protocol_supports_spatial_interest(std::string_view version);
bool protocol_supports_combat_recipient_policy(std::string_view version);
bool protocol_supports_crafting_events(std::string_view version);
bool protocol_supports_equipment_crafting(std::string_view version);
bool protocol_supports_equipment_forging(std::string_view version);
bool protocol_supports_guild_creation(std::string_view version);
bool protocol_supports_guild_management(std::string_view version);
bool protocol_supports_guild_roles(std::string_view version);
bool protocol_supports_legion_creation(std::string_view version);

}  // namespace yeln_protocol::version
