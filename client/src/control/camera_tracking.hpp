#pragma once
// The follow camera: in the world, the main camera orbits the local player
// (or, for a taxi passenger, the taxi's host); the right button drags turn
// and tilt it, the wheel zooms — unless the pointer is over the interface.
// A drag belongs to where its press fell: one that starts on a panel (the
// pet window's mount preview, a backpack slot) never turns the camera, even
// once it leaves the panel.

#include "control/third_person_camera.hpp"
#include "core/client_state.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "scene/scene_markers.hpp"
#include "core/remote_player.hpp"
#include "core/ui_press.hpp"
#include "world_events/taxi_passenger.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::player_movement {

using third_person_camera::ThirdPersonCameraState;

using TrackedPlayerQuery =
    engine::Query<const engine::Transform&, engine::Opt<const taxi::TaxiPassenger&>, engine::With<PlayerCharacter>>;
using TrackedRemoteQuery = engine::Query<const net::server_event_apply::RemotePlayer&, const engine::Transform&,
                                         engine::Without<PlayerCharacter>, engine::Without<MainCamera>>;
using TrackingCameraQuery =
    engine::Query<engine::Mut<engine::Transform>, engine::With<MainCamera>, engine::Without<PlayerCharacter>>;

// What the wheel may be over: a wheel over something the interface draws
// belongs to it (the chat scrolls with it), never to the camera; over the
// empty part of a form it zooms.
struct WheelTargets {
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows;
    engine::ResOpt<panel_covers::PanelCovers> covers;
    // A blocking node with something of it drawn under the pointer (the game-master editors).
    engine::ResOpt<engine::HoveredNode> hovered;
};
bool wheel_over_ui(const WheelTargets& targets);

// Whether the right button's hold is the world's: set at its press.
struct CameraDrag {
    bool world_press = false;
};

void camera_tracking_system(engine::MessageReader<engine::MouseMotion> motion,
                            engine::MessageReader<engine::MouseWheel> wheel,
                            engine::Res<engine::ButtonInput<engine::MouseButton>> buttons,
                            engine::Res<engine::State<client_state::ClientState>> state,
                            engine::ResMut<CameraMode> mode, engine::ResMut<ThirdPersonCameraState> camera_state,
                            TrackedPlayerQuery players, TrackedRemoteQuery remotes, TrackingCameraQuery cameras,
                            WheelTargets wheel_targets, ui_press::UiPressCover ui, engine::Local<CameraDrag> drag);

}  // namespace yeln_client::player_movement
