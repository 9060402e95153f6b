// Material animations: the pulse and scroll tables, looping periods, colour
// raising, card scales and axes; in a headless app, hidden entities pause,
// the first run does not advance, shared materials follow their first
// entity, and animated scene materials write their registry frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include <engine/app/app.hpp>

#include "scene/scrolling_uv.hpp"

namespace {

using namespace yeln_client::scrolling_uv;
using yeln_client::animated_scene_material::AnimatedSceneFrameRegistry;
using yeln_client::animated_scene_material::AnimatedSceneMaterial;

// With a rate of 0.8 the period is 1 / 0.8 = 1.25 s. Halfway, at 0.625 s, the scale is 1 - 0.5 *
// 0.35 = 0.825; just before the end it is near 0.65, and at 1.25 s it jumps back to 1.
TEST(MaterialAnimationRules, PulseIsASawtoothFromOneTowardsTheMinimum) {
    struct Case {
        float t, scale;
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.625f, 0.825f}, {1.2499f, 0.65f}, {1.25f, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(pulse_scale(PulsingUv{0.8f, 0.65f, c.t}), c.scale, 2e-4f) << c.t;
    // The scale is taken about the middle of the texture, so the offset is (1 - 0.8) / 2 = 0.1 on
    // both axes. glm stores columns first, which puts the offset in m[2].
    const glm::mat3 m = pulse_uv_transform(0.8f);
    EXPECT_FLOAT_EQ(m[0][0], 0.8f);
    EXPECT_FLOAT_EQ(m[2][0], 0.1f);
    EXPECT_FLOAT_EQ(m[2][1], 0.1f);
}

// Going up, 0.99 + 0.5 = 1.49 wraps to 0.49; going down, 0.1 - 0.5 = -0.4 wraps to 0.6.
TEST(MaterialAnimationRules, ScrollWrapsIntoTheUnitRangeBothWays) {
    const glm::vec2 up = advance_scroll({0.0f, 0.99f}, {0.0f, 0.5f}, 1.0f);
    EXPECT_NEAR(up.y, 0.49f, 1e-5f);
    const glm::vec2 down = advance_scroll({0.1f, 0.0f}, {-0.5f, 0.0f}, 1.0f);
    EXPECT_NEAR(down.x, 0.6f, 1e-5f);
    EXPECT_GE(wrap_unit(-3.25f), 0.0f);
    // In float, 1 - 1e-9 rounds to exactly 1, so a plain "x - floor(x)" would leave the half-open
    // range here.
    EXPECT_LT(wrap_unit(-1e-9f), 1.0f);
}

TEST(MaterialAnimationRules, LoopingPeriodsAndTheFirstRun) {
    const LoopingMaterialAnimation two{2.0f};
    // 1.5 + 1 = 2.5 wraps to 0.5 in a period of 2. On a first run the step is dropped and 1.5
    // stays as it is.
    EXPECT_FLOAT_EQ(advance_elapsed(1.5f, 1.0f, false, &two), 0.5f);
    EXPECT_FLOAT_EQ(advance_elapsed(1.5f, 1.0f, true, &two), 1.5f);
    // A period that is zero, negative, infinite or NaN means no looping: the time simply grows to
    // 2.5.
    for (const float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        const LoopingMaterialAnimation p{bad};
        EXPECT_FLOAT_EQ(advance_elapsed(1.5f, 1.0f, false, &p), 2.5f) << bad;
    }
}

TEST(MaterialAnimationRules, ColourAlphaIsRaisedScaledAndCapped) {
    MaterialColorAnimation a;
    // One key with four values, red, green, blue and alpha, gives a constant colour whatever the
    // time is.
    a.track.keys = {0.0f};
    a.track.values = {0.5f, 0.5f, 0.5f, 0.2f};
    a.min_alpha = 0.4f;
    EXPECT_FLOAT_EQ(animated_color(a, true).a, 0.4f);
    // Alpha becomes 0.9 * 1.15 = 1.035 and is capped at 1, while red becomes 0.5 * 1.35 = 0.675.
    a.track.values[3] = 0.9f;
    a.alpha_scale = 1.15f;
    a.color_scale = 1.35f;
    const glm::vec4 c = animated_color(a, true);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_FLOAT_EQ(c.r, 0.675f);
    // A NaN alpha must not reach the material. It is replaced by the minimum before scaling, which
    // gives 0.4 * 1.15 = 0.46.
    a.track.values[3] = std::nanf("");
    EXPECT_FLOAT_EQ(animated_color(a, true).a, std::min(0.4f * 1.15f, 1.0f));
}

TEST(MaterialAnimationRules, CardsScaleWithAFloorAndSpinAboutTheirAxis) {
    CardMaterialAnimation card;
    // A track value of zero would flatten the card to nothing; the floor keeps x and z at a usable
    // size, and y is not scaled.
    card.scale_track = MaterialTrack2D{{0.0f}, {0.0f, 0.0f}};
    const CardPose flat = card_scalar_pose(card, false);
    EXPECT_NEAR(flat.scale.x, 11500.0f, 0.5f);
    EXPECT_FLOAT_EQ(flat.scale.y, 1.0f);
    EXPECT_NEAR(flat.scale.z, 11500.0f, 0.5f);

    AuthoredEffectCardAnimation authored;
    // A zero axis cannot be normalised, so z is used instead. The check takes the absolute value
    // because a rotation can be written with its axis pointing either way.
    authored.axis = glm::vec3(0.0f);
    authored.rotation_track = MaterialTrack1D{{0.0f}, {1.0f}};
    const CardPose spun = authored_card_pose(authored, false, glm::vec3(0.0f), std::nullopt);
    const glm::vec3 axis = glm::axis(spun.rotation);
    EXPECT_NEAR(std::abs(axis.z), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::angle(spun.rotation), 1.0f, 1e-5f);
    // Facing a camera straight along +x turns the axis onto +x.
    authored.axis = {0.0f, 0.0f, 1.0f};
    // Without the track, the facing turn is the only rotation left to measure.
    authored.rotation_track.reset();
    authored.face_camera = true;
    const CardPose facing = authored_card_pose(authored, false, glm::vec3(0.0f), glm::vec3(5.0f, 0.0f, 0.0f));
    const glm::vec3 turned = facing.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(turned.x, 1.0f, 1e-5f);
}

// The value is trimmed, so " 0 " switches off, but the spelling is matched exactly: "OFF" counts
// and "Off" does not. With no value the switch is on.
TEST(MaterialAnimationRules, DedupSwitchSpellings) {
    EXPECT_TRUE(dedupe_from_switch(std::nullopt));
    EXPECT_FALSE(dedupe_from_switch(" 0 "));
    EXPECT_FALSE(dedupe_from_switch("OFF"));
    EXPECT_TRUE(dedupe_from_switch("Off"));
}

// Runs the animation plugin in an app with no window, on a clock that the tests move by hand. The
// time resource goes in before the plugin, and each frame() call is one step of the clock followed
// by one update.
struct Animations : ::testing::Test {
    engine::App app;
    void SetUp() override {
        app.insert_resource(engine::Time<>{});
        plugin(app);
    }
    void frame(float seconds) {
        app.world().get_resource_mut_untracked<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<float>(seconds)));
        // A failed ASSERT here returns from frame() only; the calling test carries on.
        ASSERT_TRUE(app.update());
    }
    engine::World& w() { return app.world(); }
    engine::Handle<engine::StandardMaterial> standard() {
        return w().get_resource_mut<StandardStore>()->add(engine::StandardMaterial{});
    }
    const engine::StandardMaterial& material(const engine::Handle<engine::StandardMaterial>& h) {
        return *w().get_resource<StandardStore>()->get(h);
    }
};

