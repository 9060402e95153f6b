/*
 * Drives the scene loader frame by frame and checks what it did, in which order and with what
 * outcome. A test writes a path into PendingSceneLoad; the loader takes it, prepares the scene in
 * a task, then works through the spawning stages over several frames while SceneLoadProgress
 * reports where it is. The spawners are reached through SceneLoaderSeams, so recorders can take
 * their place and leave a list of names in Loader::calls. A finished load is seen as the
 * SceneTerrain resource, a failed or refused one as an error and an outcome.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/render/camera.hpp>
#include <engine/tasks/task_pool.hpp>

#include "../support/real_time_wait.hpp"
#include "scene/scene_loader.hpp"
#include "scene_fixture.hpp"

using namespace yeln_client;
using namespace yeln_client::scene_loader;
using scene_fixture::ScopedEnv;

namespace {

using Calls = std::vector<std::string>;

// A headless app running only the loader, every spawner replaced by a recorder.
struct Loader {
    // Declared first and so destroyed last: the app holds the directory's path and a share of the
    // catalog.
    scene_fixture::GameData data;
    engine::App app;
    // Shared because the recorders stored inside the app hold it as well.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    engine::Entity camera;

    // The deterministic task pool makes the frame on which the preparation finishes predictable,
    // which the exact progress lists rely on. The plugin has to run before the seams are fetched,
    // and the recorders must be in place before the first frame. With trees false the decoder seam
    // stays as the plugin left it.
    explicit Loader(scene_fixture::Files files, bool trees = true) : data(scene_fixture::make_game_data(std::move(files))) {
        app.insert_resource(engine::AsyncComputeTaskPool::deterministic());
        app.insert_resource(scene_state::DurizIrirCatalog{data.dir.path(), data.catalog});
        app.init_resource<scene_state::PendingSceneLoad>();
        app.insert_resource(DfmCurrentScreen{DfmScreenState::CharacterSelect});
        plugin(app);
        // The camera starts with fog, as if left by an earlier scene, so that a test can see it
        // being removed.
        camera = app.world().spawn(MainCamera{}, engine::DistanceFog{});
        auto& seams = *app.world().get_resource_mut<SceneLoaderSeams>();
        auto rec = calls;
        // The inner lambda takes arguments of whatever number and type, so one recorder fits seams
        // with different signatures. It holds copies of the list pointer and the name, since it
        // outlives the constructor.
        const auto record = [rec](std::string name) { return [rec, name](auto&&...) { rec->push_back(name); }; };
        seams.despawn_scene_actors = record("actors");
        seams.spawn_terrain = record("terrain");
        seams.spawn_terrain_water = record("water");
        seams.spawn_scene_environment = record("environment");
        seams.spawn_scene_audio = [rec](engine::Commands&, const PreparedSceneLoad&, const std::optional<std::string>& bgm) {
            rec->push_back("audio:" + bgm.value_or("none"));
        };
        // Gives a track whenever it is asked. An "audio:none" entry therefore shows that the
        // loader did not use the override for that scene.
        seams.load_auth_bgm_override = [](const auto&, DfmScreenState) { return std::optional<std::string>("LOGIN"); };
        // The focus is cut to a whole number so that the entry can be compared as text.
        seams.place_camera_over_focus = [rec](engine::Commands&, engine::Entity, glm::vec3 focus) {
            rec->push_back("camera:" + std::to_string(static_cast<int>(focus.x)));
        };
        // Records the read but supplies no dressing, so the scene keeps what its own files hold.
        seams.read_auth_environment = [rec](const auto&, DfmScreenState, std::string_view) {
            rec->push_back("dress");
            return std::optional<AuthSceneEnvironment>{};
        };
        if (trees) {
            seams.load_durizirir_scene = [rec](const auto&, const auto&, auto, const auto&) -> TreeResult {
                rec->push_back("trees:decode");
                // Two placements and one cached type, different numbers on purpose: the spawner's
                // entry "trees:2/1" shows that both reached it and were not swapped.
                DurizIrirSceneLoad load;
                load.cached_types = 1;
                load.placements = {{10.0f, 10.0f, nullptr}, {20.0f, 20.0f, nullptr}};
                return load;
            };
        }
        seams.spawn_durizirir_instances = [rec](engine::Commands&, const DurizIrirTreeCache& cache,
                                                std::span<const DurizIrirPlacement> placements, const auto&,
                                                const auto&) {
            rec->push_back("trees:" + std::to_string(placements.size()) + "/" + std::to_string(cache.cached_types));
        };
        seams.spawn_static_thing_instances = record("static");
        seams.spawn_animated_thing_instances = record("animated");
    }

    // Only stores the path; nothing happens until the next frame. A second call before the loader
    // takes the path replaces the first.
    void request(std::string path) { app.world().get_resource_mut<scene_state::PendingSceneLoad>()->path = std::move(path); }
    const SceneLoadProgress& progress() { return *app.world().get_resource<SceneLoadProgress>(); }
    const scene_state::PendingSceneLoad& pending() { return *app.world().get_resource<scene_state::PendingSceneLoad>(); }
    // Null until a scene has been loaded, and the previous scene while another is being prepared.
    const SceneTerrain* scene() { return app.world().get_resource<SceneTerrain>(); }

    // Progress after each frame until the load ends (at most `limit` frames).
    std::vector<float> run_load(int limit = 20) {
        // The frame that ends the load is included, so a complete list closes with 1.0. The limit
        // keeps a load that never ends from hanging the test. The check is an EXPECT because
        // ASSERT needs a function returning void.
        std::vector<float> seen;
        for (int i = 0; i < limit; ++i) {
            EXPECT_TRUE(app.update());
            seen.push_back(progress().progress);
            if (!progress().active) break;
        }
        return seen;
    }
};

// Holds three scenes. 100 is the one treated as the login scene, 200 is the only one with a
// walkability grid (2 × 2, one cell marked), and 300 is plain.
scene_fixture::Files two_scenes() {
    scene_fixture::Files files;
    scene_fixture::add_scene(files, "100");
    scene_fixture::add_scene(files, "200", std::vector<std::string_view>{"..", ".#"});
    scene_fixture::add_scene(files, "300");
    return files;
}

}  // namespace

TEST(SceneLoader, ProgressAndSpawnOrderOfAWholeLoad) {
    // The last two cases make the same calls, and only the progress tells them apart: without a
    // decoder the tree stage still takes its frames and 0.48 appears twice, while the switch jumps
    // from 0.42 straight to 0.68. The lists are compared exactly, so an added or lost frame fails
    // the test.
    struct Case {
        const char* name;
        bool trees;
        const char* skip_trees;
        std::vector<float> progress;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {"trees", true, nullptr, {0.02f, 0.25f, 0.42f, 0.48f, 0.58f, 0.68f, 0.84f, 0.95f, 1.0f},
         {"actors", "terrain", "water", "environment", "audio:none", "camera:128", "trees:decode", "trees:2/1", "static",
          "animated"}},
        {"no tree decoder", false, nullptr, {0.02f, 0.25f, 0.42f, 0.48f, 0.48f, 0.84f, 0.95f, 1.0f},
         {"actors", "terrain", "water", "environment", "audio:none", "camera:128", "static", "animated"}},
        {"trees switched off", true, "1", {0.02f, 0.25f, 0.42f, 0.68f, 0.84f, 0.95f, 1.0f},
         {"actors", "terrain", "water", "environment", "audio:none", "camera:128", "static", "animated"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the loader, so the variable is set before the app is built and unset
        // only after it is gone.
        std::optional<ScopedEnv> skip;
        if (c.skip_trees) skip.emplace("YELN_SKIP_DURIZIRIRS", c.skip_trees);
        Loader loader(two_scenes(), c.trees);
        loader.request("MAP\\200.SCE");
        EXPECT_EQ(loader.run_load(), c.progress) << loader.pending().error.value_or("");
        EXPECT_EQ(*loader.calls, c.calls);
        ASSERT_NE(loader.scene(), nullptr);
        EXPECT_EQ(loader.scene()->scene_path, "MAP\\200.SCE");
        EXPECT_FALSE(loader.scene()->auth_screen);
        EXPECT_EQ(loader.progress().outcome, SceneLoadOutcome::Loaded);
        // The request has been consumed; left in place, it would be taken again on the next frame.
        EXPECT_FALSE(loader.pending().path);
        // The scene has no fog, so the camera's old fog is taken off.
        EXPECT_FALSE(loader.app.world().has<engine::DistanceFog>(loader.camera));
        // The size comes from the two-row grid that two_scenes gives scene 200.
        const auto* nav = loader.app.world().get_resource<scene_navigation::SceneNavigation>();
        ASSERT_NE(nav, nullptr);
        EXPECT_EQ(nav->grid.size, 2u);
        EXPECT_EQ(nav->mirror_x, 256.0f);
    }
}

// The refusal comes in the first frame, before anything is cleared or spawned, and uses up the
// request. Slash direction and letter case must not get a path past the check. The screen decides,
// not the scene alone: the next test loads the same scene at the login screen.
TEST(SceneLoader, LoginSceneIsRefusedDuringGameplayInAnySpelling) {
    Loader loader(two_scenes());
    loader.app.world().get_resource_mut<DfmCurrentScreen>()->screen = DfmScreenState::Gameplay;
    for (const char* path : {"MAP\\100.SCE", "map/100.sce"}) {
        SCOPED_TRACE(path);
        loader.request(path);
        ASSERT_TRUE(loader.app.update());
        EXPECT_EQ(loader.pending().error, std::string(LOGIN_SCENE_REFUSAL));
        EXPECT_FALSE(loader.pending().path);
        EXPECT_FALSE(loader.progress().active);
        EXPECT_EQ(loader.progress().outcome, SceneLoadOutcome::Refused);
        EXPECT_FALSE(loader.progress().scene_path);
    }
    EXPECT_TRUE(loader.calls->empty());
}

TEST(SceneLoader, LoginSceneAtTheLoginScreenIsDressedAndKeepsTheCamera) {
    Loader loader(two_scenes());
    loader.app.world().get_resource_mut<DfmCurrentScreen>()->screen = DfmScreenState::Login;
    loader.request("map/100.sce");
    loader.run_load();
    ASSERT_NE(loader.scene(), nullptr);
    EXPECT_EQ(loader.scene()->auth_screen, DfmScreenState::Login);
    const Calls& calls = *loader.calls;
    // The dressing is read during preparation, before the old actors are removed.
    EXPECT_EQ(calls.front(), "dress");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "audio:LOGIN"), calls.end());
    // At the login screen the camera must not be moved over the scene's focus, so no entry of that
    // kind may appear, whatever its number.
    for (const auto& call : calls) EXPECT_FALSE(call.starts_with("camera:"));
}

TEST(SceneLoader, LoginDressingIsReadOnTheWorkerAndInsertedOnTheMainThread) {
    // Written from the worker and from the main thread, hence the mutex. The optionals tell a seam
    // that never ran from one that saw a default value.
    struct Seen {
        std::mutex lock;
        std::optional<std::thread::id> read_on;
        std::optional<DfmScreenState> screen;
        std::string path;
        std::optional<std::uint32_t> fixed_time_at_sky;  // what the sky spawner saw
    };
    auto seen = std::make_shared<Seen>();
    Loader loader(two_scenes(), /*trees=*/false);
    // Replaces the deterministic pool with a real worker thread; without it the thread comparison
    // below would have no second thread to find.
    loader.app.insert_resource(engine::AsyncComputeTaskPool(1));
    auto& seams = *loader.app.world().get_resource_mut<SceneLoaderSeams>();
    // Returns values that the synthetic scene does not supply, so finding them later proves that
    // they came from here.
    seams.read_auth_environment = [seen](const auto&, DfmScreenState screen, std::string_view path) {
        const std::lock_guard guard(seen->lock);
        seen->read_on = std::this_thread::get_id();
        seen->screen = screen;
        seen->path = std::string(path);
        AuthSceneEnvironment dressing;
        dressing.block.fixed_time = 13;
        dressing.environment.emplace().block.fog_color = 0xFF804000u;
        dressing.global_light.emplace().time = 13.5f;
        return std::optional(std::move(dressing));
    };
    // Stays empty if the block is missing at this point, which makes the comparison with 13 fail
    // when the dressing is put in too late.
    seams.spawn_scene_environment = [seen](engine::Commands&, const PreparedSceneLoad& load) {
        const std::lock_guard guard(seen->lock);
        if (load.terrain.environment_block) seen->fixed_time_at_sky = load.terrain.environment_block->fixed_time;
    };
    // Progress is also inactive before the first frame has taken the request, so the wait below
    // asks for a resident scene as well.
    loader.request("MAP\\100.SCE");
    // The preparation runs as a background task: frames go on until it is done.
    test_support::frames_until([&] { return !loader.progress().active && loader.scene(); },
                               [&] { EXPECT_TRUE(loader.app.update()); }, std::chrono::milliseconds(1));
    ASSERT_NE(loader.scene(), nullptr) << loader.pending().error.value_or("");
    // Taken only after the last frame: the seams lock the same mutex during an update, and holding
    // it across one would block them for good.
    const std::lock_guard guard(seen->lock);
    ASSERT_TRUE(seen->read_on);
    EXPECT_NE(*seen->read_on, std::this_thread::get_id());
    EXPECT_EQ(seen->screen, DfmScreenState::CharacterSelect);
    EXPECT_EQ(seen->path, "MAP\\100.SCE");
    // Put into the record on the main thread before the sky spawned from it.
    EXPECT_EQ(seen->fixed_time_at_sky, 13u);
    // The dressing must also stay in the resident scene after the load, not just be shown to the
    // sky spawner.
    const auto& terrain = loader.scene()->terrain;
    EXPECT_EQ(terrain.environment_block->fixed_time, 13u);
    EXPECT_EQ(terrain.environment->block.fog_color, 0xFF804000u);
    EXPECT_EQ(terrain.global_light->time, 13.5f);
    EXPECT_EQ(loader.scene()->auth_screen, DfmScreenState::CharacterSelect);
}

