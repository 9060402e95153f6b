/*
 * Loads a scene over many frames, so that no single update carries the whole cost. A request in
 * PendingSceneLoad is first checked, then read and decoded on a task pool, and the prepared data
 * then passes through a chain of stages, one per update, that clear the old scene and spawn the
 * new one. State between frames lives in the system's local SceneLoadJob, and progress and outcome
 * are published in SceneLoadProgress. The actual spawning is done through optional hooks in
 * SceneLoaderSeams. The old scene's entities stay until the new data is ready, and SceneTerrain is
 * replaced only in the last stage.
 */
#include "scene/scene_loader.hpp"

#include "core/env_switch.hpp"
#include "core/game_keys.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <type_traits>
#include <variant>

#include <engine/core/env.hpp>
#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <fmt/format.h>
#include <yeln_sce/navigation_block_grid.hpp>
#include <yeln_sce/terrain_space.hpp>

namespace yeln_client::scene_loader {

namespace {

constexpr std::string_view LOG = "yeln_client::scene_loader";

namespace terrain_dis = yeln_sce::terrain_dis;

std::string_view stage_name(SceneLoadStage stage) {
    switch (stage) {
        case SceneLoadStage::BaseScene: return "BaseScene";
        case SceneLoadStage::StartDurizIrirs: return "StartDurizIrirs";
        case SceneLoadStage::WaitDurizIrirs: return "WaitDurizIrirs";
        case SceneLoadStage::SpawnDurizIrirs: return "SpawnDurizIrirs";
        case SceneLoadStage::StaticThings: return "StaticThings";
        case SceneLoadStage::AnimatedThings: return "AnimatedThings";
        case SceneLoadStage::Finish: return "Finish";
    }
    // Reached only for a value that names no enumerator.
    return "Finish";
}

// Stage values above AnimatedThings all finish the load.
SceneLoadStage effective_stage(SceneLoadStage stage) {
    // An out-of-range value such as 9 becomes Finish, so run() never stays in a stage its switch
    // does not handle.
    return static_cast<std::uint8_t>(stage) > 5 ? SceneLoadStage::Finish : stage;
}

void print_stderr(const std::string& line) { std::fputs(line.c_str(), stderr); }

// Case and slash style do not make another scene of the login scene.
bool is_login_scene(std::string_view path) {
    return scene_state::scene_paths_match(path, game_keys::LOGIN_SCENE_PATH);
}

// Progress only rises during a load, whatever value a stage passes. Working on a copy and using
// set_if_neq leaves the resource alone when nothing differs. Starting over at a lower value has to
// bypass this function, as load_scene does.
void raise_progress(engine::ResMut<SceneLoadProgress>& progress, float value) {
    SceneLoadProgress next = *progress;
    next.progress = std::max(next.progress, value);
    next.active = true;
    progress.set_if_neq(std::move(next));
}

// For requests that end without a load. The progress value, the active flag and scene_path keep
// what they had.
void set_outcome(engine::ResMut<SceneLoadProgress>& progress, SceneLoadOutcome outcome, std::string_view path) {
    SceneLoadProgress next = *progress;
    next.outcome = outcome;
    next.outcome_path = std::string(path);
    progress.set_if_neq(std::move(next));
}

void set_error(engine::ResMut<scene_state::PendingSceneLoad>& pending, std::optional<std::string> error) {
    // write() is reached only when the text differs, so clearing an error that is already clear
    // does not touch the resource.
    if (pending->error != error) pending.write().error = std::move(error);
}

template <class Q>
void despawn_all(engine::Commands& commands, Q& query) {
    for (engine::Entity entity : query) commands.entity(entity).try_despawn();
}

// Any other status is passed over silently.
void log_dis_status(const terrain_dis::TerrainDisOverrideStatus& status, std::string_view path) {
    if (const auto* applied = std::get_if<terrain_dis::Applied>(&status)) {
        engine::log::info(LOG,
                          "[LOAD SCENE] Applied {} DIS terrain files ({} cooked vertices, {} height nodes, {} buildable "
                          "exclusion nodes) for scene {}",
                          applied->district_files, applied->cooked_vertices, applied->height_nodes,
                          applied->exclusion_nodes, applied->scene);
    } else if (const auto* unavailable = std::get_if<terrain_dis::Unavailable>(&status)) {
        engine::log::warn(LOG, "[LOAD SCENE] DIS terrain override unavailable for {}: {}", path, unavailable->message);
    }
}

// Bundles the references one update needs to run one stage. It is rebuilt on each call of
// load_scene and must not outlive it; whatever has to last until the next stage belongs in load.
struct StageRun {
    engine::Commands& commands;
    SceneLoaderContext& context;
    engine::ResMut<scene_state::PendingSceneLoad>& pending;
    SceneRootQueries& roots;
    engine::Query<engine::Entity, engine::With<MainCamera>>& cameras;
    engine::ResMut<SceneLoadProgress>& progress;
    SceneLoadJob& job;
    ActiveSceneLoad& load;

