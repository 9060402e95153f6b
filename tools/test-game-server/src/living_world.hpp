#pragma once
// The living world's timed part: a steady flood of monsters, each with an id
// of its own, as a hostile server keeps sending them.

#include <cstdint>
#include <functional>
#include <string>

#include <boost/asio.hpp>

#include "yeln_test_game/server.hpp"

namespace yeln_test_game {

// The id of the steady flood's monster number `n`.
std::string steady_flood_mob_id(std::uint64_t n);

// Spawns the world's `steady_flood_per_second` a second, in tenths of a
// second, for its `steady_flood_seconds`, through `send`, which answers false
// once the session has gone.
boost::asio::awaitable<void> play_steady_flood(LivingWorld world, std::string scene_path, std::uint32_t scene_id,
                                               std::function<bool(std::string)> send);

}  // namespace yeln_test_game