// The request is spelled differently from the resident path but names the same scene. One frame
// settles it with full progress and no spawner call, and the outcome repeats the path as it was
// requested, so whoever asked can recognise it.
TEST(SceneLoader, ResidentSceneIsSkippedWithAnOutcomeTheLoadingScreenCanEndOn) {
    Loader loader(two_scenes());
    loader.request("MAP\\200.SCE");
    loader.run_load();
    const std::size_t calls_after_load = loader.calls->size();
    // Planted to show that a skipped request clears an old error too.
    loader.app.world().get_resource_mut<scene_state::PendingSceneLoad>()->error = "stale";
    loader.request("map/200.sce");
    ASSERT_TRUE(loader.app.update());
    EXPECT_EQ(loader.progress().outcome, SceneLoadOutcome::AlreadyResident);
    EXPECT_EQ(loader.progress().outcome_path, "map/200.sce");
    EXPECT_EQ(loader.progress().progress, 1.0f);
    EXPECT_FALSE(loader.progress().active);
    EXPECT_FALSE(loader.pending().error);
    EXPECT_EQ(loader.calls->size(), calls_after_load);
}

TEST(SceneLoader, FailedPreparationKeepsTheOldScene) {
    Loader loader(two_scenes());
    loader.request("MAP\\200.SCE");
    loader.run_load();
    // The recorders spawn nothing, so this entity stands in for the old scene's terrain, which a
    // successful load would remove.
    const engine::Entity old_terrain = loader.app.world().spawn(TerrainRoot{});
    const std::size_t calls_after_load = loader.calls->size();

    // There is no file for 999, so the load ends during preparation. The old scene is only torn
    // down at the later base stage, which is why its terrain, its navigation and the call list are
    // all untouched.
    loader.request("MAP\\999.SCE");
    loader.run_load();
    EXPECT_TRUE(loader.pending().error.has_value());
    EXPECT_FALSE(loader.pending().error->empty());
    EXPECT_FALSE(loader.progress().active);
    EXPECT_EQ(loader.progress().outcome, SceneLoadOutcome::Failed);
    EXPECT_EQ(loader.scene()->scene_path, "MAP\\200.SCE");
    EXPECT_TRUE(loader.app.world().is_alive(old_terrain));
    EXPECT_NE(loader.app.world().get_resource<scene_navigation::SceneNavigation>(), nullptr);
    EXPECT_EQ(loader.calls->size(), calls_after_load);

    // The loader takes requests again afterwards.
    loader.request("MAP\\300.SCE");
    loader.run_load();
    EXPECT_EQ(loader.scene()->scene_path, "MAP\\300.SCE");
    EXPECT_FALSE(loader.pending().error);
}

