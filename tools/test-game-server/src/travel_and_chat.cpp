/*
 * Turns client frames into world messages ready to send. The answering functions parse a frame
 * into its typed request, fill an event record and return it wrapped by world_message, leaving the
 * sending to the caller. Only play_chat_lines sends by itself, through the callback it is given.
 * Nothing is kept here between calls; the one lasting change is to the caller's character.
 */
#include "travel_and_chat.hpp"

#include <array>

#include "engine/json/record.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/session.hpp"
#include "yeln_protocol/social_state.hpp"

namespace yeln_test_game {

std::optional<std::string> answer_scene_transition(std::string_view frame, bool refuse,
                                                   yeln_protocol::character::CharacterDto* character) {
    const auto request = engine::json::from_text<yeln_protocol::client_to_server::SceneTransition>(frame);
    if (!request) return std::nullopt;
    // Refusal returns before the character is touched, so it stays stored where it was.
    if (refuse) {
        yeln_protocol::session::SceneTransitionRejectedEvent rejected;
        rejected.transition_id = request->transition_id;
        rejected.reason = TRANSITION_REFUSAL;
        return world_message("sceneTransitionRejected", rejected);
    }
    yeln_protocol::session::SceneTransitionAcceptedEvent accepted;
    accepted.transition_id = request->transition_id;
    accepted.position = request->position;
    accepted.scene_id = request->scene_id;
    accepted.scene_path = request->scene_path;
    accepted.yaw_degrees = request->yaw_degrees;
    // With a null character the transition is still accepted, but no arrival is stored.
    if (character) {
        character->scene_id = request->scene_id;
        character->scene_path = request->scene_path;
        character->spawn.x = request->position.x;
        character->spawn.y = request->position.y;
        character->spawn.z = request->position.z;
        character->spawn.yaw_degrees = request->yaw_degrees;
    }
    return world_message("sceneTransitionAccepted", accepted);
}

std::string chat_frame(std::string_view from, std::string_view text, std::string_view channel) {
    yeln_protocol::social_state::ChatEvent chat;
    chat.message.channel_key = std::string(channel);
    chat.message.from = std::string(from);
    chat.message.text = std::string(text);
    return world_message("chat", chat);
}

std::vector<std::string> answer_chat(std::string_view frame, std::string_view speaker) {
    const auto request = engine::json::from_text<yeln_protocol::client_to_server::Chat>(frame);
    if (!request || request->text.empty()) return {};
    // The echo keeps the player's channel, while the reply falls back to "say" whatever channel
    // was used.
    return {chat_frame(speaker, request->text, request->channel_key), chat_frame(CHAT_SPEAKER, CHAT_REPLY)};
}

// `send` is taken by value so the coroutine owns it across its waits.
boost::asio::awaitable<void> play_chat_lines(std::function<bool(std::string)> send, std::chrono::milliseconds every,
                                             std::size_t oversized_bytes) {
    if (!send(chat_frame(CHAT_SPEAKER, CHAT_GREETING))) co_return;
    if (oversized_bytes > 0 && !send(chat_frame(CHAT_SPEAKER, std::string(oversized_bytes, 'a')))) co_return;
    // Without this, a zero interval would make the loop below send without pause.
    if (every.count() <= 0) co_return;
    static constexpr std::array<const char*, 3> LINES{"Mind the stones on the road.", "The gate hums at dusk.",
                                                      "Safe travels."};
    auto executor = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer timer(executor);
    // No end condition: a failed wait or send ends it. The lines repeat in order, so i = 3 gives 3
    // % 3 = 0, the first again.
    for (std::size_t i = 0;; ++i) {
        timer.expires_after(every);
        // as_tuple returns a cancelled wait as `ec` instead of throwing, and `ec` is tested before
        // anything is sent.
        auto [ec] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        if (ec || !send(chat_frame(CHAT_SPEAKER, LINES[i % LINES.size()]))) co_return;
    }
}

}  // namespace yeln_test_game
