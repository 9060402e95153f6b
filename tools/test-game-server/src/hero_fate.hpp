#pragma once
// Death, resurrection and leaving on the loopback server: the hero can be
// struck down a while after its scene shows, a "resurrect" request brings it
// back at full health, and "leaveWorld" is refused as if in combat the first
// few times before it is accepted.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio.hpp>

#include "yeln_protocol/world.hpp"

namespace yeln_test_game {

// What a refused leave tells the player to wait.
inline constexpr std::uint32_t LEAVE_REFUSAL_SECONDS = 7;
inline constexpr const char* LEAVE_ACCEPTED_REASON = "intentional_leave_accepted";
inline constexpr std::uint16_t LEAVE_ACCEPTED_CODE = 1000;

// A "characterUpdated" message with the hero at no hit points.
std::string struck_down_frame(yeln_protocol::world::WorldPlayerDto self);

// The debuff a weak resurrection leaves: this skill, for this long.
inline constexpr std::uint32_t WEAKNESS_SKILL = 9001;
inline constexpr float WEAKNESS_SECONDS = 12.0f;

// The answer to a "resurrect" frame: "resurrected" with the asked mode and
// the hero at full hit points and mana, and after a weak one the weakness
// ("buffApplied"). Nothing when the frame is not one.
std::vector<std::string> answer_resurrect(std::string_view frame, yeln_protocol::world::WorldPlayerDto self);

// The answer to "leaveWorld": "leaveWorldRejected" while refusals are left
// (one is used), else "worldClosed" with the accepted-leave reason.
std::string answer_leave_world(std::uint32_t& refusals_left);

// After `delay`, strikes (which stores the death and gives the frame) and
// sends, unless the session has gone by then.
boost::asio::awaitable<void> strike_down_after(std::function<bool(std::string)> send,
                                               std::function<std::string()> strike, std::chrono::milliseconds delay);

}  // namespace yeln_test_game
