#pragma once
// Leaving the world for the login screen or character select behind a
// frozen frame: the last gameplay frame is laid over the window, the login
// scene loads underneath, the state and screen switch to the destination,
// and the cover goes once the destination's form, login camera and preview
// are ready (or after 8 s). Times come from the real clock, which runs while
// the game clock is paused for the leave.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/app/observer.hpp"
#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "characters/character_preview.hpp"
#include "core/pregame_screen_state.hpp"
#include "scene/loading_screen.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_state.hpp"
#include "session/character_flow.hpp"
#include "core/client_state.hpp"
#include "core/runtime_thing_asset.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::gameplay_leave {

inline constexpr std::string_view LOG_TARGET = "yeln_client::gameplay_leave";
inline constexpr float SCREENSHOT_WAIT_SECS = 2.0f;
inline constexpr float PRESENTATION_WAIT_SECS = 8.0f;
inline constexpr float SETTLE_SECS = 0.25f;
inline constexpr std::int32_t COVER_GLOBAL_Z = 90000;
inline constexpr std::string_view COVER_NAME = "GameplayLeaveFrozenFrame";

enum class GameplayLeaveDestination : std::uint8_t { CharacterSelect = 0, Login = 1 };
std::string_view to_string(GameplayLeaveDestination destination);
yeln_dfm_client::controller::screen_state::DfmScreenState destination_screen(GameplayLeaveDestination destination);
client_state::ClientState destination_state(GameplayLeaveDestination destination);
std::string_view destination_form(GameplayLeaveDestination destination);

enum class LeavePhase : std::uint8_t { Idle = 0, Capturing = 1, LoadingScene = 2, Presenting = 3 };

struct GameplayLeaveTransition {
    std::optional<float> settle_start;
    std::optional<engine::Entity> cover;
    float started = 0.0f;
    bool resumed = false;
    bool was_paused = false;
    std::optional<GameplayLeaveDestination> destination;
    LeavePhase phase = LeavePhase::Idle;
    bool operator==(const GameplayLeaveTransition&) const = default;
};

// Set by the world flow and the in-game menu when the world is left; while
// set the gameplay screen is no longer forced. Cleared on leaving the game.
struct GameplayLeaveRequested {
    bool value = false;
    bool operator==(const GameplayLeaveRequested&) const = default;
};

struct GameplayLeaveCover {};

// What the destination has shown so far, in phase 3.
struct LeaveReadiness {
    bool scene_ready = false;  // scene 100 loaded and not loading again
    std::optional<client_state::ClientState> state;
    bool form_ready = false;
    bool camera_ready = false;
    bool preview_ready = false;
};

struct LeaveStep {
    bool screenshot_timed_out = false;  // spawn a black cover and load scene 100
    bool scene_ready = false;           // camera free, destination state requested
    bool resume_clock = false;
    bool warn_unsettled = false;
    float elapsed = 0.0f;
    bool finished = false;
    bool repause_clock = false;
    std::optional<engine::Entity> cover_to_despawn;
};

// One frame of the leave, at real time `now`; the transition is reset when it finishes.
LeaveStep advance_leave(GameplayLeaveTransition& transition, float now, const LeaveReadiness& readiness);

engine::Entity spawn_cover(engine::Commands& commands, std::optional<engine::Handle<engine::Image>> image);

void begin_auth_scene_load(GameplayLeaveTransition& transition, GameplayLeaveDestination destination,
                           yeln_dfm_client::controller::screen_state::DfmCurrentScreen& screen,
                           scene_state::PendingSceneLoad& pending);

void capture_gameplay_leave_cover(engine::Trigger<engine::ScreenshotCaptured> shot, engine::Commands commands,
                                  engine::ResMut<engine::Assets<engine::Image>> images,
                                  engine::ResMut<GameplayLeaveTransition> transition,
                                  engine::ResMut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
                                  engine::ResMut<scene_state::PendingSceneLoad> pending);

// What a leave's start touches (the in-game menu's leave answer calls it).
struct GameplayLeaveStart {
    engine::ResMut<GameplayLeaveTransition> transition;
    engine::Res<engine::Time<engine::Real>> real;
    engine::ResMut<engine::Time<engine::Virtual>> virt;
    engine::ResMut<loading_screen::GameplayEntryLoading> entry;
    engine::ResMut<GameplayLeaveRequested> leave_requested;
    engine::MessageWriter<yeln_net_client::LogoutRequested> logout;
    engine::MessageWriter<yeln_net_client::CharacterListRequested> character_list;
};
// Refused (false) while a leave runs.
bool start_gameplay_leave(engine::Commands& commands, GameplayLeaveStart& start, GameplayLeaveDestination destination);

struct LeaveScene {
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<scene_loader::SceneLoadProgress> progress;
    engine::ResMut<scene_state::PendingSceneLoad> pending;
    engine::ResOpt<auth_scene::AuthCameraPlayback> camera;
    engine::ResOpt<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry;
    engine::Query<const engine::Node&> nodes;
    engine::ResOpt<net::character_flow::CharacterSelectUiState> select;
    engine::Query<const runtime_thing_asset::AnimatedThingInstance&, const runtime_thing_asset::AnimatedThingPose&,
                  const engine::Children&, engine::With<character_preview::CharacterPreview>>
        previews;
};

void advance_gameplay_leave_transition(
    engine::Commands commands, engine::Res<engine::Time<engine::Real>> real,
    engine::ResMut<engine::Time<engine::Virtual>> virt, engine::ResMut<GameplayLeaveTransition> transition,
    engine::Res<engine::State<client_state::ClientState>> state,
    engine::ResMut<engine::NextState<client_state::ClientState>> next_state,
    engine::ResMut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
    engine::ResMut<CameraMode> camera_mode, LeaveScene scene);

void plugin(engine::App& app);

}  // namespace yeln_client::gameplay_leave