TEST(SceneLoader, RequestsDuringALoadWaitAndOnlyTheLastIsTaken) {
    Loader loader(two_scenes());
    loader.request("MAP\\200.SCE");
    // Two frames bring the load past taking its request but not yet to its end, so the next
    // requests arrive while it is active.
    ASSERT_TRUE(loader.app.update());
    ASSERT_TRUE(loader.app.update());
    const engine::Entity old_terrain = loader.app.world().spawn(TerrainRoot{});
    loader.request("MAP\\100.SCE");
    // Overwrites 100, which is never loaded.
    loader.request("MAP\\300.SCE");
    loader.run_load();
    // The running load is neither cancelled nor redirected. run_load stops on the frame where it
    // ends, so 300 is still waiting at this point.
    EXPECT_EQ(loader.scene()->scene_path, "MAP\\200.SCE");
    EXPECT_FALSE(loader.app.world().is_alive(old_terrain));
    EXPECT_EQ(loader.pending().path, "MAP\\300.SCE");

    loader.run_load();
    EXPECT_EQ(loader.scene()->scene_path, "MAP\\300.SCE");
    EXPECT_EQ(loader.progress().scene_path, "MAP\\300.SCE");
    EXPECT_FALSE(loader.pending().path);
    // 300 has no walkability grid: the navigation of 200 goes with it.
    EXPECT_EQ(loader.app.world().get_resource<scene_navigation::SceneNavigation>(), nullptr);
}

