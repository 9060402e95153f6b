#pragma once
// The loopback server's side of a fight: a basic attack or a skill aimed at
// the patrol beast lands as a hit that takes part of its health (a skill's
// also as a skill hit from the player), and the hit that empties it kills
// the beast, which is then taken away, and raises the player a level.
// Health and levels gained are kept per world session; a beast that died
// comes back whole with its next round.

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

class LoopbackCombat {
  public:
    static bool is_combat_request(std::string_view type);
    // The frames that answer one "basicAttack" or "useSkill", each with its
    // delay after the request; none for other targets or unreadable frames.
    // `self` is the player as the server keeps it.
    std::vector<PeerFrame> answer(std::string_view type, std::string_view frame,
                                  const yeln_protocol::world::WorldPlayerDto& self);
    // The beast's health as this session has left it.
    std::int32_t health_of(const std::string& mob_id) const;

  private:
    std::vector<PeerFrame> hit(const std::string& mob_id, std::int32_t damage,
                               const yeln_protocol::world::WorldPlayerDto& self, std::optional<std::uint32_t> skill);
    std::map<std::string, std::int32_t> health_;
    std::uint32_t levels_gained_ = 0;
};

// Sends each frame at its delay through `send`, which answers false once the
// session has gone.
boost::asio::awaitable<void> play_combat_answer(std::vector<PeerFrame> frames, std::function<bool(std::string)> send);

}  // namespace yeln_test_game
