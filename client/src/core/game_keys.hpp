#pragma once
// Keys of the game data that several subsystems name: one spelling each.

#include <string_view>

namespace yeln_client::game_keys {

// The login scene, loaded behind every pre-game screen.
inline constexpr std::string_view LOGIN_SCENE_PATH = "MAP\\100.SCE";

}  // namespace yeln_client::game_keys
