#include "session/gameplay_enter.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>

#include "characters/stand_in_figure.hpp"
#include "core/game_keys.hpp"
#include "engine/app/schedule.hpp"
#include "engine/log/log.hpp"
#include "world_events/equipment_visuals.hpp"
#include "world_events/intake.hpp"
#include "session/played_character.hpp"
#include "session/scene_unavailable.hpp"
#include "statics/static_thing_placement.hpp"

namespace yeln_client::gameplay_enter {

using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

namespace {
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float PI = 3.1415927f;

// Writes only when the node is still shown, so calling this every frame does not mark hidden nodes
// as changed.
void hide(engine::Mut<engine::Node>& node) {
    if (node->display != engine::Display::None) node.write().display = engine::Display::None;
}
}  // namespace

// An override replaces scene, position and yaw together; nothing of the character's own record is
// mixed in. The height is not final, as the caller still raises it to the ground.
SpawnPlace spawn_place(const yeln_protocol::character::CharacterDto& character,
                       const std::optional<scene_state::GameplaySpawnOverride>& matching_override) {
    SpawnPlace place;
    if (matching_override) {
        place = {matching_override->scene_id, matching_override->position, matching_override->yaw_degrees};
    } else {
        place = {character.scene_id, {character.spawn.x, character.spawn.y, character.spawn.z},
                 character.spawn.yaw_degrees};
    }
    // The home scene's first records were made with a spawn off its streets.
    if (place.scene_id == HOME_SCENE_ID && place.position == glm::vec3(10.0f, 5.0f, 15.0f) && place.yaw_degrees == 90.0f) {
        place.position = {176.0f, 10.0f, 123.0f};
        place.yaw_degrees = 0.0f;
    }
    return place;
}

// An empty name means that no particular file could be named as missing, so the sentence stays
// general.
std::string missing_body_sentence(std::string_view missing_file) {
    if (missing_file.empty()) return "Your character cannot be shown: a body file failed to load.";
    return "Your character cannot be shown: the game data lacks " + std::string(missing_file) + ".";
}

// Seconds to wait after this many failures in a row: the first waits BODY_RETRY_FIRST_SECS, the
// third four times that (two doublings), up to BODY_RETRY_MAX_SECS.
double body_retry_delay(std::uint32_t failures) {
    if (failures == 0) return 0.0;
    // The cap of 16 keeps the shift within the 32 bits of 1u however long the failures go on.
    const std::uint32_t doublings = std::min<std::uint32_t>(failures - 1, 16);
    return std::min(BODY_RETRY_FIRST_SECS * static_cast<double>(1u << doublings), BODY_RETRY_MAX_SECS);
}

// Lifts a place below the ground and leaves one above it alone: y 5 on ground 8 gives 8, y 10
// stays 10. A NaN y becomes the ground; with a NaN ground the comparison in std::max is false and
// y is kept, which depends on y being the first argument.
float raise_to_ground(float y, float ground) {
    if (std::isnan(y)) return ground;
    return std::max(y, ground);
}

engine::Transform follow_camera_transform(glm::vec3 position, float yaw, float pitch, float distance) {
    return third_person_camera::camera_transform(position, {yaw, pitch, distance});
}

void begin_entry_loading_on_play(engine::MessageReader<net::character_flow::CharacterPlayRequested> plays,
                                 engine::ResMut<loading_screen::GameplayEntryLoading> entry) {
    for (const auto& play : plays.read()) {
        // Plays without returning_player are read and passed over, so they do not start the entry
        // loading here.
        if (play.returning_player) entry.write().begin(play.scene_path, play.elapsed_secs);
    }
}

// Starts with active false, so that the first sync_gameplay_session after it sets the flag and
// logs the start once.
void on_enter_gameplay(engine::ResMut<GameplaySessionState> session) {
    session.set_if_neq(GameplaySessionState{false});
    engine::log::info(LOG_TARGET, "ClientState -> InGame");
}

// Runs on every frame of InGame, not just the first, so a login form that is spawned or shown
// again later is hidden too, and a changed screen or camera mode is put back.
void sync_gameplay_session(engine::ResMut<GameplaySessionState> session, engine::ResMut<CameraMode> camera_mode,
                           engine::ResMut<DfmCurrentScreen> screen,
                           engine::ResOpt<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                           engine::Query<engine::Mut<engine::Node>> nodes,
                           engine::Res<gameplay_leave::GameplayLeaveRequested> leave_requested) {
    // A leave hands the screen and the camera to the login scene: neither is forced back.
    if (!leave_requested->value) {
        screen.set_if_neq(DfmCurrentScreen{DfmScreenState::Gameplay});
        camera_mode.set_if_neq(CameraMode{1});
    }
    if (registry && !registry->instances.empty()) {
        for (std::string_view form : game_keys::PRE_GAME_FORMS) {
            const auto instance = registry->get_instance(form);
            // A form that has not been spawned is skipped; the next frame looks again.
            if (!instance) continue;
            if (auto node = nodes.get(*instance)) hide(*node);
        }
    }
    if (!session->active) {
        session.write().active = true;
        engine::log::info(LOG_TARGET, "Gameplay session active \u2014 auth UI hidden, third-person camera enabled.");
    }
}

// Each early return means "not yet": nothing has been built and the next frame starts over from
// the top. The work ends when an entity with PlayerCharacter exists, and it resumes if that entity
// disappears while the state is still InGame.
void ensure_local_player_spawned(
    engine::Commands commands, LocalPlayerSources sources, LocalPlayerAssets assets,
    engine::Query<engine::Entity, engine::With<PlayerCharacter>> players,
    engine::Query<engine::Entity, engine::With<character_preview::PreGameCharacterPreview>> previews,
    engine::ResMutOpt<third_person_camera::ThirdPersonCameraState> camera_state,
    engine::Query<engine::Mut<engine::Transform>, engine::With<MainCamera>> cameras, engine::Local<std::uint32_t> runs,
    engine::Local<BodyRetry> retry, LocalBodyWait wait) {
    if (sources.leave && sources.leave->phase != gameplay_leave::LeavePhase::Idle) return;
    if (!players.is_empty()) return;
    *runs += 1;  // unsigned: wraps
    // Only frames without a player get this far, so the waiting messages come once in 60 such
    // frames instead of on each one.
    const bool say = *runs % 60 == 0;

    // The lookup hands back a pointer that is used to the end of this function, so the empty
    // fallbacks are static and not temporaries.
    static const net::character_flow::CharacterSelectUiState NO_CHARACTERS;
    static const yeln_net_client::SelectedCharacterSession NO_SESSION;
    const auto* character = played_character::find_played_character(sources.select ? sources.select.get() : NO_CHARACTERS,
                                                                     sources.session ? sources.session.get() : NO_SESSION);
    if (!character) {
        if (say) engine::log::info(LOG_TARGET, "[SPAWNER] selected_character is None");
        return;
    }
    if (!sources.terrain) {
        if (say) engine::log::info(LOG_TARGET, "[SPAWNER] terrain is None");
        return;
    }
    const auto& terrain = *sources.terrain;
    // The login scene can still be the loaded one just after entering; no body is built in it.
    if (terrain.scene_path == game_keys::LOGIN_SCENE_PATH) {
        if (*runs % 120 == 0) engine::log::info(LOG_TARGET, "[SPAWNER] terrain is auth scene");
        return;
    }
    const std::optional<scene_state::GameplaySpawnOverride> pending =
        sources.spawn_override ? sources.spawn_override->spawn : std::nullopt;
    // An override counts only once its own scene is loaded. Until then it stays pending, and a
    // body built meanwhile in the character's scene uses the character's spawn.
    const bool pending_matches_scene = pending && scene_state::scene_paths_match(terrain.scene_path, pending->scene_path);
    if (say) {
        engine::log::info(LOG_TARGET,
                          "[SPAWNER] checking spawn: pending_matches_scene={}, terrain.scene_path='{}', "
                          "character.scene_path='{}', pending_spawn={}",
                          pending_matches_scene, terrain.scene_path, character->scene_path,
                          pending ? fmt::format("Some({:?} {} ({}, {}, {}) {})", pending->scene_path, pending->scene_id,
                                                pending->position.x, pending->position.y, pending->position.z,
                                                pending->yaw_degrees)
                                  : std::string("None"));
    }
    // The loaded scene has to be that of the override or of the character; otherwise the right one
    // is still awaited.
    if (!pending_matches_scene && !scene_state::scene_paths_match(terrain.scene_path, character->scene_path)) {
        if (say) {
            engine::log::info(LOG_TARGET,
                              "[SPAWNER] scene path mismatch: terrain.scene_path='{}' does not match pending_spawn or "
                              "character.scene_path='{}'",
                              terrain.scene_path, character->scene_path);
        }
        return;
    }
    const double now = wait.real ? wait.real->elapsed_secs_f64() : 0.0;
    const std::string failing_for = character->id + "|" + terrain.scene_path;
    // The count belongs to one character in one scene. If either changes, the next try comes at
    // once and the threshold for entering without a body starts from zero.
    if (retry->failing_for != failing_for) *retry = BodyRetry{failing_for, 0, 0.0};
    // Without a real clock (some headless set-ups) every frame is a try.
    if (wait.real && retry->failures > 0 && now < retry->next_try_at) return;
    // Preview figures from the screens before are cleared ahead of the build, whether or not it
    // succeeds.
    for (engine::Entity preview : previews) commands.entity(preview).try_despawn();

    const auto recipe = character_appearance::resolve_create_appearance(character_preview::create_state_from_dto(*character));
    if (pending_matches_scene) sources.spawn_override.write().spawn.reset();  // consumed, whatever follows
    SpawnPlace place = spawn_place(*character, pending_matches_scene ? pending : std::nullopt);
    const static_thing_placement::TerrainGround ground{&terrain.terrain.heightmap, terrain.terrain.height_offset,
                                                       terrain.terrain.world_config};
    // Uses the height of the loaded terrain at x and z, so a spawn recorded below the ground does
    // not put the body under it.
    place.position.y = raise_to_ground(
        place.position.y,
        static_thing_placement::terrain_height_at_world_position(ground, place.position.x, place.position.z));
    const float yaw = place.yaw_degrees * DEG_TO_RAD;
    const character_preview::PreviewPlacement placement{
        .position = place.position, .yaw = yaw, .scale = SPAWN_SCALE, .vertical_offset = 0.0f};

    // The follow camera behind the spawn place, with a body there or not:
    // without one the view would stay where the screen before left it.
    const auto place_camera = [&] {
        if (!camera_state) return;
        third_person_camera::ThirdPersonCameraState next = *camera_state;
        // Half a turn from the body's yaw puts the camera at its back: a yaw of 90 degrees (1.571)
        // gives 4.712. Pitch and distance keep the values they had.
        next.yaw = yaw + PI;
        camera_state.set_if_neq(next);
        if (auto camera = cameras.single()) {
            const engine::Transform pose = follow_camera_transform(place.position, next.yaw, next.pitch, next.distance);
            camera->set_if_neq(pose);
        }
    };

    std::optional<engine::Entity> player;
    // A spawn function in the seam takes precedence, and the archives are not tried after it, even
    // if it returns no entity. With neither source at hand, player stays empty and the frame
    // counts as a failed try.
    if (sources.seam && sources.seam->spawn) {
        player = sources.seam->spawn(commands, recipe, placement);
    } else if (sources.catalog && sources.catalog->archives && assets.meshes && assets.materials && assets.clips &&
               assets.images) {
        const character_preview::AssetStores stores{assets.meshes.write(), assets.materials.write(),
                                                    assets.clips.write(), assets.images.write()};
        player = character_preview::spawn_character_from_recipe_with_equipment(
            commands, stores, *sources.catalog->archives, recipe, placement,
            assets.scene_materials ? &assets.scene_materials.write() : nullptr);
    }
    if (!player) {
        retry->failures += 1;
        // Counted from this try and not from the first failure, so the full pause lies between two
        // tries.
        retry->next_try_at = now + body_retry_delay(retry->failures);
        if (retry->failures == 1)
            engine::log::warn(LOG_TARGET, "Failed to spawn local player '{}' on {} \u2014 recipe mesh load failed.",
                              character->name, terrain.scene_path);
        if (retry->failures == BODY_FAILURES_BEFORE_ENTRY && wait.unavailable) {
            local_body_status::LocalBodyUnavailable given_up{true, {}};
            // Without archives, or when no missing file is found, the name stays empty and both
            // texts fall back to "a body file failed to load".
            if (sources.catalog && sources.catalog->archives)
                given_up.missing_file = character_preview::missing_body_file(*sources.catalog->archives, recipe).value_or("");
            engine::log::error(LOG_TARGET,
                               "The body of '{}' cannot be built: {}; entering the world without it, the build is "
                               "retried with back-off",
                               character->name,
                               given_up.missing_file.empty() ? std::string("a body file failed to load")
                                                             : given_up.missing_file + " is not in the game data");
            if (wait.messages) wait.messages.write().push(missing_body_sentence(given_up.missing_file));
            // The player still sees where they stand.
            for (engine::Entity figure : wait.stand_ins) commands.entity(figure).despawn_descendants().try_despawn();
            if (assets.meshes && assets.scene_materials && assets.images) {
                const engine::Entity figure = stand_in_figure::spawn_stand_in_figure(
                    commands, {assets.meshes.write(), assets.scene_materials.write(), assets.images.write()},
                    place.position, glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)), stand_in_figure::FIGURE_HEIGHT,
                    character->name);
                // The marker lets a later success find and remove the figure; DespawnOnExit covers
                // a player who leaves before that.
                commands.entity(figure).insert(local_body_status::LocalBodyStandIn{},
                                               engine::DespawnOnExit<ClientState>{ClientState::InGame});
            }
            place_camera();
            // Comes last because given_up is moved from here; the log line and the message above
            // still need its file name.
            wait.unavailable.set_if_neq(std::move(given_up));
        }
        return;
    }
    // Logged only if the player had been let in without a body; a success after fewer failures
    // passes without this line.
    if (retry->failures >= BODY_FAILURES_BEFORE_ENTRY)
        engine::log::info(LOG_TARGET, "The body of '{}' was built after {} failed tries.", character->name,
                          retry->failures);
    *retry = BodyRetry{};
    if (wait.unavailable) wait.unavailable.set_if_neq(local_body_status::LocalBodyUnavailable{});
    for (engine::Entity figure : wait.stand_ins) commands.entity(figure).despawn_descendants().try_despawn();
    // PlayerCharacter is what the check at the top looks for, so this insert stops further builds.
    // The recipe is stored with the body, and the sync marker asks for the character's equipment
    // to be applied to it.
    commands.entity(*player).insert(PlayerCharacter{}, engine::Name{"LocalPlayer_" + character->name},
                                    character_appearance::PlayerAppearanceRecipe{recipe},
                                    net::server_event_apply::NeedsEquipmentAppearanceSync{});
    // The body comes from the same code as the preview figures, and as the player in the world it
    // must not be taken for one of them.
    commands.entity(*player).remove<character_preview::CharacterPreview>();

    place_camera();
    engine::log::info(LOG_TARGET, "Spawned local player '{}' at Vec3({}, {}, {}) on {}.", character->name,
                      place.position.x, place.position.y, place.position.z, terrain.scene_path);
}

