/*
 * Checks how character preview models are turned towards the camera. The system under test takes a
 * focus point from the camera path, the create view or a point ahead of the camera, derives a yaw
 * from the camera's position relative to it, and writes only the rotation of entities marked
 * CharacterPreview. Each app gets its state, focus and view before the update, and the test then
 * reads the Transform back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <engine/app/app.hpp>

#include "hud/character_create_interaction.hpp"

using namespace yeln_client;
using auth_scene::AuthCameraPlayback;
using auth_scene::AuthCreateViewState;
using character_create_interaction::tick_character_preview_orientation;
using client_state::ClientState;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// The yaw a rotation about +Y stands for.
float yaw_of(const engine::Transform& t) {
    // Rotates +Z and measures the result in the XZ plane, so an unrotated model has yaw 0 and one
    // facing +X has pi / 2.
    const glm::vec3 f = t.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    return std::atan2(f.x, f.z);
}

// Holds one entry per update: how many preview transforms counted as changed when the counting
// system ran.
struct Writes {
    std::vector<int> frames;
};
void count_preview_writes(
    engine::Query<engine::Entity, engine::Changed<engine::Transform>, engine::With<character_preview::CharacterPreview>>
        moved,
    engine::ResMut<Writes> writes) {
    writes.write().frames.push_back(static_cast<int>(moved.count()));
}

float wrapped(float a) { return std::remainder(a, 2.0f * PI); }

struct PreviewApp {
    engine::App app;
    engine::Entity camera;
    engine::Entity preview;
    engine::Entity portrait;  // a model without the preview marker

    explicit PreviewApp(ClientState state) {
        app.insert_resource(engine::State<ClientState>(state));
        app.init_resource<AuthCameraPlayback>();
        app.init_resource<AuthCreateViewState>();
        app.add_systems(engine::Update, tick_character_preview_orientation);
        // The camera stands at (0, 5, 10) looking along -Z.
        camera = app.world().spawn(MainCamera{}, engine::Transform::from_xyz(0.0f, 5.0f, 10.0f));
        // The odd position and the scale of 0.5 are there to be preserved: a system that rebuilt
        // the whole Transform would lose them.
        engine::Transform placed = engine::Transform::from_xyz(3.0f, 1.0f, -2.0f);
        placed.scale = glm::vec3(0.5f);
        preview = app.world().spawn(character_preview::CharacterPreview{}, placed);
        portrait = app.world().spawn(engine::Transform::from_xyz(9.0f, 0.0f, 9.0f));
    }
    engine::World& w() { return app.world(); }
    const engine::Transform& at(engine::Entity e) { return *w().get<engine::Transform>(e); }
};

}  // namespace

// Runs the sources of the focus in order of precedence, with a new app for each case so that no
// rotation carries over.
TEST(CharacterPreviewOrientation, ModelsTurnToTheCameraAroundTheFocus) {
    struct Case {
        const char* name;
        ClientState state;
        std::optional<glm::vec3> focus;
        bool view_active;
        float extra_yaw;
        float yaw;  // expected
    };
    // atan2(camera - focus) + pi; the view's target is (10, 0, 10), level with the camera in z.
    const Case cases[] = {
        {"path focus", ClientState::CharacterSelect, glm::vec3(0.0f, 0.0f, 0.0f), false, 0.0f, PI},
        {"path focus wins over the view", ClientState::CharacterCreate, glm::vec3(0.0f, 7.0f, 0.0f), true, 0.25f,
         PI + 0.25f},
        {"create view target with its extra yaw", ClientState::CharacterCreate, std::nullopt, true, 0.5f,
         std::atan2(-10.0f, 0.0f) + PI + 0.5f},
        {"ahead of the camera", ClientState::CharacterSelect, std::nullopt, false, 0.5f, PI},
    };
    // In the second case the path's focus wins, but the active view still adds its 0.25, and the
    // focus height of 7 has no effect. In the third, camera minus target is (-10, 0) in x and z,
    // so the yaw is -pi / 2 + pi + 0.5. In the fourth, the view is inactive and its 0.5 is not
    // added.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewApp t(c.state);
        t.w().get_resource_mut<AuthCameraPlayback>()->focus = c.focus;
        auto& view = *t.w().get_resource_mut<AuthCreateViewState>();
        view.active = c.view_active;
        view.target = {10.0f, 0.0f, 10.0f};
        view.yaw_offset = c.extra_yaw;
        ASSERT_TRUE(t.app.update());
        const auto& moved = t.at(t.preview);
        EXPECT_NEAR(wrapped(yaw_of(moved) - c.yaw), 0.0f, 1e-5f);
        EXPECT_EQ(moved.translation, glm::vec3(3.0f, 1.0f, -2.0f));
        EXPECT_EQ(moved.scale, glm::vec3(0.5f));
        // The identity quaternion, w first: a model without the marker must not turn.
        EXPECT_EQ(t.at(t.portrait).rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

TEST(CharacterPreviewOrientation, NothingTurnsOffTheScreensOrWithoutOneCamera) {
    for (const ClientState state : {ClientState::LoginScreen, ClientState::InGame}) {
        PreviewApp t(state);
        // This focus lies off to the side, so a model that was turned by mistake would clearly
        // leave the identity rotation.
        t.w().get_resource_mut<AuthCameraPlayback>()->focus = glm::vec3(50.0f, 0.0f, 0.0f);
        ASSERT_TRUE(t.app.update());
        EXPECT_EQ(t.at(t.preview).rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    PreviewApp two(ClientState::CharacterSelect);
    two.w().get_resource_mut<AuthCameraPlayback>()->focus = glm::vec3(50.0f, 0.0f, 0.0f);
    // With two main cameras there is no single one to face, so the system must leave the model
    // alone and not pick either.
    two.w().spawn(MainCamera{}, engine::Transform::from_xyz(1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(two.app.update());
    EXPECT_EQ(two.at(two.preview).rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST(CharacterPreviewOrientation, AFacedModelIsNotWrittenAgain) {
    PreviewApp t(ClientState::CharacterSelect);
    t.app.init_resource<Writes>();
    t.app.add_systems(engine::Update, count_preview_writes);
    // Neither focus nor camera moves, so each update arrives at the same yaw.
    t.w().get_resource_mut<AuthCameraPlayback>()->focus = glm::vec3(0.0f);
    ASSERT_TRUE(t.app.update());
    ASSERT_TRUE(t.app.update());
    ASSERT_TRUE(t.app.update());
    // The zeros matter: writing an equal rotation again would still mark the Transform as changed
    // and wake systems that filter on it.
    EXPECT_EQ(t.w().get_resource<Writes>()->frames, (std::vector<int>{1, 0, 0}));
}
