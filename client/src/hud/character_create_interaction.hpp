#pragma once
// The select and create screens' preview models turn to face the login camera
// around the point the camera looks at.

#include <glm/vec3.hpp>

#include "characters/character_preview.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/transform/transform.hpp"
#include "core/pregame_screen_state.hpp"
#include "scene/scene_markers.hpp"
#include "core/client_state.hpp"

namespace yeln_client::character_create_interaction {

// The point the previews turn around: the camera path's focus, else the
// active create view's target, else 10 units ahead of the camera.
glm::vec3 preview_focus(const auth_scene::AuthCameraPlayback& playback, const auth_scene::AuthCreateViewState& view,
                        const engine::Transform& camera);

// Yaw about +Y (radians) that turns a model towards a camera at `eye` from
// `focus`, on the ground plane; the create view's extra yaw is added while
// that view is active.
float preview_facing_yaw(glm::vec3 eye, glm::vec3 focus, const auth_scene::AuthCreateViewState& view);

using PreviewCameras = engine::Query<const engine::Transform&, engine::With<MainCamera>,
                                     engine::Without<character_preview::CharacterPreview>>;
using PreviewModels = engine::Query<engine::Mut<engine::Transform>, engine::With<character_preview::CharacterPreview>,
                                    engine::Without<MainCamera>>;

void tick_character_preview_orientation(engine::ResOpt<engine::State<client_state::ClientState>> state,
                                        engine::Res<auth_scene::AuthCreateViewState> view,
                                        engine::Res<auth_scene::AuthCameraPlayback> playback, PreviewCameras cameras,
                                        PreviewModels previews);

}  // namespace yeln_client::character_create_interaction