// Puts the shared session resources back to their resting values so that the next entry starts
// clear, whichever way this one ended.
void on_exit_gameplay(engine::Commands commands, engine::ResMut<GameplaySessionState> session,
                      engine::ResMut<gameplay_leave::GameplayLeaveRequested> leave_requested,
                      engine::Query<engine::Entity, engine::With<PlayerCharacter>> players,
                      engine::ResMut<scene_state::PendingSceneLoad> pending,
                      engine::ResMutOpt<dfm_buff_status_ui::DfmBuffStatusState> buffs,
                      engine::ResOpt<DfmCurrentScreen> screen, engine::ResMutOpt<loading_screen::GameplayEntryLoading> entry,
                      engine::ResMutOpt<local_body_status::LocalBodyUnavailable> body_unavailable,
                      engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&, engine::Mut<engine::Node>> forms) {
    session.set_if_neq(GameplaySessionState{false});
    // If this stayed true, sync_gameplay_session would not set the gameplay screen and camera in
    // the next session.
    leave_requested.set_if_neq(gameplay_leave::GameplayLeaveRequested{false});
    for (engine::Entity player : players) commands.entity(player).try_despawn();
    engine::log::info(LOG_TARGET, "Left gameplay session: player despawned, target screen = {}",
                      screen ? yeln_dfm_client::controller::screen_state::to_string(screen->screen) : "Login");
    // Only queues the login scene and drops any earlier load error; the loading is done elsewhere.
    pending.set_if_neq(scene_state::PendingSceneLoad{.path = std::string(game_keys::LOGIN_SCENE_PATH),
                                                     .error = std::nullopt});
    for (auto [root, node] : forms) {
        const std::string key = game_keys::form_key(root.form_name);
        // The reverse of the hiding during play: here every form outside PRE_GAME_FORMS is hidden,
        // and the login forms are left as they are. Names go through form_key first so that they
        // compare in the same form as the list.
        if (std::ranges::find(game_keys::PRE_GAME_FORMS, key) == game_keys::PRE_GAME_FORMS.end()) hide(node);
    }
    if (buffs) buffs.set_if_neq(dfm_buff_status_ui::DfmBuffStatusState{});
    // An entry that never reached the world ends with it, so its screen goes too.
    if (entry && entry->target) entry.write().cancel();
    if (body_unavailable) body_unavailable.set_if_neq(local_body_status::LocalBodyUnavailable{});
}