TEST_F(Animations, HiddenEntitiesPauseAndResumeWhereTheyStopped) {
    const auto m = standard();
    // The first pair is the rate per second, the second the current offset. Unlike the colour
    // animations below, a scroll already moves on its first run.
    const auto e = w().spawn(engine::InheritedVisibility{true}, ScrollingUv{{0.0f, 0.25f}, {0.0f, 0.0f}},
                             engine::MeshMaterial3d<engine::StandardMaterial>{m});
    frame(1.0f);
    EXPECT_NEAR(w().get<ScrollingUv>(e)->offset.y, 0.25f, 1e-5f);
    EXPECT_NEAR(material(m).uv_transform[2][1], 0.25f, 1e-5f);
    // The hidden second must not be made up later: after the third frame the offset is 0.25 + 0.25
    // = 0.5, not 0.75.
    w().insert(e, engine::InheritedVisibility{false});
    frame(1.0f);
    EXPECT_NEAR(w().get<ScrollingUv>(e)->offset.y, 0.25f, 1e-5f);
    w().insert(e, engine::InheritedVisibility{true});
    frame(1.0f);
    EXPECT_NEAR(w().get<ScrollingUv>(e)->offset.y, 0.5f, 1e-5f);
}

TEST_F(Animations, ColourAnimationsSkipTheFirstRunAndSharedMaterialsFollowTheFirstEntity) {
    const auto m = standard();
    MaterialColorAnimation a;
    // Key times count 4800 to the second, so this track goes from black to white in one second
    // with alpha staying at 1.
    a.track.keys = {0.0f, 4800.0f};
    a.track.values = {0, 0, 0, 1, 1, 1, 1, 1};
    a.min_alpha = 0.0f;
    const auto first =
        w().spawn(engine::InheritedVisibility{true}, a, engine::MeshMaterial3d<engine::StandardMaterial>{m});
    // Only the copy spawned second starts half a second in. If it wrote the shared material, red
    // would come out near 0.21 instead of 0.
    a.elapsed = 0.5f;
    w().spawn(engine::InheritedVisibility{true}, a, engine::MeshMaterial3d<engine::StandardMaterial>{m});
    frame(0.25f);
    EXPECT_FLOAT_EQ(w().get<MaterialColorAnimation>(first)->elapsed, 0.0f);  // inserted since the last run
    EXPECT_NEAR(material(m).base_color.r, 0.0f, 1e-4f);                      // the first entity, at 0 s
    frame(0.25f);
    // From the second run on, the time step counts in full.
    EXPECT_FLOAT_EQ(w().get<MaterialColorAnimation>(first)->elapsed, 0.25f);
    // sRGB 0.25 taken to linear.
    EXPECT_NEAR(material(m).base_color.r, std::pow((0.25f + 0.055f) / 1.055f, 2.4f), 1e-4f);
}

