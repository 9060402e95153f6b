#pragma once
// The client module's own systems: the stage set before the first frame
// (lights, cameras, portrait targets, the first screen and scene), three
// small followers run every frame, and diagnostic log lines.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "characters/portrait_capture.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render.hpp"
#include "forms/dfm_loader.hpp"
#include "scene/scene_audio.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client {

inline constexpr std::string_view LOG_TARGET = "yeln_client";

// One portrait render target and the camera that draws into it.
struct PortraitView {
    std::uint32_t width = 128;
    std::uint32_t height = 128;
    std::uint32_t layer = 0;
    int order = 0;
    float fov = 0.0f;
    float near = 0.01f;
    float far = 100.0f;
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

// The volumes the options ask for (`muted` stays at its default).
scene_audio::AudioSettings audio_settings_for(const yeln_dfm_client::controller::option_plus::DfmOptionPlusSettings& s);

// Applies the options' volumes whenever their change counter moves.
void sync_audio_settings_from_options(
    engine::Res<yeln_dfm_client::controller::option_plus::DfmOptionPlusState> options,
    engine::ResMut<scene_audio::AudioSettings> audio, engine::Local<std::optional<std::uint64_t>> applied);

// Gives the hero faceplate the hero portrait once the portraits exist.
void assign_hero_portrait_image(engine::ResOpt<portrait_capture::PortraitRenderTarget> portraits,
                                engine::ResMut<yeln_dfm_client::controller::hud::DfmHeroHudState> hero);

// "Renderer adapter: …" and "Renderer limits: …". The GL back end reports
// no numeric vendor or device id, so those print as 0x0.
std::array<std::string, 2> renderer_info_lines(const engine::RenderAdapter& adapter);

// Logs the renderer's facts once, in the first frame that has a device.
void log_renderer_info(engine::ResOpt<engine::RenderAdapter> adapter, engine::Local<bool> logged);

// The level a received server message is logged at; none for the frequent
// transform and vitals updates.
std::optional<engine::log::Level> server_event_log_level(yeln_protocol::server_to_client::ServerKind kind);
std::string server_event_log_text(const yeln_protocol::server_to_client::ServerToClient& message);
std::string network_error_log_line(std::string_view error);

void handle_net_events_system(engine::MessageReader<yeln_net_client::ServerWorldEvent> server_events,
                              engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors);

}  // namespace yeln_client
