#pragma once
// A scripted second player for the loopback server: it appears in front of
// the local player, walks around the nearest hut, mounts, rides on, gets off,
// sits down and leaves. Each world session that shows its scene gets the
// visit as timed world messages, again and again while it lasts.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <boost/asio.hpp>

#include "yeln_test_game/server.hpp"

namespace yeln_test_game {

struct PeerFrame {
    std::chrono::milliseconds at;  // after the scene was shown
    std::string frame;             // one world message
};

// The visit, in time order.
std::vector<PeerFrame> scripted_peer_visit();

// Sends the frames at their times, then after `pause` again, through `send`,
// which answers false once the session has gone.
boost::asio::awaitable<void> play_repeating(std::vector<PeerFrame> frames, std::chrono::milliseconds pause,
                                            std::function<bool(std::string)> send);

// The visit, repeated.
boost::asio::awaitable<void> play_scripted_peer(std::function<bool(std::string)> send);

}  // namespace yeln_test_game
