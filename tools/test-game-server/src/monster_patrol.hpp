#pragma once
// Monsters for the loopback server: a beast of the sample's monster stem that
// appears by the huts, walks a short loop, runs, dies and comes back after a
// while, and an ore vein beside it that is struck and breaks and grows back;
// and an ore vein on the sample's bridge that an unseen miner keeps striking.

#include <functional>
#include <string>
#include <vector>

#include <boost/asio.hpp>

#include "scripted_peer.hpp"
#include "yeln_protocol/mob.hpp"
#include "yeln_protocol/world.hpp"
#include "yeln_test_game/server.hpp"

namespace yeln_test_game {

// One round, in time order.
std::vector<PeerFrame> monster_patrol_round();

inline constexpr const char* UNKNOWN_MONSTER_ID = "mob-shapeless";
inline constexpr const char* UNKNOWN_MONSTER_NAME = "Shapeless Thing";
// A monster whose body stem no game directory has, standing a few steps
// before the player in the player's scene.
yeln_protocol::mob::WorldMobDto unknown_monster(const yeln_protocol::world::WorldPlayerDto& near);

// Plays the rounds through `send`, which answers false once the session has gone.
boost::asio::awaitable<void> play_monster_patrol(std::function<bool(std::string)> send);
// The bridge vein, then a strike, at the pace's interval through `send`; after
// the pace's last strike (none: never) the miner says BRIDGE_MINER_RESTS on the chat.
boost::asio::awaitable<void> play_bridge_miner(std::function<bool(std::string)> send, BridgeMinerPace pace);

}  // namespace yeln_test_game
