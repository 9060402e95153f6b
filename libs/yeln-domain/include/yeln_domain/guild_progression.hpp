#pragma once
// Guild size by level and guild rank by prestige.

#include <cstdint>
#include <span>

namespace yeln_domain::guild_progression {

inline constexpr std::uint32_t MAX_GUILD_RANK = 5;

struct GuildRankRequirement {
    std::uint32_t rank = 0;
    std::uint64_t required_prestige = 0;
};

std::uint32_t guild_member_capacity(std::uint32_t guild_level);

// Climbs from the current rank (limited to 1..5) while the next rank's
// requirement exists and is met; never falls below the current rank.
std::uint32_t guild_rank_for_prestige(std::uint32_t current_rank, std::uint64_t prestige,
                                      std::span<const GuildRankRequirement> requirements);

}  // namespace yeln_domain::guild_progression
