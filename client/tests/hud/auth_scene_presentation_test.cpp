/*
 * Drives the dressing and camera playback of the shared login scene through a small engine app
 * with in-memory settings files. Each test picks a client state and DFM screen, runs frames, then
 * reads back the scene, playback and camera. Three systems run in a fixed chain: the sky and fog
 * are brought in line with the screen, the screen's camera path is loaded, and the playback is
 * advanced. They meet in shared resources (SceneTerrain, AuthCameraPlayback, AuthCreateViewState)
 * and in one camera entity, so a test must set the state and the scene before the frame that
 * should react to them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/audio/audio.hpp>
#include <engine/render/mesh.hpp>

#include "../scene/scene_fixture.hpp"
#include "diagnostics/fly_camera.hpp"
#include "hud/auth_scene.hpp"
#include "scene/scene_environment.hpp"

using namespace yeln_client;
using namespace yeln_client::auth_scene;
using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Login and select dress the sky and fog; create keeps the sky and drops the fog.
scene_fixture::Files settings_files() {
    // A camera row reads time, field of view, eye x y z, target x y z, in file units. The tests
    // below compute their expected positions from these numbers, so changing a row means
    // recomputing them.
    scene_fixture::Files files;
    files["CONFIG\\LOGINSETTING1.TXT"] = bytes_of("cloudtexture\nsky01.dds\nfog\n200 1000 255 128 0\n"
                                                  "camera\n"
                                                  "0 40 100 10 50 110 11 60\n"
                                                  "1 50 100 20 50 110 21 60\n"
                                                  "6 60 200 20 100 210 21 110\n");
    // There is no camera section here, which gives the select screen an empty path. The five fog
    // numbers are complete, so the fog itself is still dressed.
    files["CONFIG\\LOGINSETTING2.TXT"] = bytes_of("cloudtexture\nsky02.dds\nfog\n100 500 0 0 255\n");
    // The fog line stops after four numbers, one short of a full colour. In the camera part only
    // the fifth row differs from the filler rows, so the create test can tell which row was
    // picked.
    files["CONFIG\\LOGINSETTING3.TXT"] = bytes_of("cloudtexture\nsky02.dds\nfog\n100 500 0 0\n"
                                                  "camera\n"
                                                  "0 40 1 1 1 2 2 2\n1 40 1 1 1 2 2 2\n2 40 1 1 1 2 2 2\n"
                                                  "3 40 1 1 1 2 2 2\n4 35 10 20 30 40 50 60\n");
    // The settings name sky01.dds in lower case without a folder; the lookup goes to the
    // upper-case path under MAP, so the entries are stored that way.
    files["MAP\\SKY01.DDS"] = yeln_fixture::solid_rgba_dds(4, 4, {10, 20, 30, 255});
    files["MAP\\SKY02.DDS"] = yeln_fixture::solid_rgba_dds(4, 4, {200, 20, 30, 255});
    return files;
}

// One app with the resources and the camera that the auth scene systems read. It starts on the
// login screen without a SceneTerrain, and the scene comes only with load_login_scene. That lets a
// test check the frames before a scene is resident.
struct PreGameApp {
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
        // The chain fixes the order within a frame. Loading comes before ticking, so the frame
        // that loads a path also advances it: one frame of 0.5 s ends with elapsed at 0.5, not 0.
        app.add_systems(engine::Update, engine::chain(sync_auth_scene_presentation, load_auth_camera_frames,
                                                      tick_auth_camera_playback));
        // The camera starts with DistanceFog so that a test can see the component taken away, and
        // with FlyCamera so that its yaw and pitch can be compared with the Transform.
        camera = w().spawn(MainCamera{}, engine::Transform{}, engine::Projection{}, fly_camera::FlyCamera{},
                           engine::DistanceFog{});
    }
    engine::World& w() { return app.world(); }

    // The login scene as the loader leaves it, dressed for `screen`.
    void load_login_scene(DfmScreenState screen) {
        scene_loader::SceneTerrain scene;
        scene.scene_path = std::string(LOGIN_SCENE);
        scene.terrain.scene_path = scene.scene_path;
        // The expected positions use the same two numbers: file coordinates are divided by 5, and
        // x is then taken from 256.
        scene.extent = {5.0f, 0.0f, 256.0f, 256.0f};
        scene.auth_screen = screen;
        w().insert_resource(std::move(scene));
    }
    // Sets both halves of the screen choice, since the client state and the DFM screen are
    // separate resources. Nothing reacts until the next frame.
    void show(ClientState state, DfmScreenState screen) {
        w().insert_resource(engine::State<ClientState>(state));
        w().get_resource_mut<DfmCurrentScreen>()->screen = screen;
    }
    // Time is advanced before the update, so the systems see dt as this frame's step. The default
    // of 0 runs them without moving a path. A failed ASSERT here leaves only this helper, not the
    // test that called it.
    void frame(float dt = 0.0f) {
        w().get_resource_mut<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(dt)));
        ASSERT_TRUE(app.update());
    }
    // Needs load_login_scene, or another inserted scene, first: the pointer is dereferenced
    // without a check.
    const scene_loader::SceneTerrain& scene() { return *w().get_resource<scene_loader::SceneTerrain>(); }
    const AuthCameraPlayback& playback() { return *w().get_resource<AuthCameraPlayback>(); }
    const engine::Transform& eye() { return *w().get<engine::Transform>(camera); }
    // Returns the entities and not just a count, so comparing two results tells a sky that was
    // kept from one that was despawned and built again.
    std::vector<engine::Entity> environment_roots() {
        std::vector<engine::Entity> out;
        for (auto e : engine::query<engine::Entity, engine::With<SceneEnvironmentRoot>>(w())) out.push_back(e);
        return out;
    }
};

}  // namespace

// Uses hand-spawned sky and music roots to see when the old dressing is thrown away. Changes that
// keep the look must leave them alive, and a real change must despawn both.
TEST(AuthScenePresentation, ScreenChangesRedressTheResidentSceneInPlace) {
    PreGameApp t(settings_files());
    t.load_login_scene(DfmScreenState::Login);
    const auto old_sky = t.w().spawn(SceneEnvironmentRoot{});
    const auto old_music = t.w().spawn(SceneAudioRoot{});
    t.frame();
    // The loader dressed it for the login screen already; the server list looks the same.
    t.show(ClientState::LoginScreen, DfmScreenState::ServerSelect);
    t.frame();
    EXPECT_TRUE(t.w().is_alive(old_sky));
    EXPECT_TRUE(t.w().is_alive(old_music));
    // The recorded screen stays Login although ServerSelect is showing, because the two share one
    // look and no redress took place.
    EXPECT_EQ(t.scene().auth_screen, DfmScreenState::Login);

    t.show(ClientState::CharacterSelect, DfmScreenState::CharacterSelect);
    t.frame();
    EXPECT_EQ(t.scene().auth_screen, DfmScreenState::CharacterSelect);
    EXPECT_FALSE(t.w().is_alive(old_sky));
    EXPECT_FALSE(t.w().is_alive(old_music));
    ASSERT_TRUE(t.scene().terrain.environment);
    // The name sky02.dds from the file has become the full upper-case path.
    EXPECT_EQ(t.scene().terrain.environment->layers.at(0).path, "MAP\\SKY02.DDS");
    // The file's colour is 0 0 255, and the stored word is opaque with 0x80 where 255 was given. A
    // raw copy of the channel would fail here.
    EXPECT_EQ(t.scene().terrain.environment->block.fog_color, 0xFF000080u);
    const auto sky = t.environment_roots();
    // Exactly one root shows that the new sky took the place of the old one and was not added
    // beside it.
    ASSERT_EQ(sky.size(), 1u);
    const auto* fog = t.w().get<engine::DistanceFog>(t.camera);
    ASSERT_NE(fog, nullptr);
    EXPECT_GT(fog->end, fog->start);
    EXPECT_EQ(fog->color.a, 1.0);

    // Applied once per change.
    t.frame();
    // The same entity must still be there. A redress on every frame would give a new one and fail.
    EXPECT_EQ(t.environment_roots(), sky);

    // Four fog numbers: the sky stays dressed, the camera's fog goes.
    t.show(ClientState::CharacterCreate, DfmScreenState::CharacterCreate);
    t.frame();
    EXPECT_EQ(t.scene().auth_screen, DfmScreenState::CharacterCreate);
    EXPECT_EQ(t.environment_roots().size(), 1u);
    // Both screens name sky02.dds, yet the root is a new entity: a change of screen rebuilds the
    // sky even when its texture stays the same.
    EXPECT_NE(t.environment_roots(), sky);
    EXPECT_FALSE(t.w().has<engine::DistanceFog>(t.camera));

    // In the world nothing is dressed, whatever scene is resident.
    t.show(ClientState::InGame, DfmScreenState::Gameplay);
    // Taken before the frame, so the comparison covers just the frame that runs in the world
    // state.
    const auto kept = t.environment_roots();
    t.frame();
    EXPECT_EQ(t.environment_roots(), kept);
}

// Covers two cases in which the environment must not change: the screen's settings file is absent,
// or the resident scene is not the login scene.
TEST(AuthScenePresentation, OtherScenesAndAMissingSettingsFileAreLeftAlone) {
    PreGameApp t(scene_fixture::Files{});
    t.load_login_scene(DfmScreenState::Login);
    t.show(ClientState::CharacterSelect, DfmScreenState::CharacterSelect);
    t.frame();
    // Missing file: the screen is recorded, the environment stays as it was.
    EXPECT_EQ(t.scene().auth_screen, DfmScreenState::CharacterSelect);
    EXPECT_FALSE(t.scene().terrain.environment);
    EXPECT_FALSE(t.scene().terrain.environment_block);

    // auth_screen is left unset on this scene. It must still be unset after the frame, which shows
    // that the sync system passed over it.
    scene_loader::SceneTerrain other;
    other.scene_path = "MAP\\200.SCE";
    t.w().insert_resource(std::move(other));
    t.show(ClientState::CharacterCreate, DfmScreenState::CharacterCreate);
    t.frame();
    EXPECT_FALSE(t.scene().auth_screen);
    // No path is loaded over another scene: the playback still holds the select screen's.
    EXPECT_EQ(t.playback().screen, DfmScreenState::CharacterSelect);
}

// Follows one path through its whole life: no scene, loading, interpolation, the last key, the
// handover of the camera and the reset in the world.
TEST(AuthCameraPlayback, TheLoginPathFliesOnceThenFreesTheCamera) {
    PreGameApp t(settings_files());
    EXPECT_FALSE(t.playback().is_ready_for(DfmScreenState::Login));
    t.frame();  // no scene yet
    EXPECT_FALSE(t.playback().screen);
    t.load_login_scene(DfmScreenState::Login);
    t.frame(0.5f);
    const auto& p = t.playback();
    // All three rows are kept, with their times 0, 1 and 6 as seconds on the path.
    ASSERT_EQ(p.frames.size(), 3u);
    EXPECT_TRUE(p.is_ready_for(DfmScreenState::Login));
    EXPECT_FALSE(p.is_ready_for(DfmScreenState::CharacterSelect));
    EXPECT_EQ(p.elapsed, 0.5f);
    EXPECT_FALSE(p.finished);
    // Halfway between the first two keys; x mirrored about 256, divided by 5,
    // the login targets one unit lower.
    EXPECT_NEAR(t.eye().translation.x, 256.0f - 20.0f, 1e-4f);
    EXPECT_NEAR(t.eye().translation.y, 3.0f, 1e-4f);
    EXPECT_NEAR(t.eye().translation.z, 10.0f, 1e-4f);
    const auto& perspective = std::get<engine::PerspectiveProjection>(t.w().get<engine::Projection>(t.camera)->kind);
    // The two keys have 40 and 50 degrees, so halfway is 45; the factor turns degrees into the
    // radians the projection holds.
    EXPECT_NEAR(perspective.fov, 45.0f * 0.017453292f, 1e-6f);
    // Target y is (11 + 21) / 2 = 16 in the file. The login path lowers it by one file unit to 15,
    // which gives 3; without that it would be 3.2.
    const glm::vec3 target{256.0f - 22.0f, 3.0f, 12.0f};
    const glm::vec3 look = glm::normalize(target - t.eye().translation);
    EXPECT_NEAR(glm::dot(t.eye().forward(), look), 1.0f, 1e-5f);
    // The fly camera's angles must describe the same direction as the Transform, although the path
    // is what moves the camera.
    const auto* fly = t.w().get<fly_camera::FlyCamera>(t.camera);
    EXPECT_NEAR(glm::dot(fly_camera::view_direction(fly->yaw, fly->pitch), look), 1.0f, 1e-5f);
    ASSERT_TRUE(p.focus);
    EXPECT_NEAR(p.focus->x, target.x, 1e-4f);

    // Eleven steps after the first 0.5 s make 12 * 0.5 = 6 s, exactly the time of the last key.
    for (int i = 0; i < 11; ++i) t.frame(0.5f);  // 6 s: the last key
    EXPECT_TRUE(t.playback().finished);
    EXPECT_NEAR(t.eye().translation.x, 256.0f - 40.0f, 1e-4f);
    EXPECT_NEAR(t.eye().translation.z, 20.0f, 1e-4f);

    // The path is over: the fly camera owns the camera.
    t.w().get_mut<engine::Transform>(t.camera).write().translation = {1.0f, 2.0f, 3.0f};
    t.frame(0.5f);
    EXPECT_EQ(t.eye().translation, glm::vec3(1.0f, 2.0f, 3.0f));
    // A path stays ready after it has finished: readiness asks whether the frames of that screen
    // are loaded, not whether they are still playing.
    EXPECT_TRUE(t.playback().is_ready_for(DfmScreenState::Login));

    // The world resets the playback, so a return starts the path again.
    t.show(ClientState::InGame, DfmScreenState::Gameplay);
    t.frame(0.5f);
    EXPECT_TRUE(t.playback().frames.empty());
    EXPECT_FALSE(t.playback().screen);
    EXPECT_FALSE(t.playback().focus);
    EXPECT_FALSE(t.playback().scene_path);
    EXPECT_TRUE(t.playback().finished);
}

// Covers the two paths that never run over time: one with no keys and one with a single key.
// Afterwards the create view overrides the single key.
TEST(AuthCameraPlayback, SelectWithoutAFileAndCreateHoldingStill) {
    PreGameApp t(settings_files());
    t.load_login_scene(DfmScreenState::CharacterSelect);
    t.show(ClientState::CharacterSelect, DfmScreenState::CharacterSelect);
    t.frame(0.5f);
    // No select file here: an empty path is finished at once and never ready.
    EXPECT_EQ(t.playback().screen, DfmScreenState::CharacterSelect);
    EXPECT_TRUE(t.playback().frames.empty());
    EXPECT_TRUE(t.playback().finished);
    EXPECT_FALSE(t.playback().is_ready_for(DfmScreenState::CharacterSelect));

    t.show(ClientState::CharacterCreate, DfmScreenState::CharacterCreate);
    t.frame(0.5f);
    ASSERT_EQ(t.playback().frames.size(), 1u);
    // Copied, because later frames run the systems again and the last check still compares with
    // this key.
    const AuthCameraFrame still = t.playback().frames[0];
    // The row carries time 4 in the file but is kept with time 0, as the only key of a still path.
    EXPECT_EQ(still.time, 0.0f);
    EXPECT_EQ(still.fov_degrees, 35.0f);
    // From 40 50 60: 256 - 40 / 5 = 248, 50 / 5 = 10 and 60 / 5 = 12. The one-unit lowering of the
    // login targets is not applied.
    EXPECT_EQ(still.target, glm::vec3(256.0f - 8.0f, 10.0f, 12.0f));  // as written on this screen
    EXPECT_TRUE(t.playback().is_ready_for(DfmScreenState::CharacterCreate));
    // A single key finishes in the frame that loads it, and the camera is still placed by it, as
    // the next check shows.
    EXPECT_TRUE(t.playback().finished);
    EXPECT_NEAR(t.eye().translation.x, 256.0f - 2.0f, 1e-4f);

    // An active create view takes the camera; one with no length is ignored.
    auto& view = *t.w().get_resource_mut<AuthCreateViewState>();
    view.active = true;
    view.position = {10.0f, 5.0f, 0.0f};
    view.target = {10.0f, 5.0f, 4.0f};
    view.distance_factor = 1.5f;
    view.fov_degrees = 30.0f;
    t.frame(0.5f);
    // The eye keeps its direction from the target while the distance is scaled. The offset is (0,
    // 0, -4), times 1.5 is (0, 0, -6), and from z = 4 that puts the eye at -2.
    EXPECT_NEAR(glm::length(t.eye().translation - glm::vec3(10.0f, 5.0f, -2.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(t.playback().focus, glm::vec3(10.0f, 5.0f, 4.0f));
    const auto* fly = t.w().get<fly_camera::FlyCamera>(t.camera);
    // The view looks from z = -2 towards z = 4 at one height, along +Z, which is zero yaw and zero
    // pitch.
    EXPECT_NEAR(fly->yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(fly->pitch, 0.0f, 1e-6f);

    // With eye and target in one place there is no direction to look in, so the view is passed
    // over although it is still active.
    t.w().get_resource_mut<AuthCreateViewState>()->position = view.target;
    // The still path had already finished and would not write the camera again. Opening it once
    // more lets the next frame show that the camera falls back to the path.
    t.w().get_resource_mut<AuthCameraPlayback>()->finished = false;
    t.frame(0.5f);
    EXPECT_EQ(t.playback().focus, still.target);
    EXPECT_NEAR(t.eye().translation.x, 256.0f - 2.0f, 1e-4f);
}
