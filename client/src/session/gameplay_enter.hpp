#pragma once
// Setting the game up on entering the world and tearing it down on leaving:
// the gameplay screen and follow camera, the pre-game forms hidden, the
// local player spawned on the character's scene at the right height, and on
// leaving the player despawned, the login scene queued and the in-game forms
// hidden.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "characters/character_appearance.hpp"
#include "characters/character_preview.hpp"
#include "control/third_person_camera.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/time/time.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/node.hpp"
#include "core/buff_status.hpp"
#include "core/dfm_system_message.hpp"
#include "core/local_body_status.hpp"
#include "core/scene_transition.hpp"
#include "scene/loading_screen.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_mesh_material.hpp"
#include "scene/scene_state.hpp"
#include "session/character_flow.hpp"
#include "session/gameplay_leave.hpp"
#include "core/client_state.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::gameplay_enter {

inline constexpr std::string_view LOG_TARGET = "yeln_client::gameplay_enter";
inline constexpr std::uint32_t HOME_SCENE_ID = 10300;
inline constexpr float SPAWN_SCALE = 0.23f;
inline constexpr float CAMERA_FOCUS_HEIGHT = third_person_camera::FOCUS_HEIGHT;

struct GameplaySessionState {
    bool active = false;
    bool operator==(const GameplaySessionState&) const = default;
};

struct SpawnPlace {
    std::uint32_t scene_id = 0;
    glm::vec3 position{0.0f};
    float yaw_degrees = 0.0f;
    bool operator==(const SpawnPlace&) const = default;
};

// The override's place when given, else the record's; the home scene's old
// default spawn is moved to where the home scene's players stand.
SpawnPlace spawn_place(const yeln_protocol::character::CharacterDto& character,
                       const std::optional<scene_state::GameplaySpawnOverride>& matching_override);

// The higher of the two; the ground when the spawn height is no number.
float raise_to_ground(float y, float ground);

// The follow camera over a player standing at `position`.
engine::Transform follow_camera_transform(glm::vec3 position, float yaw, float pitch, float distance);

// Builds the local player's body. The shell leaves it empty and the body
// builder of the character screens is used; tests put their own here.
struct LocalPlayerSpawnSeam {
    std::function<std::optional<engine::Entity>(engine::Commands&, const character_appearance::CharacterAppearanceRecipe&,
                                                const character_preview::PreviewPlacement&)>
        spawn;
};

// A returning character's Play starts the entry loading screen on its scene
// (a new character's entry starts when the prologue ends).
void begin_entry_loading_on_play(engine::MessageReader<net::character_flow::CharacterPlayRequested> plays,
                                 engine::ResMut<loading_screen::GameplayEntryLoading> entry);

void on_enter_gameplay(engine::ResMut<GameplaySessionState> session);

void sync_gameplay_session(engine::ResMut<GameplaySessionState> session, engine::ResMut<CameraMode> camera_mode,
                           engine::ResMut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
                           engine::ResOpt<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                           engine::Query<engine::Mut<engine::Node>> nodes,
                           engine::Res<gameplay_leave::GameplayLeaveRequested> leave_requested);

struct LocalPlayerSources {
    engine::ResOpt<net::character_flow::CharacterSelectUiState> select;
    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session;
    engine::ResOpt<gameplay_leave::GameplayLeaveTransition> leave;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResMutOpt<scene_state::PendingGameplaySpawnOverride> spawn_override;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResOpt<LocalPlayerSpawnSeam> seam;
};

struct LocalPlayerAssets {
    engine::ResMutOpt<engine::Assets<engine::Mesh>> meshes;
    engine::ResMutOpt<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>> materials;
    engine::ResMutOpt<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>> clips;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
    engine::ResMutOpt<engine::Assets<scene_mesh_material::SceneMeshMaterial>> scene_materials;
};

// Failed builds of the local body for one character and scene: after
// BODY_FAILURES_BEFORE_ENTRY the entry goes on without the body, and the
// build is retried after a delay that doubles up to its cap.
inline constexpr std::uint32_t BODY_FAILURES_BEFORE_ENTRY = 3;
inline constexpr double BODY_RETRY_FIRST_SECS = 0.25;
inline constexpr double BODY_RETRY_MAX_SECS = 8.0;
double body_retry_delay(std::uint32_t failures);

struct BodyRetry {
    std::string failing_for;  // character and scene of the failures counted
    std::uint32_t failures = 0;
    double next_try_at = 0.0;
};

struct LocalBodyWait {
    engine::ResOpt<engine::Time<engine::Real>> real;
    engine::ResMutOpt<local_body_status::LocalBodyUnavailable> unavailable;
    engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages;
    engine::Query<engine::Entity, engine::With<local_body_status::LocalBodyStandIn>> stand_ins;
};

// The player's word when the world is entered without the character's body:
// which file the game data lacks (empty: not known).
std::string missing_body_sentence(std::string_view missing_file);

void ensure_local_player_spawned(
    engine::Commands commands, LocalPlayerSources sources, LocalPlayerAssets assets,
    engine::Query<engine::Entity, engine::With<PlayerCharacter>> players,
    engine::Query<engine::Entity, engine::With<character_preview::PreGameCharacterPreview>> previews,
    engine::ResMutOpt<third_person_camera::ThirdPersonCameraState> camera_state,
    engine::Query<engine::Mut<engine::Transform>, engine::With<MainCamera>> cameras, engine::Local<std::uint32_t> runs,
    engine::Local<BodyRetry> retry, LocalBodyWait wait);

void on_exit_gameplay(engine::Commands commands, engine::ResMut<GameplaySessionState> session,
                      engine::ResMut<gameplay_leave::GameplayLeaveRequested> leave_requested,
                      engine::Query<engine::Entity, engine::With<PlayerCharacter>> players,
                      engine::ResMut<scene_state::PendingSceneLoad> pending,
                      engine::ResMutOpt<dfm_buff_status_ui::DfmBuffStatusState> buffs,
                      engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
                      engine::ResMutOpt<loading_screen::GameplayEntryLoading> entry,
                      engine::ResMutOpt<local_body_status::LocalBodyUnavailable> body_unavailable,
                      engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&, engine::Mut<engine::Node>>
                          forms);

// The local body waits while a portal transition runs: the old scene's
// terrain must not get it back between the despawn and the new scene.
bool no_portal_transition(engine::ResOpt<net::server_event_apply::SceneTransitionInProgress> transition);

void plugin(engine::App& app);

}  // namespace yeln_client::gameplay_enter
