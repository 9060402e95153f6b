/*
 * Builds the world messages for the hero's death, resurrection and leaving. The functions hold no
 * state of their own: the hero comes in as a copy, so edits to it reach only the frame, while the
 * refusal count and the stored death belong to the caller.
 */
#include "hero_fate.hpp"

#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/combat.hpp"
#include "yeln_protocol/presence.hpp"
#include "yeln_protocol/session.hpp"
#include "yeln_protocol/social_state.hpp"

namespace yeln_test_game {

std::string struck_down_frame(yeln_protocol::world::WorldPlayerDto self) {
    self.character.stats.current_hp = 0;
    return world_message("characterUpdated", yeln_protocol::presence::CharacterUpdatedEvent{std::move(self)});
}

std::vector<std::string> answer_resurrect(std::string_view frame, yeln_protocol::world::WorldPlayerDto self) {
    const auto request = engine::json::from_text<yeln_protocol::client_to_server::Resurrect>(frame);
    if (!request) return {};
    auto& stats = self.character.stats;
    // A maximum of 0 or less still gives 1 hit point, so the hero never comes back dead.
    stats.current_hp = std::max(stats.max_hp, 1);
    stats.current_mp = stats.max_mp;
    // Copied before the hero is moved into the event below, since the weakness still needs the id.
    const std::string id = self.character.id;
    std::vector<std::string> frames{
        world_message("resurrected", yeln_protocol::social_state::ResurrectedEvent{request->mode, std::move(self)})};
    if (request->mode == "weak") {
        yeln_protocol::combat::BuffAppliedEvent weakness;
        weakness.caster_character_id = id;
        weakness.target_character_id = id;
        weakness.skill_id = WEAKNESS_SKILL;
        weakness.action_name = "Weakness";
        weakness.duration_seconds = WEAKNESS_SECONDS;
        weakness.kind = yeln_protocol::StatusKind::Debuff;
        frames.push_back(world_message("buffApplied", weakness));
    }
    return frames;
}

// Counts down in the caller's variable: starting from 2, two calls are refused and the third
// closes the world. At 0 it stays there, so it can't wrap.
std::string answer_leave_world(std::uint32_t& refusals_left) {
    if (refusals_left > 0) {
        --refusals_left;
        return world_message("leaveWorldRejected", yeln_protocol::session::LeaveWorldRejectedEvent{LEAVE_REFUSAL_SECONDS});
    }
    return world_message("worldClosed",
                         yeln_protocol::session::WorldClosedEvent{LEAVE_ACCEPTED_CODE, LEAVE_ACCEPTED_REASON});
}

// Both callbacks are taken by value, so the coroutine keeps them alive across the wait.
boost::asio::awaitable<void> strike_down_after(std::function<bool(std::string)> send,
                                               std::function<std::string()> strike, std::chrono::milliseconds delay) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, delay);
    // The error comes back as a value instead of an exception, so a cancelled timer ends this
    // quietly without a strike.
    auto [ec] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (!ec) send(strike());
}

}  // namespace yeln_test_game