    const std::string& path() const { return load.prepared.scene_path; }
    // Hooks may be empty, so each is tested before it is called. A stage whose hook is missing
    // still advances.
    const SceneLoaderSeams& seams() const { return *context.seams; }
    const yeln_archive::catalog::LpqCatalog& catalog() const { return *context.catalog->archives; }

    // The next stage runs in a later update, not right after this call.
    void advance(SceneLoadStage next, float value) {
        load.stage = next;
        raise_progress(progress, value);
    }

    void base_scene() {
        auto& c = commands;
        // Must come first: the lights, fog and audio below read prepared.terrain and need the
        // login screen's replacements in it. The reset is needed because moving out of the
        // contents leaves the optional engaged.
        if (auto& dressing = load.prepared.auth_environment) {
            std::move(*dressing).insert_into(load.prepared.terrain);
            dressing.reset();
        }
        // From here on the previous scene is gone. Everything that can reject the new scene has
        // already happened by this point.
        despawn_all(c, roots.terrain);
        despawn_all(c, roots.water);
        despawn_all(c, roots.environment);
        scene_lighting::despawn_scene_local_lights(c, roots.local_lights);
        despawn_all(c, roots.audio);
        despawn_all(c, roots.durizirirs);
        despawn_all(c, roots.statics);
        despawn_all(c, roots.animated);
        despawn_all(c, roots.transients);
        if (seams().despawn_scene_actors) seams().despawn_scene_actors(c);

        const auto& prepared = load.prepared;
        const glm::vec3 focus = scene_camera_focus(prepared.extent, prepared.min_height);
        // This switch leaves out terrain, water and environment together; local lights, audio and
        // camera fog are still set up.
        if (env_switch::switch_on("YELN_SKIP_TERRAIN")) {
            print_stderr("[PROBE] terrain disabled by YELN_SKIP_TERRAIN=1\n");
        } else {
            engine::log::info(LOG, "[LOAD SCENE] BaseScene terrain: {}", path());
            if (seams().spawn_terrain) seams().spawn_terrain(c, prepared);
            engine::log::info(LOG, "[LOAD SCENE] BaseScene water: {}", path());
            if (seams().spawn_terrain_water) seams().spawn_terrain_water(c, prepared);
            engine::log::info(LOG, "[LOAD SCENE] BaseScene environment: {}", path());
            if (seams().spawn_scene_environment) seams().spawn_scene_environment(c, prepared);
        }
        engine::log::info(LOG, "[LOAD SCENE] BaseScene lights: {}", path());
        // A missing lighting resource counts as off.
        const bool lights_on = context.local_lighting && context.local_lighting->enabled;
        scene_lighting::spawn_scene_local_lights(c, prepared.terrain.light_objects, lights_on);

        // Stays empty for scenes other than the login scene, since auth_screen is set for that one
        // alone.
        std::optional<std::string> bgm;
        if (prepared.auth_screen && seams().load_auth_bgm_override)
            bgm = seams().load_auth_bgm_override(catalog(), *prepared.auth_screen);
        engine::log::info(LOG, "[LOAD SCENE] BaseScene audio: {}", path());
        if (seams().spawn_scene_audio) seams().spawn_scene_audio(c, prepared, bgm);

        if (const auto camera = cameras.single()) {
            const bool in_game =
                context.client_state && context.client_state->get() == client_state::ClientState::InGame;
            // The camera is placed only outside the game and away from the login scene; in both of
            // those cases its position is left as it is.
            if (!is_login_scene(path()) && !in_game && seams().place_camera_over_focus)
                seams().place_camera_over_focus(c, *camera, focus);
            // The remove branch matters when a scene has no fog, as the camera would otherwise
            // keep the fog of the scene before it.
            if (auto fog = scene_lighting::scene_distance_fog(prepared.terrain))
                c.entity(*camera).insert(std::move(*fog));
            else
                c.entity(*camera).remove<engine::DistanceFog>();
        }
        engine::log::info(LOG, "[LOAD SCENE] Stage BaseScene complete: {}", path());
        advance(SceneLoadStage::StartDurizIrirs, 0.42f);
    }