TEST_F(Animations, AnimatedSceneMaterialsWriteTheirRegistryFrame) {
    auto& materials = *w().get_resource_mut<AnimatedStore>();
    const auto h = materials.add(AnimatedSceneMaterial{});
    auto& registry = *w().get_resource_mut<AnimatedSceneFrameRegistry>();
    // The slot belongs to the material's id and must exist before the first update, since that run
    // already writes a frame.
    const auto slot = registry.take_slot(h.id(), {});
    ASSERT_TRUE(slot);
    MaterialTextureAnimation t;
    t.animation.uv_offset = MaterialTrack2D{{0.0f, 4800.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    w().spawn(engine::InheritedVisibility{true}, t, engine::MeshMaterial3d<AnimatedSceneMaterial>{h});
    // The 0.1 s run is the first and does not advance, so the offset after both is 0.5 and not
    // 0.6. It still writes its frame, hence the two writes checked at the end.
    frame(0.1f);
    frame(0.5f);
    const auto& frame0 = w().get_resource<AnimatedSceneFrameRegistry>()->frames()[*slot];
    EXPECT_NEAR(frame0.uv_transform_row0.z, -0.5f, 1e-4f);  // u' = u − offset
    EXPECT_EQ(w().get_resource<AnimatedSceneFrameRegistry>()->writes(), 2u);
}

}  // namespace
