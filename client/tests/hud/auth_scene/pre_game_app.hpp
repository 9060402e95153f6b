/*
 * Builds an engine app around game data made from the given files and offers a few steps to drive
 * it. A test picks the screen with show or load_login_scene, then calls frame, which moves the
 * clock and runs one update; the accessors read the outcome back from the world. The three systems
 * share the resident scene, the current screen and the playback resource.
 */
#pragma once
// A headless app running the login scene's presentation and camera systems
// over settings files built in code: login and select dress the scene,
// login and create carry a camera path.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/audio/audio.hpp>
#include <engine/render/mesh.hpp>

#include "../../scene/scene_fixture.hpp"
#include "hud/auth_scene/camera_path.hpp"
#include "hud/auth_scene/settings.hpp"
#include "scene/scene_environment.hpp"

namespace pre_game_app {

using namespace yeln_client;
using namespace yeln_client::auth_scene;
using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Login and select dress the sky and fog; create keeps the sky and drops the fog.
inline scene_fixture::Files settings_files() {
    scene_fixture::Files files;
    files["CONFIG\\LOGINSETTING1.TXT"] = bytes_of("cloudtexture\nsky01.dds\nfog\n200 1000 255 128 0\n"
                                                  "camera\n"
                                                  "0 40 100 10 50 110 11 60\n"
                                                  "1 50 100 20 50 110 21 60\n"
                                                  "6 60 200 20 100 210 21 110\n");
    files["CONFIG\\LOGINSETTING2.TXT"] = bytes_of("cloudtexture\nsky02.dds\nfog\n100 500 0 0 255\n");
    // Four fog numbers are one short of near, far and three colours, which leaves this screen
    // without fog. The first four keys share one view and the last differs, so a test can tell
    // which one was kept.
    files["CONFIG\\LOGINSETTING3.TXT"] = bytes_of("cloudtexture\nsky02.dds\nfog\n100 500 0 0\n"
                                                  "camera\n"
                                                  "0 40 1 1 1 2 2 2\n1 40 1 1 1 2 2 2\n2 40 1 1 1 2 2 2\n"
                                                  "3 40 1 1 1 2 2 2\n4 35 10 20 30 40 50 60\n");
    files["MAP\\SKY01.DDS"] = yeln_fixture::solid_rgba_dds(4, 4, {10, 20, 30, 255});
    files["MAP\\SKY02.DDS"] = yeln_fixture::solid_rgba_dds(4, 4, {200, 20, 30, 255});
    return files;
}

struct PreGameApp {
    // Declared before app and so destroyed after it: the data outlives the catalog resource that
    // was built from it.
    scene_fixture::GameData data;
    engine::App app;
    engine::Entity camera;

    explicit PreGameApp(scene_fixture::Files files) : data(scene_fixture::make_game_data(std::move(files))) {
        app.insert_resource(engine::Time<>{});
        app.insert_resource(scene_state::DurizIrirCatalog{data.dir.path(), data.catalog});
        app.insert_resource(engine::State<ClientState>(ClientState::LoginScreen));
        app.insert_resource(DfmCurrentScreen{DfmScreenState::Login});
        app.init_resource<AuthCameraPlayback>();
        app.init_resource<AuthCreateViewState>();
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<engine::Assets<scene_environment::SceneEnvironmentMaterial>>();
        app.init_resource<engine::Assets<engine::AudioSource>>();
        // The order matters: keys must be loaded before the tick, or a new screen's path would
        // start one frame late.
        app.add_systems(engine::Update, engine::chain(sync_auth_scene_presentation, load_auth_camera_frames,
                                                      tick_auth_camera_playback));
        camera = w().spawn(MainCamera{}, engine::Transform{}, engine::Projection{}, fly_camera::FlyCamera{},
                           engine::DistanceFog{});
    }
    engine::World& w() { return app.world(); }

    // The login scene as the loader leaves it, dressed for `screen`.
    void load_login_scene(DfmScreenState screen) {
        scene_loader::SceneTerrain scene;
        scene.scene_path = std::string(LOGIN_SCENE);
        scene.terrain.scene_path = scene.scene_path;
        // With this extent a file x of 100 lands at 256 - 100 / 5 = 236.
        scene.extent = {5.0f, 0.0f, 256.0f, 256.0f};
        // Marks the scene as already dressed for this screen, so the presentation has nothing to
        // apply until a screen with other settings shows.
        scene.auth_screen = screen;
        w().insert_resource(std::move(scene));
    }
    void show(ClientState state, DfmScreenState screen) {
        // The state is replaced outright, with no transition in between, so the next frame sees
        // the state and the screen change together.
        w().insert_resource(engine::State<ClientState>(state));
        w().get_resource_mut<DfmCurrentScreen>()->screen = screen;
    }
    void frame(float dt = 0.0f) {
        w().get_resource_mut<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(dt)));
        // ASSERT_TRUE leaves this helper, not the test that called it, so a failed update is
        // reported and the test goes on.
        ASSERT_TRUE(app.update());
    }
    // Needs a scene inserted first, since the pointer is used without a check.
    const scene_loader::SceneTerrain& scene() { return *w().get_resource<scene_loader::SceneTerrain>(); }
    const AuthCameraPlayback& playback() { return *w().get_resource<AuthCameraPlayback>(); }
    const engine::Transform& eye() { return *w().get<engine::Transform>(camera); }
    // Returns entity ids, so comparing two results tells a kept sky from a rebuilt one.
    std::vector<engine::Entity> environment_roots() {
        std::vector<engine::Entity> out;
        for (auto e : engine::query<engine::Entity, engine::With<SceneEnvironmentRoot>>(w())) out.push_back(e);
        return out;
    }
};


}  // namespace pre_game_app
