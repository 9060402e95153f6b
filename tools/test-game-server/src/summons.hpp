#pragma once
// The summoned wolf on the loopback server: casting the sample's Call Wolf
// (skill 105) brings a wolf that the caster owns beside the caster, so the
// client's summon panel has a summon to command. "summonCommand" for that
// wolf sets its mode (sent again as its record, which the client updates in
// place) and "dismiss" sends it away; a command for any other summon, or
// with no wolf, changes nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/mob.hpp"
#include "yeln_protocol/world.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_test_game {

inline constexpr std::uint32_t CALL_WOLF_SKILL = 105;
inline constexpr const char* SUMMONED_WOLF_ID = "summon-wolf";

class LoopbackSummons {
  public:
    // The frame types answered here ("useSkill" only for Call Wolf, which `answer` tells apart).
    static bool is_summon_request(std::string_view type) { return type == "useSkill" || type == "summonCommand"; }
    // The frames to send back; `at` is where the caster last said it stood
    // (its stored spawn when it has said nothing yet).
    std::vector<std::string> answer(std::string_view type, std::string_view frame,
                                    const yeln_protocol::world::WorldPlayerDto& self,
                                    std::optional<yeln_types::WorldPosition> at);
    const std::optional<yeln_protocol::mob::WorldMobDto>& wolf() const { return wolf_; }

  private:
    std::optional<yeln_protocol::mob::WorldMobDto> wolf_;
};

}  // namespace yeln_test_game
