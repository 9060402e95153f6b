#pragma once
// The loopback world's guild and legion: each character leads a guild of
// three in a legion whose station has two buildings. The leader's member
// actions, guild message, leaving and dismissing change the guild, and each
// change is answered with a new guild snapshot; a player in the world whom
// the leader or a deputy invites joins at once, and an invitation of anyone
// else is answered with a notice. Without a guild, the
// character may found one at the guild registrar; with one, the registrar
// says no.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/guild.hpp"
#include "yeln_protocol/world.hpp"

namespace yeln_test_game {

inline constexpr const char* SAMPLE_LEGION = "Emberfold";
// Blueprint template ids of the station's buildings (blueprint indices 15 and 1).
inline constexpr const char* SAMPLE_BUILDING_TEMPLATES[] = {"Fn015409", "Fn001409"};

class LoopbackGuild {
  public:
    LoopbackGuild(std::string_view character_id, std::string_view name);
    std::string snapshot_frame() const;
    // The frames that answer one client frame; none for other kinds or a
    // request the guild refuses. `present` are the other players in the
    // session's world, whom an invitation can reach.
    std::vector<std::string> answer(std::string_view type, std::string_view frame,
                                    std::span<const yeln_protocol::world::WorldPlayerDto> present = {});
    static bool is_guild_request(std::string_view type);
    const std::vector<yeln_protocol::guild::GuildMemberDto>& members() const;

  private:
    std::vector<std::string> found(std::string_view frame);
    std::vector<std::string> invite(std::string_view frame, std::span<const yeln_protocol::world::WorldPlayerDto> present);
    std::string leader_id_;
    std::string leader_name_;
    bool in_legion_ = true;  // a guild founded later belongs to no legion
    std::optional<yeln_protocol::guild::GuildDto> guild_;
    yeln_protocol::guild::LegionDto legion_;
};

}  // namespace yeln_test_game
