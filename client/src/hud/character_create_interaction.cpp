/*
 * Gives all preview models one shared yaw per tick, worked out from the main camera's position and
 * a focus point, so models standing side by side turn in parallel rather than each towards the
 * camera.
 */
#include "hud/character_create_interaction.hpp"

#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

namespace yeln_client::character_create_interaction {

using client_state::ClientState;

glm::vec3 preview_focus(const auth_scene::AuthCameraPlayback& playback, const auth_scene::AuthCreateViewState& view,
                        const engine::Transform& camera) {
    if (playback.focus) return *playback.focus;
    if (view.active) return view.target;
    return camera.translation + 10.0f * camera.forward();
}

float preview_facing_yaw(glm::vec3 eye, glm::vec3 focus, const auth_scene::AuthCreateViewState& view) {
    // x goes before z because yaw is measured from +Z, and the added pi swings a model's -Z side
    // round to the eye: an eye 10 units along +X from the focus gives pi/2 + pi, which maps local
    // -Z onto +X.
    float yaw = std::atan2(eye.x - focus.x, eye.z - focus.z) + std::numbers::pi_v<float>;
    if (view.active) yaw += view.yaw_offset;
    return yaw;
}

void tick_character_preview_orientation(engine::ResOpt<engine::State<ClientState>> state,
                                        engine::Res<auth_scene::AuthCreateViewState> view,
                                        engine::Res<auth_scene::AuthCameraPlayback> playback, PreviewCameras cameras,
                                        PreviewModels previews) {
    if (!state || (state->get() != ClientState::CharacterSelect && state->get() != ClientState::CharacterCreate))
        return;
    const auto camera = cameras.single();
    if (!camera) return;
    const engine::Transform& eye = **camera;
    const float yaw = preview_facing_yaw(eye.translation, preview_focus(*playback, *view, eye), *view);
    // A NaN coordinate would otherwise spread into the rotation of each model, so the previous
    // facing is kept.
    if (!std::isfinite(yaw)) return;
    const glm::quat facing = glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    for (auto transform : previews) {
        engine::Transform next = *transform;
        next.rotation = facing;
        transform.set_if_neq(next);
    }
}

}  // namespace yeln_client::character_create_interaction
