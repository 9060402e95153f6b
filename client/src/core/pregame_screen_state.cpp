/*
 * Accepts the loaded camera path for one screen only when every condition holds; an unset screen
 * or scene path compares unequal and fails.
 */
#include "core/pregame_screen_state.hpp"

#include "core/game_keys.hpp"

namespace yeln_client::auth_scene {

bool AuthCameraPlayback::is_ready_for(DfmScreenState wanted) const {
    return screen == wanted && scene_path == game_keys::LOGIN_SCENE_PATH && !frames.empty() && focus.has_value();
}

}  // namespace yeln_client::auth_scene