TEST(SceneLoader, WorldSwitchReadsTheProbeVariableOnlyWhenTheFirstIsUnset) {
    struct Case {
        const char* skip_world;
        const char* probe_skip_world;
        bool loads;
    };
    // A set first variable decides even when it says no, so "0" beats the probe's "1". " yes "
    // counts despite its blanks, unlike the local lights switch, which does not trim. A null
    // leaves the variable untouched, so the cases need both to be unset outside the test.
    for (const Case& c : {Case{"0", "1", true}, Case{nullptr, "on", false}, Case{" yes ", nullptr, false}}) {
        SCOPED_TRACE(std::string(c.skip_world ? c.skip_world : "-") + "/" + (c.probe_skip_world ? c.probe_skip_world : "-"));
        std::optional<ScopedEnv> a, b;
        if (c.skip_world) a.emplace("YELN_SKIP_WORLD", c.skip_world);
        if (c.probe_skip_world) b.emplace("YELN_PROBE_SKIP_WORLD", c.probe_skip_world);
        Loader loader(two_scenes());
        loader.request("MAP\\200.SCE");
        loader.run_load();
        EXPECT_EQ(loader.scene() != nullptr, c.loads);
        EXPECT_EQ(loader.progress().outcome, c.loads ? SceneLoadOutcome::Loaded : SceneLoadOutcome::WorldDisabled);
    }
}

