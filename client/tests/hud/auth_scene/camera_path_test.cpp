/*
 * Checks the pre-game camera in two layers. First come plain functions: text is parsed into keys
 * in world units, and a list of keys is sampled at a time. The playback tests then run the systems
 * inside a PreGameApp, where a frame loads the keys for the current screen, advances the elapsed
 * time and writes the camera's transform, projection and fly angles. The playback resource carries
 * state between frames, so the steps within those tests depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

#include "diagnostics/fly_camera.hpp"
#include "hud/auth_scene/camera_path.hpp"
#include "pre_game_app.hpp"

using namespace yeln_client;
using namespace yeln_client::auth_scene;
using namespace pre_game_app;

TEST(AuthCameraPath, KeysFromTheCameraSection) {
    const LegacyToWorld to_world{2.0f, 100.0f};
    // x is scaled and then mirrored about the second number: 100 - 10 / 2 = 95. y and z are just
    // divided, 4 / 2 = 2 and 6 / 2 = 3.
    EXPECT_EQ(to_world({10.0f, 4.0f, 6.0f}), glm::vec3(95.0f, 2.0f, 3.0f));
    // A key is time, field of view, position and target, eight numbers in all; the word x is
    // skipped rather than counted. The fog lines between the two camera sections must not become
    // keys, and the second section continues the same path.
    const std::string_view text = "fog\n1 2 3 4 5 6 7 8\n"
                                  "Camera\n"
                                  "0 45 10 4 6 20 9 8 99 // extra numbers are ignored\n"
                                  "1 50 x 10 4 6 20 9 8\n"
                                  "fog\n"
                                  "9 9 9 9 9 9 9 9\n"
                                  "CAMERA\n"
                                  "2 55 0 0 0 2 3 4\n"
                                  "3 60 0 0 0 2 3\n"
                                  "4 65 0 0 0 2 3 4\n";
    struct Case {
        DfmScreenState screen;
        float target_y;  // of the first key
    };
    // The first target's y of 9 becomes 9 / 2 = 4.5 on character select, but the login and server
    // screens first lower it by one file unit: (9 - 1) / 2 = 4.
    for (const Case c : {Case{DfmScreenState::Login, 4.0f}, Case{DfmScreenState::ServerSelect, 4.0f},
                         Case{DfmScreenState::CharacterSelect, 4.5f}}) {
        const auto frames = parse_auth_camera_frames(text, c.screen, to_world);
        ASSERT_EQ(frames.size(), 3u);  // the seven-number line ends the path
        EXPECT_EQ(frames[0], (AuthCameraFrame{0.0f, 45.0f, {95.0f, 2.0f, 3.0f}, {90.0f, c.target_y, 4.0f}}));
        EXPECT_EQ(frames[1].time, 1.0f);
        EXPECT_EQ(frames[1].fov_degrees, 50.0f);
        EXPECT_EQ(frames[2].time, 2.0f);
    }
    EXPECT_TRUE(parse_auth_camera_frames("camera\n0 45 1e38 0 0 0 0 0\n", DfmScreenState::Login,
                                         legacy_to_world({0.0f, 0.0f, 0.0f, 0.0f}))
                    .empty());
}

TEST(AuthCameraPath, Sampling) {
    const std::vector<AuthCameraFrame> path = {
        {0.0f, 40.0f, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}},
        {2.0f, 60.0f, {2.0f, 4.0f, 0.0f}, {10.0f, 2.0f, 0.0f}},
        {5.0f, 30.0f, {8.0f, 4.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
    };
    struct Case {
        float elapsed;
        float fov;
        glm::vec3 position;
        glm::vec3 target;
    };
    // Times before the first key or after the last hold that key. At 3.5 the sample lies (3.5 - 2)
    // / (5 - 2) = 0.5 into the second span, so the field of view is halfway from 60 to 30, which
    // is 45.
    const Case cases[] = {
        {-1.0f, 40.0f, {0, 0, 0}, {10, 0, 0}}, {0.0f, 40.0f, {0, 0, 0}, {10, 0, 0}},
        {1.0f, 50.0f, {1, 2, 0}, {10, 1, 0}},  {3.5f, 45.0f, {5, 4, 0}, {5, 2, 0}},
        {6.0f, 30.0f, {8, 4, 0}, {0, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        const auto s = sample_auth_camera_path(path, c.elapsed);
        ASSERT_TRUE(s);
        EXPECT_FLOAT_EQ(s->fov_degrees, c.fov);
        EXPECT_EQ(s->position, c.position);
        EXPECT_EQ(s->target, c.target);
    }
    // An empty path gives no value, while a single key still holds long after its own time.
    EXPECT_FALSE(sample_auth_camera_path({}, 1.0f));
    EXPECT_EQ(sample_auth_camera_path(std::span(path).first(1), 9.0f)->position, path[0].position);

    // Two keys at one time: the later one is there at once, never a division by zero.
    const std::vector<AuthCameraFrame> jump = {{1.0f, 40.0f, {0, 0, 0}, {1, 0, 0}}, {1.0f, 60.0f, {5, 0, 0}, {6, 0, 0}},
                                               {1.0f, 70.0f, {9, 0, 0}, {9, 1, 0}}};
    const auto s = sample_auth_camera_path(jump, 1.0f + 1e-6f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->position, glm::vec3(9, 0, 0));
    EXPECT_TRUE(std::isfinite(s->fov_degrees));
}

TEST(AuthCameraPlayback, TheLoginPathFliesOnceThenFreesTheCamera) {
    PreGameApp t(settings_files());
    EXPECT_FALSE(t.playback().is_ready_for(DfmScreenState::Login));
    t.frame();  // no scene yet
    EXPECT_FALSE(t.playback().screen);
    t.load_login_scene(DfmScreenState::Login);
    // The first frame with a scene both loads the keys and advances by its own 0.5 s, because
    // loading runs before the tick.
    t.frame(0.5f);
    const auto& p = t.playback();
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
    EXPECT_NEAR(perspective.fov, 45.0f * 0.017453292f, 1e-6f);
    const glm::vec3 target{256.0f - 22.0f, 3.0f, 12.0f};
    const glm::vec3 look = glm::normalize(target - t.eye().translation);
    EXPECT_NEAR(glm::dot(t.eye().forward(), look), 1.0f, 1e-5f);
    // The fly camera's yaw and pitch follow the path too; with stale angles the view would jump
    // once the fly camera takes over.
    const auto* fly = t.w().get<fly_camera::FlyCamera>(t.camera);
    EXPECT_NEAR(glm::dot(fly_camera::view_direction(fly->yaw, fly->pitch), look), 1.0f, 1e-5f);
    ASSERT_TRUE(p.focus);
    EXPECT_NEAR(p.focus->x, target.x, 1e-4f);

    for (int i = 0; i < 11; ++i) t.frame(0.5f);  // 6 s: the last key
    EXPECT_TRUE(t.playback().finished);
    EXPECT_NEAR(t.eye().translation.x, 256.0f - 40.0f, 1e-4f);
    EXPECT_NEAR(t.eye().translation.z, 20.0f, 1e-4f);

    // The path is over: the fly camera owns the camera.
    t.w().get_mut<engine::Transform>(t.camera).write().translation = {1.0f, 2.0f, 3.0f};
    t.frame(0.5f);
    EXPECT_EQ(t.eye().translation, glm::vec3(1.0f, 2.0f, 3.0f));
    // Ready stays true after the end: it asks whether keys are loaded for this screen, not whether
    // the path is still running.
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

TEST(AuthCameraPlayback, SelectWithoutAFileAndCreateHoldingStill) {
    // LOGINSETTING2.TXT in the fixture has no camera section, so character select gets no keys
    // from it.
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
    // Of the five keys in LOGINSETTING3.TXT, the one at time 4 is kept and its time set to 0,
    // giving a single still frame that is finished at once.
    ASSERT_EQ(t.playback().frames.size(), 1u);
    const AuthCameraFrame still = t.playback().frames[0];
    EXPECT_EQ(still.time, 0.0f);
    EXPECT_EQ(still.fov_degrees, 35.0f);
    EXPECT_EQ(still.target, glm::vec3(256.0f - 8.0f, 10.0f, 12.0f));  // as written on this screen
    EXPECT_TRUE(t.playback().is_ready_for(DfmScreenState::CharacterCreate));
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
    // The factor stretches the line from target to position: z = 4 + (0 - 4) * 1.5 = -2. Looking
    // along +z from there is yaw 0 and pitch 0.
    EXPECT_NEAR(glm::length(t.eye().translation - glm::vec3(10.0f, 5.0f, -2.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(t.playback().focus, glm::vec3(10.0f, 5.0f, 4.0f));
    const auto* fly = t.w().get<fly_camera::FlyCamera>(t.camera);
    EXPECT_NEAR(fly->yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(fly->pitch, 0.0f, 1e-6f);

    t.w().get_resource_mut<AuthCreateViewState>()->position = view.target;
    // Clearing finished lets the tick place the still key again; otherwise the eye would stay
    // where the create view left it.
    t.w().get_resource_mut<AuthCameraPlayback>()->finished = false;
    t.frame(0.5f);
    EXPECT_EQ(t.playback().focus, still.target);
    EXPECT_NEAR(t.eye().translation.x, 256.0f - 2.0f, 1e-4f);
}
