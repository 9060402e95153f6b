#pragma once
// The login camera path: each pre-game screen flies the main camera along
// the "camera" section of its settings file, then rests on the last key; the
// look target is kept as the focus the previews face and the splash waits on.
// On the create screen an active create view takes the camera instead.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "core/camera.hpp"
#include "core/client_state.hpp"
#include "core/pregame_screen_state.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "hud/auth_scene/pre_game.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"

namespace yeln_client::auth_scene {

// Settings-file coordinates to world space: scaled down, x mirrored.
struct LegacyToWorld {
    float scale = 1.0f;     // legacy units per world unit
    float mirror_x = 0.0f;  // world min x + world max x
    glm::vec3 operator()(glm::vec3 legacy) const;
};
LegacyToWorld legacy_to_world(const scene_loader::TerrainExtent& extent);

// The "camera" section's keys, up to the first line with fewer than eight
// numbers; the login screen aims one legacy unit lower than written.
std::vector<AuthCameraFrame> parse_auth_camera_frames(std::string_view text, DfmScreenState screen,
                                                      const LegacyToWorld& to_world);
// The path at `elapsed` seconds; none without keys.
std::optional<AuthCameraFrame> sample_auth_camera_path(std::span<const AuthCameraFrame> frames, float elapsed);

// Loads the screen's camera path once per screen over the login scene.
void load_auth_camera_frames(engine::ResOpt<engine::State<client_state::ClientState>> state,
                             engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
                             engine::ResOpt<scene_loader::SceneTerrain> terrain,
                             engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                             engine::ResMut<AuthCameraPlayback> playback);

using AuthCameras = engine::Query<engine::Mut<engine::Transform>, engine::Opt<engine::Mut<engine::Projection>>,
                                  engine::Opt<engine::Mut<fly_camera::FlyCamera>>, engine::With<MainCamera>>;

// Flies the camera along the path (or holds the create view) and keeps the focus.
void tick_auth_camera_playback(engine::Res<engine::Time<>> time,
                               engine::ResOpt<engine::State<client_state::ClientState>> state,
                               engine::Res<AuthCreateViewState> view, engine::ResMut<AuthCameraPlayback> playback,
                               AuthCameras cameras);

}  // namespace yeln_client::auth_scene