TEST(SceneLoader, TerrainSwitchKeepsLightsAndSound) {
    const ScopedEnv skip("YELN_SKIP_TERRAIN", "1");
    Loader loader(two_scenes());
    loader.request("MAP\\200.SCE");
    loader.run_load();
    // Water and environment drop out along with the terrain. The camera still gets the same focus,
    // 128, and trees and things are spawned as usual.
    const Calls expected = {"actors", "audio:none", "camera:128", "trees:decode", "trees:2/1", "static", "animated"};
    EXPECT_EQ(*loader.calls, expected);
}

// What the play in a scene spawned (effects, strikes, numbers) goes with the
// scene: at the next load's base stage, and when the world is left.
TEST(SceneLoader, TransientsGoWithTheOldSceneAndWithTheWorld) {
    Loader loader(two_scenes());
    loader.app.init_state<client_state::ClientState>();
    auto& world = loader.app.world();
    // The state has to be InGame first, since the cleanup checked at the end belongs to leaving
    // it.
    world.get_resource_mut<engine::NextState<client_state::ClientState>>()->set(client_state::ClientState::InGame);
    loader.request("MAP\\200.SCE");
    loader.run_load();
    const engine::Entity effect = world.spawn(SceneTransient{});
    // Has no SceneTransient of its own, so it can only go through its parent.
    const engine::Entity ring = world.spawn(engine::ChildOf{effect});
    // Has neither the marker nor a parent, and so must outlive both the load and the state change.
    const engine::Entity kept = world.spawn(engine::Transform{});

    loader.request("MAP\\300.SCE");
    ASSERT_TRUE(loader.app.update());  // preparation
    EXPECT_TRUE(world.is_alive(effect)) << "the old scene stays until the base stage";
    loader.run_load();
    EXPECT_FALSE(world.is_alive(effect));
    EXPECT_FALSE(world.is_alive(ring)) << "with its children";
    EXPECT_TRUE(world.is_alive(kept));

    // No load is requested from here on, so only the state change can remove this entity, and one
    // frame has to be enough.
    const engine::Entity number = world.spawn(SceneTransient{});
    world.get_resource_mut<engine::NextState<client_state::ClientState>>()->set(
        client_state::ClientState::CharacterSelect);
    ASSERT_TRUE(loader.app.update());
    EXPECT_FALSE(world.is_alive(number)) << "leaving the world";
    EXPECT_TRUE(world.is_alive(kept));
}