    void start_durizirirs() {
        // Cleared before the skip test, so a skipped stage does not leave the previous scene's
        // types in the cache.
        context.trees.write() = DurizIrirTreeCache{};
        if (env_switch::switch_on("YELN_SKIP_DURIZIRIRS")) {
            print_stderr("[PROBE] durizirirs disabled by YELN_SKIP_DURIZIRIRS=1\n");
            advance(SceneLoadStage::StaticThings, 0.68f);
            return;
        }
        if (seams().load_durizirir_scene) {
            // The task captures copies of the scene bytes and extent instead of references into
            // load, because it runs across later updates.
            load.tree_task = context.pool.bypass_change_detection().spawn(
                [decode = seams().load_durizirir_scene, archives = context.catalog->archives,
                 game_dir = context.catalog->game_dir, bytes = load.prepared.scene_bytes,
                 extent = load.prepared.extent]() -> TreeResult { return decode(*archives, game_dir, bytes, extent); });
        }
        advance(SceneLoadStage::WaitDurizIrirs, 0.48f);
    }

    // Repeats every update until the task reports a result; the stage does not change in the
    // meantime.
    void wait_durizirirs() {
        // No task exists when there is no decoding hook. The bar is not raised here; static_things
        // lifts it from 0.48 to 0.84.
        if (!load.tree_task) {
            load.stage = SceneLoadStage::StaticThings;
            return;
        }
        std::optional<TreeResult> result;
        try {
            result = load.tree_task->poll();
        } catch (const std::exception& e) {
            // An exception from the task joins the ordinary error path below.
            result = std::unexpected(std::string(e.what()));
        }
        if (!result) return;
        load.tree_task.reset();
        // Not fatal: the scene carries on without these instances, and the cache stays empty as
        // start_durizirirs left it.
        if (!*result) {
            print_stderr("DurizIrir load skipped: " + result->error() + "\n");
            advance(SceneLoadStage::StaticThings, 0.68f);
            return;
        }
        // The cache has to be in place before spawn_durizirirs, which passes it to the hook and
        // reports its type count.
        context.trees.write() = DurizIrirTreeCache{(*result)->cache, (*result)->cached_types};
        load.durizirirs = std::move((*result)->placements);
        advance(SceneLoadStage::SpawnDurizIrirs, 0.58f);
    }

    void spawn_durizirirs() {
        const auto& terrain = load.prepared.terrain;
        std::vector<DurizIrirPlacement> kept;
        kept.reserve(load.durizirirs.size());
        std::size_t removed = 0;
        // Drops placements that fall on ground the terrain data excludes. The others keep their
        // order, and the filtered list replaces the original so that the hook and the log see the
        // same instances.
        for (auto& placement : load.durizirirs) {
            if (yeln_sce::terrain_space::excludes_authored_placement_at_world_position(
                    terrain.heightmap, placement.world_x, placement.world_z, terrain.world_config))
                ++removed;
            else
                kept.push_back(std::move(placement));
        }
        load.durizirirs = std::move(kept);
        const std::size_t n = context.trees->cached_types;
        print_stderr(fmt::format("DurizIrir: {} instances, {} suppressed on cooked buildable terrain, {} unique types ({} "
                                 "cached meshes)\n",
                                 load.durizirirs.size(), removed, n, n));
        const auto fog = scene_lighting::scene_fog_settings(terrain);
        if (seams().spawn_durizirir_instances)
            seams().spawn_durizirir_instances(commands, *context.trees, load.durizirirs, load.prepared, fog);
        advance(SceneLoadStage::StaticThings, 0.68f);
    }

    void static_things() {
        if (env_switch::switch_on("YELN_SKIP_STATIC_THINGS"))
            print_stderr("[PROBE] static things disabled by YELN_SKIP_STATIC_THINGS=1\n");
        else if (seams().spawn_static_thing_instances)
            seams().spawn_static_thing_instances(commands, catalog(), load.prepared);
        // Advances on every path, so a skipped or missing hook cannot stall the load.
        advance(SceneLoadStage::AnimatedThings, 0.84f);
    }

