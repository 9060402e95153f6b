#pragma once
// What the login scene's screen flow, its settings and its camera path share:
// the log target, the login scene's key, the catalog they read and the
// client states in which the pre-game screens are up.

#include <string_view>

#include <yeln_archive/catalog.hpp>

#include "core/client_state.hpp"
#include "core/game_keys.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"

namespace yeln_client::auth_scene {

using yeln_dfm_client::controller::screen_state::DfmScreenState;

inline constexpr std::string_view LOG_TARGET = "yeln_client::auth_scene";
inline constexpr std::string_view LOGIN_SCENE = game_keys::LOGIN_SCENE_PATH;

using Catalog = yeln_archive::catalog::LpqCatalog;

// Login, character select and character create.
inline bool is_pre_game(client_state::ClientState state) {
    using client_state::ClientState;
    return state == ClientState::LoginScreen || state == ClientState::CharacterSelect ||
           state == ClientState::CharacterCreate;
}

}  // namespace yeln_client::auth_scene