// A missing resource counts as no transition, so the player can be spawned where that resource was
// never inserted.
bool no_portal_transition(engine::ResOpt<net::server_event_apply::SceneTransitionInProgress> transition) {
    return !transition || !transition->portal_transition;
}

void plugin(engine::App& app) {
    // Values already inserted by another plugin or a test are kept, whatever the order of
    // registration.
    app.insert_resource_if_absent(GameplaySessionState{});
    app.insert_resource_if_absent(gameplay_leave::GameplayLeaveRequested{});
    app.insert_resource_if_absent(third_person_camera::ThirdPersonCameraState{});
    app.insert_resource_if_absent(loading_screen::GameplayEntryLoading{});
    app.insert_resource_if_absent(local_body_status::LocalBodyUnavailable{});
    app.add_systems(engine::Update, begin_entry_loading_on_play);
    // A scene that cannot be shown ends the entry instead of retrying it for ever.
    app.insert_resource_if_absent(net::server_event_apply::UnavailableScenes{});
    // Placed between the scene load and its two followers, so a load that fails in this frame is
    // dealt with before the loading screen and the server events are.
    app.add_systems(engine::Update,
                    engine::system(scene_unavailable::leave_world_on_unusable_scene)
                        .after(engine::optional_target(scene_loader::load_scene))
                        .before(engine::optional_target(loading_screen::sync_scene_loading_screen))
                        .before(engine::optional_target(net::server_event_apply::server_event_apply_system)));
    app.add_systems(engine::OnEnter{ClientState::InGame}, on_enter_gameplay);
    app.add_systems(engine::OnExit{ClientState::InGame}, on_exit_gameplay);
    // The spawn runs after the session sync, and it alone waits for a portal transition to end:
    // the sync keeps the screen and camera in force during one, while no body is built until it is
    // over.
    app.add_systems(engine::PostUpdate,
                    engine::system(sync_gameplay_session).run_if(engine::in_state(ClientState::InGame)),
                    engine::system(ensure_local_player_spawned)
                        .run_if(engine::in_state(ClientState::InGame))
                        .run_if(no_portal_transition)
                        .after(sync_gameplay_session));
}

}  // namespace yeln_client::gameplay_enter
