#pragma once
// The client module's start-up systems: the stage set before the first frame
// (lights, cameras, portrait targets, the first screen and scene). Its
// per-frame followers and diagnostic lines live with the subsystems they
// serve, under the same names.

#include <array>
#include <cstdint>
#include <string_view>

#include "characters/portrait_capture.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "forms/dfm_loader.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"

namespace yeln_client {


// One portrait render target and the camera that draws into it.
struct PortraitView {
    std::uint32_t width = 128;
    std::uint32_t height = 128;
    std::uint32_t layer = 0;
    int order = 0;
    float fov = 0.0f;
    float near = 0.01f;
    float far = 100.0f;
    // Each view clears to black: opaque for the faceplates' portraits, see-through (0)
    // for the previews a window shows over its own background.
    float clear_alpha = 1.0f;
};

// Hero, target, equipment preview, second preview, selection preview.
const std::array<PortraitView, 5>& single_portrait_views();
PortraitView party_portrait_view(std::uint32_t slot);

// Default lights, the main camera with its fly controller, the environment
// and interface cameras, and every portrait image with its camera and lights.
void setup_scene_cameras(engine::Commands commands, engine::ResMut<engine::Assets<engine::Image>> images);

// The login screen and the login scene come first, whatever the initial scene.
void queue_login_screen_on_startup(
    engine::ResMut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
    engine::ResMut<scene_state::PendingSceneLoad> pending,
    engine::MessageWriter<dfm_loader::DfmFormToggled> toggles);

}  // namespace yeln_client
