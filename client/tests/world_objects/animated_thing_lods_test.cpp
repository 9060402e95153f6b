/*
 * Checks the rules that swap animated things for cheaper forms with distance, first as plain
 * functions on hand-made values, then as update systems inside a small app. Where a rule depends
 * on earlier state, as with the hidden flag of an effect, the test carries that state from step to
 * step. The app tests place a camera, a controller with a full and a proxy child, and one effect,
 * then count updates, because the frame on which a switch happens is part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>
#include <engine/transform/transform.hpp>

#include "scene/scene_markers.hpp"
#include "world_objects/animated_thing_lods.hpp"

using namespace yeln_client;
using namespace yeln_client::animated_thing_spawner;

namespace {

engine::GlobalTransform at(glm::vec3 p) { return engine::GlobalTransform{glm::translate(glm::mat4(1.0f), p)}; }

}  // namespace

TEST(AnimatedEffectLod, HysteresisAndHardEdge) {
    // distance 100, fade 10: f = (d - 100) / 10.
    AnimatedThingEffectLod lod{100.0f, 10.0f, 0.5f, 0.42f, false};
    struct Step {
        float f;
        bool want_hidden;
    };
    // The steps share one lod, so their order matters. 0.45 comes twice with different results:
    // still hidden after 0.50, being above the show limit 0.42, and still visible after 0.41,
    // being below the hide limit 0.5.
    const Step steps[] = {{0.40f, false}, {0.49f, false}, {0.50f, true},  {0.45f, true},
                          {0.425f, true}, {0.41f, false}, {0.45f, false}, {1.0f, true}};
    for (const Step& s : steps) {
        const float d = 100.0f + 10.0f * s.f;
        // An empty result means no change, so the flag of the previous step stays. The distance
        // goes in squared: f = 0.50 gives d = 105 and passes 11025.
        if (auto next = next_effect_hidden(lod, d * d)) lod.hidden = *next;
        EXPECT_EQ(lod.hidden, s.want_hidden) << "f=" << s.f;
    }
    // Without a fade band the distance itself hides.
    const AnimatedThingEffectLod hard{100.0f, 0.0f, 0.5f, 0.42f, false};
    // Reaching the distance exactly already hides. At 99.9 the effect is visible and may stay so,
    // which gives an empty result rather than false.
    EXPECT_EQ(next_effect_hidden(hard, 100.0f * 100.0f), std::optional<bool>(true));
    EXPECT_EQ(next_effect_hidden(hard, 99.9f * 99.9f), std::nullopt);
}

TEST(AnimatedEffectLod, ThresholdsAreStableHashesOfTheirNames) {
    struct Case {
        std::size_t vertices;
        float low, high;
    };
    // The vertex count picks the band in which the hide limit must fall, and the bands rise with
    // the count, from 0.2 to 0.5 at 4 vertices up to 0.7 to 1.0 at 17.
    for (const Case& c : {Case{4, 0.2f, 0.5f}, Case{8, 0.35f, 0.65f}, Case{12, 0.55f, 0.85f}, Case{17, 0.7f, 1.0f}}) {
        const auto t = effect_thresholds("STAGE.OBJ", "m_glow", 0, c.vertices);
        EXPECT_GE(t.hide, c.low) << c.vertices;
        EXPECT_LE(t.hide, c.high) << c.vertices;
        // The gap of 0.08 between the two limits is what gives the hysteresis; the floor keeps the
        // show limit from going negative.
        EXPECT_FLOAT_EQ(t.show, std::max(t.hide - 0.08f, 0.0f)) << c.vertices;
    }
    // The same names give the same values in any case; another occurrence another.
    const auto a = effect_thresholds("STAGE.OBJ", "m_glow", 3, 12);
    const auto b = effect_thresholds("stage.obj", "M_GLOW", 3, 12);
    EXPECT_EQ(a.hide, b.hide);
    EXPECT_NE(a.hide, effect_thresholds("STAGE.OBJ", "m_glow", 4, 12).hide);
    // A fixed value, so a change of the hash shows: FNV-1a 64 over "stage.objm_glow" and 8 zero bytes.
    const auto fixed = effect_thresholds("STAGE.OBJ", "m_glow", 0, 12);
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : std::string("stage.objm_glow")) h = (h ^ c) * 0x100000001b3ull;
    // These bytes go with occurrence 0, the third argument. XOR with zero leaves h alone, but each
    // multiplication still changes it, so the rounds count.
    for (int i = 0; i < 8; ++i) h = (h ^ 0u) * 0x100000001b3ull;
    // The top 32 bits over 2^32 give a fraction that is stretched over the 12-vertex band: 0 would
    // give 0.55 and one half 0.70.
    EXPECT_FLOAT_EQ(fixed.hide, 0.55f + 0.3f * static_cast<float>(static_cast<double>(h >> 32) / 4294967296.0));

    EXPECT_TRUE(effect_lod_asset_qualifies(std::nullopt, "stage.obj"));
    EXPECT_FALSE(effect_lod_asset_qualifies(std::nullopt, "M_STAGE.OBJ"));
    EXPECT_FALSE(effect_lod_asset_qualifies(std::string(""), "STAGE.OBJ"));
    // A given list decides by name: the entry m_lamp admits M_LAMP.OBJ despite the case, the
    // missing extension and the space after the comma.
    EXPECT_TRUE(effect_lod_asset_qualifies(std::string("m_fire, m_lamp"), "M_LAMP.OBJ"));
}

TEST(AnimatedCards, TurnTowardsTheCamera) {
    const AnimatedCardBillboard free{{0.0f, 0.0f, 1.0f}, false};
    // The camera is the second argument and the card's own position the third. From the origin the
    // camera lies along (0, 1, 1), so the card's +z axis must end up there.
    const auto r = card_rotation(free, {0.0f, 10.0f, 10.0f}, glm::vec3(0.0f));
    ASSERT_TRUE(r);
    const glm::vec3 facing = *r * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(glm::distance(facing, glm::normalize(glm::vec3(0.0f, 1.0f, 1.0f))), 0.0f, 1e-5f);
    // Locked cards never tilt, however high the camera.
    const AnimatedCardBillboard locked{{0.0f, 0.0f, 1.0f}, true};
    const auto l = card_rotation(locked, {5.0f, 100.0f, 0.0f}, glm::vec3(0.0f));
    ASSERT_TRUE(l);
    // The height difference is dropped before turning: (5, 100, 0) counts as (5, 0, 0), so the
    // card faces straight along +x.
    EXPECT_NEAR((*l * glm::vec3(0.0f, 0.0f, 1.0f)).y, 0.0f, 1e-5f);
    EXPECT_NEAR((*l * glm::vec3(0.0f, 0.0f, 1.0f)).x, 1.0f, 1e-5f);
    // The camera on the card: the card keeps its rotation. A zero axis counts as +y.
    EXPECT_FALSE(card_rotation(free, {0.0005f, 0.0f, 0.0f}, glm::vec3(0.0f)));
    const auto up = card_rotation({glm::vec3(0.0f), false}, {0.0f, 0.0f, 5.0f}, glm::vec3(0.0f));
    ASSERT_TRUE(up);
    EXPECT_NEAR((*up * glm::vec3(0.0f, 1.0f, 0.0f)).z, 1.0f, 1e-5f);
}

TEST(AnimatedLods, MirroredPositionCollector) {
    const std::vector<float> v = {1, 2, 3, 4, 5, 6, 7, 8};
    // The second argument is the stride in floats, the third a cap on the positions. With stride 3
    // a third vertex would start at float 6 and need a ninth float, so the incomplete tail is
    // dropped.
    EXPECT_EQ(collect_mirrored_positions(v, 3, 10), (std::vector<glm::vec3>{{-1, 2, 3}, {-4, 5, 6}}));
    EXPECT_EQ(collect_mirrored_positions(v, 4, 10), (std::vector<glm::vec3>{{-1, 2, 3}, {-5, 6, 7}}));
    EXPECT_EQ(collect_mirrored_positions(v, 1, 1), (std::vector<glm::vec3>{{-1, 2, 3}}));
}

TEST(AnimatedLods, ProxyMergeOffsetsIndicesAndMovesByTheNode) {
    SegmentEntry a, b;
    a.mesh_data.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    a.mesh_data.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    a.mesh_data.uvs = {{0, 0}, {1, 0}, {0, 1}};
    a.mesh_data.indices = {0, 1, 2};
    b = a;
    SegmentMaterialKey key;
    key.kind = static_cast<std::uint16_t>(SegmentMaterialKind::OpaqueTextured);
    ProxyBuilder proxy;
    const engine::Handle<engine::StandardMaterial> material{};
    ASSERT_TRUE(proxy.merge(key, material, a, glm::mat4(1.0f)));
    // Scaling applies before the move, so vertex (1, 0, 0) goes to (2, 0, 0) and then (7, 0, 0).
    // It lands at index 4, after the three vertices of the first merge, and the new indices are
    // raised by the same 3.
    ASSERT_TRUE(proxy.merge(key, material, b, glm::scale(glm::translate(glm::mat4(1.0f), {5, 0, 0}), {2, 2, 2})));
    ASSERT_EQ(proxy.batches.size(), 1u);
    const auto& batch = proxy.batches.begin()->second.second;
    EXPECT_EQ(batch.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(batch.positions[4], glm::vec3(7, 0, 0));
    // Normals by the inverse transpose, not renormalised.
    EXPECT_EQ(batch.normals[4], glm::vec3(0, 0, 0.5f));

    struct Case {
        const char* what;
        SegmentMaterialKind kind;
        bool colour_animation;
        glm::vec2 scroll;
        bool water;
        bool want;
    };
    const float nan = std::nanf("");
    // The first two rows are accepted; each later row changes one property of the first, so a
    // failure points at a single condition. A scroll of NaN must be refused just like a real one.
    const Case cases[] = {
        {"opaque textured", SegmentMaterialKind::OpaqueTextured, false, {0, 0}, false, true},
        {"opaque untextured", SegmentMaterialKind::OpaqueUntextured, false, {0, 0}, false, true},
        {"additive", SegmentMaterialKind::Additive, false, {0, 0}, false, false},
        {"colour animated", SegmentMaterialKind::OpaqueTextured, true, {0, 0}, false, false},
        {"scrolling", SegmentMaterialKind::OpaqueTextured, false, {0, 0.01f}, false, false},
        {"scroll of NaN", SegmentMaterialKind::OpaqueTextured, false, {nan, 0}, false, false},
        {"water", SegmentMaterialKind::OpaqueTextured, false, {0, 0}, true, false},
    };
    for (const Case& c : cases) {
        SegmentClass cls;
        cls.kind = c.kind;
        cls.color_animation = c.colour_animation;
        SegmentEntry e;
        e.stream_scroll = c.scroll;
        EXPECT_EQ(ProxyBuilder::eligible(cls, e, c.water), c.want) << c.what;
    }
    // A placement with a particle layer or an unmerged segment gets no proxy.
    proxy.spawned_segments = 2;
    EXPECT_TRUE(proxy.gets_proxy());
    proxy.particle_layers = 1;
    EXPECT_FALSE(proxy.gets_proxy());
    proxy.particle_layers = 0;
    proxy.spawned_segments = 3;
    EXPECT_FALSE(proxy.gets_proxy());
}

namespace {

// A world with the camera at the origin and the controller on the z axis at the given distance.
// Positions are written straight into GlobalTransform, so a test moves an entity by inserting a
// new one.
struct LodApp {
    engine::App app;
    engine::Entity camera, controller, full, proxy, effect;
    LodApp(float controller_distance) {
        app.add_systems(engine::Update, update_animated_thing_lods, update_animated_effect_lods);
        auto& w = app.world();
        camera = w.spawn(MainCamera{}, at({0, 0, 0}));
        // The switch distance is stored squared, like the distances the effect rule takes.
        controller = w.spawn(AnimatedThingLodController{false, 120.0f * 120.0f}, at({0, 0, controller_distance}));
        full = w.spawn(AnimatedThingFullLod{}, engine::Visibility::Inherited, engine::ChildOf{controller});
        proxy = w.spawn(AnimatedThingProxyLod{}, engine::Visibility::Hidden, engine::ChildOf{controller});
        // At 150 this is well past its distance of 100 and has no fade band, so the first run that
        // really checks must hide it.
        effect = w.spawn(AnimatedThingEffectLod{100.0f, 0.0f, 0.5f, 0.42f, false}, at({0, 0, 150}),
                         engine::Visibility::Inherited);
    }
    engine::Visibility vis(engine::Entity e) { return *app.world().get<engine::Visibility>(e); }
};

}  // namespace

TEST(AnimatedLods, ProxySwitchesOnEveryFourthRunAndAtTheDistance) {
    LodApp lod(120.0f);  // exactly the switch distance counts as far
    // Three updates must change nothing, although both the controller and the effect are already
    // far enough away; the fourth does the work.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(lod.app.update());
    EXPECT_EQ(lod.vis(lod.full), engine::Visibility::Inherited);
    EXPECT_EQ(lod.vis(lod.effect), engine::Visibility::Inherited);
    ASSERT_TRUE(lod.app.update());
    EXPECT_EQ(lod.vis(lod.full), engine::Visibility::Hidden);
    EXPECT_EQ(lod.vis(lod.proxy), engine::Visibility::Inherited);
    EXPECT_TRUE(lod.app.world().get<AnimatedThingLodController>(lod.controller)->proxy_active);
    EXPECT_EQ(lod.vis(lod.effect), engine::Visibility::Hidden);
    EXPECT_TRUE(lod.app.world().get<AnimatedThingEffectLod>(lod.effect)->hidden);

    // Walking back shows the full model within four frames.
    lod.app.world().insert(lod.controller, at({0, 0, 119.9f}));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(lod.app.update());
    EXPECT_EQ(lod.vis(lod.full), engine::Visibility::Inherited);
    EXPECT_EQ(lod.vis(lod.proxy), engine::Visibility::Hidden);

    // A second camera stops both systems.
    lod.app.world().spawn(MainCamera{}, at({0, 0, 500}));
    // Measured from the first camera, 500 would bring the proxy back; the full model staying
    // visible shows that no switch was made.
    lod.app.world().insert(lod.controller, at({0, 0, 500}));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(lod.app.update());
    EXPECT_EQ(lod.vis(lod.full), engine::Visibility::Inherited);
}
