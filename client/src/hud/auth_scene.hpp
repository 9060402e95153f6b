#pragma once
// The login scene's camera path and the create screen's view. Plain data:
// the login-scene camera systems fill the path, the create screen turns and
// zooms the view, and the character previews stand where the path says.

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <yeln_dfm_client/controller/screen_state.hpp>

namespace yeln_client::auth_scene {

struct AuthCameraFrame {
    float time = 0.0f;         // seconds
    float fov_degrees = 0.0f;  // vertical
    glm::vec3 position{0.0f};
    glm::vec3 target{0.0f};
    bool operator==(const AuthCameraFrame&) const = default;
};

struct AuthCameraPlayback {
    std::vector<AuthCameraFrame> frames;
    std::optional<std::string> scene_path;
    std::optional<glm::vec3> focus;
    float elapsed = 0.0f;
    bool finished = false;
    std::optional<yeln_dfm_client::controller::screen_state::DfmScreenState> screen;
    // Where the select and create previews stand; ahead of the camera when absent.
    std::optional<glm::vec3> preview_anchor;
    bool operator==(const AuthCameraPlayback&) const = default;
};

struct AuthCreateViewState {
    glm::vec3 position{0.0f};
    glm::vec3 target{0.0f};
    float fov_degrees = 0.0f;
    float distance_factor = 1.0f;
    float yaw_offset = 0.0f;  // radians
    bool active = false;
    bool operator==(const AuthCreateViewState&) const = default;
};

}  // namespace yeln_client::auth_scene