    void animated_things() {
        if (env_switch::switch_on("YELN_SKIP_ANIMATED_THINGS")) {
            print_stderr("[PROBE] animated things disabled by YELN_SKIP_ANIMATED_THINGS=1\n");
        } else {
            const auto fog = scene_lighting::scene_fog_settings(load.prepared.terrain);
            if (seams().spawn_animated_thing_instances)
                seams().spawn_animated_thing_instances(commands, catalog(), load.prepared, fog);
        }
        advance(SceneLoadStage::Finish, 0.95f);
    }

    // Ends the load; the active load is dropped by the caller.
    void finish() {
        auto& prepared = load.prepared;
        // Built before the terrain is published, so that whoever sees the new SceneTerrain also
        // finds its light grid.
        auto grid = scene_point_light_grid::scene_point_light_grid_textures(prepared.terrain, context.images.write());
        // Until this insert, sync_scene_lighting and the resident check in load_scene still see
        // the previous scene. The global lights therefore change at the end of a load, not in
        // BaseScene.
        commands.insert_resource(SceneTerrain{prepared.scene_path, prepared.terrain, std::move(grid), prepared.extent,
                                              prepared.auth_screen});
        namespace blk = yeln_sce::navigation_block_grid;
        auto grid_result = blk::load_navigation_block_grid(catalog(), path());
        // There are three results: an error, success without a file, and a grid. The first two
        // remove the resource, as the old scene's grid would otherwise stay in force, and neither
        // fails the load.
        if (!grid_result) {
            print_stderr("Navigation: failed to load BLK for " + path() + ": " + grid_result.error().message() + "\n");
            commands.remove_resource<scene_navigation::SceneNavigation>();
        } else if (!*grid_result) {
            print_stderr("Navigation: no BLK file for scene " + path() + "\n");
            commands.remove_resource<scene_navigation::SceneNavigation>();
        } else {
            // Read before the grid is moved into the resource below.
            const auto side = (*grid_result)->size;
            print_stderr(fmt::format("Navigation: loaded BLK grid {}x{}\n", side, side));
            // The second value is world_min plus world_max, twice the centre of the world: -100
            // and 300 give 200, and a world centred on the origin gives 0.
            commands.insert_resource(
                scene_navigation::SceneNavigation{std::move(**grid_result), prepared.extent[1] + prepared.extent[2]});
        }
        set_error(pending, std::nullopt);
        // All fields change in one assignment, so a reader never finds the load inactive but
        // without its outcome.
        SceneLoadProgress next = *progress;
        next.progress = 1.0f;
        next.active = false;
        next.outcome = SceneLoadOutcome::Loaded;
        next.outcome_path = path();
        progress.set_if_neq(std::move(next));
        engine::log::info(LOG, "[LOAD SCENE] Scene ready: {}", path());
    }

