/*
 * Derives a guild's member capacity from its level and its rank from its prestige.
 */
#include "yeln_domain/guild_progression.hpp"

#include <algorithm>

namespace yeln_domain::guild_progression {

std::uint32_t guild_member_capacity(std::uint32_t guild_level) {
    if (guild_level == 0) return 12;
    return 8 + 4 * std::min<std::uint32_t>(guild_level, 5);
}

std::uint32_t guild_rank_for_prestige(std::uint32_t current_rank, std::uint64_t prestige,
                                      std::span<const GuildRankRequirement> requirements) {
    std::uint32_t rank = std::clamp<std::uint32_t>(current_rank, 1, MAX_GUILD_RANK);
    while (rank < MAX_GUILD_RANK) {
        // Ranks are climbed one at a time, so a gap in the requirements ends the climb even if a
        // higher rank is affordable. Low prestige never takes a rank away.
        auto it = std::ranges::find(requirements, rank + 1, &GuildRankRequirement::rank);
        if (it == requirements.end() || prestige < it->required_prestige) break;
        ++rank;
    }
    return rank;
}

}  // namespace yeln_domain::guild_progression
