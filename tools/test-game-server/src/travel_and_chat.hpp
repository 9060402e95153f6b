#pragma once
// Travel and talk on the loopback server: the answer to a portal's
// "sceneTransition" request, and the chat lines a session hears.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio.hpp>

#include "yeln_protocol/character.hpp"
#include "yeln_test_game/server.hpp"

namespace yeln_test_game {

inline constexpr const char* TRANSITION_REFUSAL = "The gate is closed for now.";

// The answer to one "sceneTransition" frame: "sceneTransitionAccepted" for
// the asked destination, after which `character` is stored there (so the
// next snapshot places it at the arrival); or "sceneTransitionRejected" when
// `refuse` is set. None when the frame is not such a request.
std::optional<std::string> answer_scene_transition(std::string_view frame, bool refuse,
                                                   yeln_protocol::character::CharacterDto* character);

// One "chat" world message on the "say" channel (or the one given).
std::string chat_frame(std::string_view from, std::string_view text, std::string_view channel = "say");

// The answer to a player's "chat" frame: the line back on its channel from
// `speaker`, as the server passes it on, then CHAT_REPLY from CHAT_SPEAKER.
// Nothing for a frame that is not such a message.
std::vector<std::string> answer_chat(std::string_view frame, std::string_view speaker);

// The greeting at once (and after it a line `oversized_bytes` long, when not
// zero), then a line every `every` (zero: none), through `send`, which
// answers false once the session has gone.
boost::asio::awaitable<void> play_chat_lines(std::function<bool(std::string)> send, std::chrono::milliseconds every,
                                             std::size_t oversized_bytes = 0);

}  // namespace yeln_test_game