    // True when the load has ended.
    bool run() {
        const SceneLoadStage stage = effective_stage(load.stage);
        // The waiting stage is left out of the log because it would print a line every update.
        if (stage != SceneLoadStage::WaitDurizIrirs)
            engine::log::info(LOG, "[LOAD SCENE] Stage {}: {}", stage_name(stage), path());
        switch (stage) {
            case SceneLoadStage::BaseScene: base_scene(); break;
            case SceneLoadStage::StartDurizIrirs: start_durizirirs(); break;
            case SceneLoadStage::WaitDurizIrirs: wait_durizirirs(); break;
            case SceneLoadStage::SpawnDurizIrirs: spawn_durizirirs(); break;
            case SceneLoadStage::StaticThings: static_things(); break;
            case SceneLoadStage::AnimatedThings: animated_things(); break;
            // Once this returns true the caller destroys the object that load refers to, so
            // nothing may use this StageRun afterwards.
            case SceneLoadStage::Finish: finish(); return true;
        }
        return false;
    }
};

}  // namespace

// The block always replaces the scene's own, while environment and global light do so only when
// present. The contents are moved out, so a second call on the same object would have nothing to
// give.
void AuthSceneEnvironment::insert_into(yeln_sce::terrain_scene::TerrainSceneAssets& scene) && {
    scene.environment_block = std::move(block);
    if (environment) scene.environment = std::move(environment);
    if (global_light) scene.global_light = std::move(global_light);
}

bool SceneLoadProgress::is_loading(std::string_view path) const {
    return active && scene_path && scene_state::scene_paths_match(*scene_path, path);
}

// The extent holds units per world unit, minimum, maximum and size in that order. One centre
// serves both x and z: a minimum of -500 and a size of 1000 give 0. The focus lies 12 above the
// lowest ground.
glm::vec3 scene_camera_focus(const TerrainExtent& extent, float min_height) {
    const float centre = extent[1] + extent[3] * 0.5f;
    return {centre, min_height + 12.0f, centre};
}

bool world_loading_disabled() {
    auto value = engine::env::var("YELN_SKIP_WORLD");
    // The second name is read only if the first is unset, so an off value in YELN_SKIP_WORLD wins
    // over an on value here.
    if (!value) value = engine::env::var("YELN_PROBE_SKIP_WORLD");
    return value && engine::env::is_switch_on(*value);
}

// Runs on the task pool and works only from its arguments, without touching entities or resources.
// Each failure comes back as text that load_scene puts in PendingSceneLoad.
PreparationResult prepare_scene_load(const yeln_archive::catalog::LpqCatalog& catalog, std::string path,
                                     std::optional<DfmScreenState> auth_screen, const SceneLoaderSeams& seams) {
    // Said plainly: the entry screen shows it to the player.
    if (!catalog.has_file_by_path(path)) return std::unexpected(std::string("the scene is not in the game data"));
    auto bytes = catalog.read_file_by_path(path);
    if (!bytes) return std::unexpected(bytes.error().message());
    PreparedSceneLoad prepared;
    prepared.scene_id = scene_state::scene_id_from_path(path);
    auto terrain = yeln_sce::terrain_scene::load_terrain_scene_assets(catalog, path);
    if (!terrain) return std::unexpected(terrain.error());
    // Read here, where file access does not hold up a frame, but merged into the terrain only in
    // base_scene.
    if (auth_screen && seams.read_auth_environment)
        prepared.auth_environment = seams.read_auth_environment(catalog, *auth_screen, terrain->scene_path);
    // A reference into terrain, so everything that uses it must come before terrain is moved into
    // prepared.
    const auto& frame = terrain->world_config;
    prepared.extent = {frame.units_per_world_unit, frame.world_min, frame.world_max, frame.world_size};
    prepared.min_height = yeln_sce::terrain_space::get_world_height_range(terrain->heightmap).first;
    // The mesh data is built on the task as well, leaving only the spawning to the stages.
    prepared.terrain_mesh =
        yeln_sce::terrain_mesh::build_terrain_mesh_data(terrain->heightmap, terrain->height_offset, frame);
    prepared.scene_path = std::move(path);
    // The raw file is kept next to the decoded terrain because the durizirir decoder takes the
    // bytes.
    prepared.scene_bytes.assign(bytes->begin(), bytes->end());
    prepared.terrain = std::move(*terrain);
    prepared.auth_screen = auth_screen;
    return prepared;
}

// Each call does one thing: run a stage, poll the preparation, or accept a request. The checks
// come in that order, so a request made during a load waits in pending->path until the load has
// ended.
void load_scene(engine::Commands commands, SceneLoaderContext context,
                engine::ResMut<scene_state::PendingSceneLoad> pending, engine::ResOpt<SceneTerrain> scene,
                SceneRootQueries roots, engine::Query<engine::Entity, engine::With<MainCamera>> cameras,
                engine::ResMut<SceneLoadProgress> progress, engine::Local<SceneLoadJob> job) {
    SceneLoadJob& state = *job;

    if (state.active) {
        StageRun run{commands, context, pending, roots, cameras, progress, state, *state.active};
        // Dropping the active load lets the next call look at pending requests again.
        if (run.run()) state.active.reset();
        return;
    }

    if (state.preparing) {
        std::optional<PreparationResult> result;
        try {
            result = state.preparing->poll();
        } catch (const std::exception& e) {
            result = std::unexpected(std::string(e.what()));
        }
        if (!result) return;
        state.preparing.reset();
        // The previous scene is still fully in place here, as nothing is despawned before
        // base_scene.
        if (!*result) {
            set_error(pending, result->error());
            SceneLoadProgress next = *progress;
            next.active = false;
            next.outcome = SceneLoadOutcome::Failed;
            next.outcome_path = next.scene_path;
            progress.set_if_neq(std::move(next));
            return;
        }
        const std::string& path = (*result)->scene_path;
        engine::log::info(LOG, "[LOAD SCENE] Scene data prepared: {}", path);
        log_dis_status((*result)->terrain.dis_override, path);
        raise_progress(progress, 0.25f);
        // The path reference above points into the result being moved, so it must not be used
        // after this line. BaseScene itself runs in the next update.
        state.active = ActiveSceneLoad{std::move(**result), {}, std::nullopt, SceneLoadStage::BaseScene};
        return;
    }

    if (!pending->path) return;
    std::string path = std::move(*pending.write().path);
    // A moved-from optional still counts as set; without the reset the same request would be taken
    // up again with whatever the move left behind.
    pending.write().path.reset();

    const std::optional<DfmScreenState> screen =
        context.screen ? std::optional<DfmScreenState>(context.screen->screen) : std::nullopt;
    engine::log::info(LOG, "[LOAD SCENE] Preparing scene: {} (current_screen={})", path,
                      screen ? std::string(yeln_dfm_client::controller::screen_state::to_string(*screen))
                             : std::string("none"));

    // An absent screen does not compare equal to Gameplay, so the login scene is allowed when no
    // screen is known.
    if (is_login_scene(path) && screen == DfmScreenState::Gameplay) {
        engine::log::warn(LOG, "[LOAD SCENE] REJECTED: auth scene {} while gameplay_screen=true", path);
        set_error(pending, std::string(LOGIN_SCENE_REFUSAL));
        set_outcome(progress, SceneLoadOutcome::Refused, path);
        return;
    }
    std::optional<DfmScreenState> auth_screen;
    // Its presence marks a login load for the later steps. A login scene with no known screen is
    // treated as the Login screen.
    if (is_login_scene(path)) auth_screen = screen.value_or(DfmScreenState::Login);

    // Only the path is compared. This test precedes the skip switch, so a scene already loaded
    // reports AlreadyResident even with world loading disabled.
    if (scene && scene_state::scene_paths_match(scene->scene_path, path)) {
        engine::log::info(LOG, "[LOAD SCENE] SKIPPED: scene {} is already resident", path);
        set_error(pending, std::nullopt);
        set_outcome(progress, SceneLoadOutcome::AlreadyResident, path);
        return;
    }
    if (world_loading_disabled()) {
        print_stderr("[PROBE] world loading disabled by YELN_SKIP_WORLD=1\n");
        set_error(pending, std::nullopt);
        set_outcome(progress, SceneLoadOutcome::WorldDisabled, path);
        return;
    }

    set_error(pending, std::nullopt);
    SceneLoadProgress next = *progress;
    next.scene_path = path;
    // Set directly, since raise_progress would keep the 1.0 of the previous load. The old outcome
    // is cleared too, so it cannot be taken for the result of this request.
    next.progress = 0.02f;
    next.active = true;
    next.outcome.reset();
    next.outcome_path.reset();
    progress.set_if_neq(std::move(next));
    // The task owns copies of the path, screen and hooks, so it does not depend on this call's
    // locals. The path is moved in here and must not be read afterwards.
    state.preparing = context.pool.bypass_change_detection().spawn([archives = context.catalog->archives, path = std::move(path), auth_screen,
                                           seams = *context.seams]() -> PreparationResult {
        return prepare_scene_load(*archives, path, auth_screen, seams);
    });
}

void despawn_scene_transients(engine::Commands commands,
                              engine::Query<engine::Entity, engine::With<SceneTransient>> transients) {
    despawn_all(commands, transients);
}

// Creates the resources that load_scene uses, with no hooks set; other code has to fill in
// SceneLoaderSeams for anything beyond lights, fog and navigation to appear. The image store is
// included because finish writes the light grid textures into it.
void plugin(engine::App& app) {
    app.init_resource<SceneLoadProgress>();
    app.init_resource<SceneLoaderSeams>();
    app.init_resource<DurizIrirTreeCache>();
    app.init_resource<engine::Assets<engine::Image>>();
    app.add_systems(engine::Update, load_scene);
    // Transients also go when a scene is replaced, in base_scene; this covers leaving the game
    // without a new load.
    app.add_systems(engine::OnExit{client_state::ClientState::InGame}, despawn_scene_transients);
}

}  // namespace yeln_client::scene_loader
