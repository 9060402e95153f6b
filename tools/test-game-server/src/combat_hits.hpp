#pragma once
// The loopback server's side of a fight: a basic attack or a skill aimed at
// the patrol beast lands as a hit that takes part of its health (a skill's
// also as a skill hit from the player), and the hit that empties it kills
// the beast, which is then taken away, and raises the player a level.
// The beast's health is kept per world session; a beast that died comes back
// whole with its next round. The level is the server's to store.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio.hpp>

#include "scripted_peer.hpp"
#include "yeln_protocol/world.hpp"

namespace yeln_test_game {

inline constexpr std::int32_t BASIC_ATTACK_DAMAGE = 25;
inline constexpr std::int32_t SKILL_DAMAGE = 40;
inline constexpr std::int32_t PATROL_MONSTER_HP = 60;
inline constexpr std::uint64_t KILL_EXPERIENCE = 120;
inline constexpr std::int32_t LEVEL_HP_GROWTH = 12;

struct CombatAnswer {
    std::vector<PeerFrame> frames;  // each with its delay after the request
    // The player's record after a kill, one level up: what the answer told the
    // client, so the server stores it.
    std::optional<yeln_protocol::character::CharacterDto> raised;
};

class LoopbackCombat {
  public:
    static bool is_combat_request(std::string_view type);
    // The answer to one "basicAttack" or "useSkill"; no frames for other
    // targets or unreadable frames. `self` is the player as the server keeps it.
    CombatAnswer answer(std::string_view type, std::string_view frame, const yeln_protocol::world::WorldPlayerDto& self);
    // The beast's health as this session has left it.
    std::int32_t health_of(const std::string& mob_id) const;

  private:
    CombatAnswer hit(const std::string& mob_id, std::int32_t damage, const yeln_protocol::world::WorldPlayerDto& self,
                     std::optional<std::uint32_t> skill);
    std::map<std::string, std::int32_t> health_;
};

// Sends each frame at its delay through `send`, which answers false once the
// session has gone.
boost::asio::awaitable<void> play_combat_answer(std::vector<PeerFrame> frames, std::function<bool(std::string)> send);

}  // namespace yeln_test_game
