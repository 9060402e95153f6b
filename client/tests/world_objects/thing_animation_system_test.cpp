/*
 * Checks the animation that moves node entities on the CPU, first in parts and then against the
 * pose solved for the GPU. Clip timing and the parsing of settings are tested as plain functions,
 * while the walk and the tick run on small worlds whose node entities hang below an animated root.
 * A node entity carries an index into its root's bindings, so the order in which bindings are
 * built decides what it samples. The Twins fixture holds the same model at the same clip time in
 * both forms, and its tests disturb one side to see what the validation reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/world.hpp>
#include <engine/transform/transform.hpp>

#include "anim_fixture.hpp"
#include "world_objects/anim_switches.hpp"
#include "world_objects/anim_validation.hpp"
#include "world_objects/thing_animation_system.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"

using namespace yeln_client::thing_animation_system;
namespace validation = yeln_client::anim_validation;

// Every case makes one call. In the first, 1.9 + 0.3 = 2.2 passes the duration of 2.0 and wraps to
// 0.2; the same numbers without looping stop at 2.0. An empty result differs from a returned time:
// a finished clip gives nothing, while a clip held in place still gives its time back.
TEST(CpuNodeAnimation, ClipAdvance) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float time, duration, delta;
        bool looping, added;
        std::optional<float> want;
    };
    const Case cases[] = {
        {"looping wraps", 1.9f, 2.0f, 0.3f, true, false, 0.2f},
        {"non-looping clamps", 1.9f, 2.0f, 0.3f, false, false, 2.0f},
        {"finished non-looping is left alone", 2.0f, 2.0f, 0.3f, false, false, std::nullopt},
        {"just added does not move", 0.0f, 2.0f, 0.3f, true, true, 0.0f},
        {"negative delta counts as zero", 1.0f, 2.0f, -0.5f, true, false, 1.0f},
        {"bad duration holds at zero", 1.0f, inf, 0.3f, true, false, 0.0f},
        {"NaN duration holds at zero", 1.0f, nan, 0.3f, false, false, 0.0f},
        {"NaN delta counts as zero", 1.0f, 2.0f, nan, true, false, 1.0f},
    };
    for (const Case& c : cases) {
        const auto got = advance_cpu_clip(c.time, c.duration, c.delta, c.looping, c.added);
        // Stops the test on a mismatch, so once `got` holds a value, `c.want` is known to hold one
        // too and can be dereferenced below.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (got) {
            EXPECT_NEAR(*got, *c.want, 1e-5f) << c.what;
        }
    }
}

namespace {

// Builds the CPU instance with its bindings in the order of `asset.animation.nodes`, which is the
// order ThingAnimationNode indices count in. The rest translation comes from the asset node with
// the same name and stays zero if none matches.
ThingAnimationInstance instance_of(const yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset& asset) {
    ThingAnimationInstance inst;
    for (const auto& a : asset.animation.nodes) {
        std::array<float, 3> rest{};
        for (const auto& n : asset.nodes)
            if (n.name == a.name) rest = n.translation;
        inst.bindings.push_back({a.name, a.position, a.rotation, a.scale, rest});
    }
    // A fixed length of one second, so the time 0.5 used by the tests is halfway through the clip.
    inst.duration = 1.0f;
    return inst;
}

}  // namespace

TEST(CpuNodeAnimation, WalkReachesNestedNodesAndSkipsBadBindings) {
    engine::World world;
    auto asset = anim_fixture::two_bone_asset();
    const auto root = world.spawn(instance_of(asset));
    // Carries no ThingAnimationNode. It sits between the root and the bone, so the walk has to
    // pass through entities it does not animate.
    const auto plain = world.spawn(engine::Transform{});
    world.set_parent(plain, root);
    const auto bone = world.spawn(ThingAnimationNode{1}, engine::Transform{});
    world.set_parent(bone, plain);
    const auto tail = world.spawn(ThingAnimationNode{3}, engine::Transform{});
    world.set_parent(tail, bone);
    // Index 40 has no binding. The starting translation (7, 7, 7) makes any write to this entity
    // visible, and the walk must warn and go on to the other nodes.
    const auto bad = world.spawn(ThingAnimationNode{40}, engine::Transform::from_xyz(7, 7, 7));
    world.set_parent(bad, root);
    testing::internal::CaptureStderr();
    traverse_and_update(world, root, *world.get<ThingAnimationInstance>(root), 0.5f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("binding 40"), std::string::npos) << err;
    EXPECT_EQ(world.get<engine::Transform>(bad)->translation, glm::vec3(7, 7, 7));
    // Nested below a plain entity: sampled, x negated.
    EXPECT_NEAR(world.get<engine::Transform>(bone)->translation.x, -1.0f, 1e-6f);
    EXPECT_NEAR(world.get<engine::Transform>(bone)->translation.y, 0.5f, 1e-6f);
    EXPECT_NEAR(world.get<engine::Transform>(bone)->scale.y, 1.5f, 1e-6f);
    // No tracks: rest translation with x negated, identity rotation, unit scale.
    const auto* t = world.get<engine::Transform>(tail);
    EXPECT_EQ(t->translation, glm::vec3(-0.5f, 0, 0));
    EXPECT_EQ(t->scale, glm::vec3(1.0f));
    // Compares the absolute value because q and -q are the same rotation, so w may be 1 or -1 for
    // identity.
    EXPECT_NEAR(std::fabs(t->rotation.w), 1.0f, 1e-6f);
}

// Separates the clock from the walk. With the last argument true, the visible proxy root gains
// time but its node stays at zero; with false, the same root's node is moved. The hidden root does
// not gain time in the first two ticks.
TEST(CpuNodeAnimation, TickAdvancesVisibleRootsAndSkipsProxyWalks) {
    engine::World world;
    auto asset = anim_fixture::two_bone_asset();
    const auto proxy = world.spawn(instance_of(asset), engine::InheritedVisibility{true},
                                   AnimatedThingLodController{true});
    const auto hidden = world.spawn(instance_of(asset), engine::InheritedVisibility{false});
    for (auto root : {proxy, hidden}) {
        const auto n = world.spawn(ThingAnimationNode{1}, engine::Transform{});
        world.set_parent(n, root);
    }
    // A clip that was just added does not advance, so one tick could leave the time at zero.
    // Moving the change tick on before the second call lets the instance count as old by then.
    world.increment_change_tick();
    tick_thing_animations(world, 0.25f, true);
    world.increment_change_tick();
    tick_thing_animations(world, 0.25f, true);
    EXPECT_GT(world.get<ThingAnimationInstance>(proxy)->time, 0.0f);
    EXPECT_EQ(world.get<engine::Transform>(world.children(proxy)[0])->translation, glm::vec3(0.0f));
    EXPECT_EQ(world.get<ThingAnimationInstance>(hidden)->time, 0.0f);
    tick_thing_animations(world, 0.25f, false);
    EXPECT_NE(world.get<engine::Transform>(world.children(proxy)[0])->translation, glm::vec3(0.0f));
}

TEST(CpuNodeAnimation, SwitchesAndDrawDistances) {
    using yeln_client::anim_switches::default_on;
    using yeln_client::anim_switches::OFF_ANY_CASE;
    // Spaces around the word are ignored, while "Off" with a single capital leaves the switch on.
    EXPECT_FALSE(default_on(std::string(" off "), OFF_ANY_CASE));
    EXPECT_TRUE(default_on(std::string("Off"), OFF_ANY_CASE));
    // Zero, negative, non-finite, empty and non-numeric texts give the fallback of 250 instead of
    // a distance.
    for (const char* bad : {"-5", "0", "inf", "abc", "nan", ""})
        EXPECT_EQ(parse_draw_distance(std::string(bad), 250.0f), 250.0f) << bad;
    EXPECT_FLOAT_EQ(parse_draw_distance(std::string(" 75.6 "), 250.0f), 75.6f);
    // The second text counts only when the first is absent. A first text that is present but
    // unreadable gives 100, not the 40 from the second.
    EXPECT_EQ(effect_distance_from(std::nullopt, std::string("40")), 40.0f);
    EXPECT_EQ(effect_distance_from(std::string("60"), std::string("40")), 60.0f);
    EXPECT_EQ(effect_distance_from(std::string("abc"), std::string("40")), 100.0f);
    FrameThrottle throttle;
    std::vector<bool> runs;
    for (int i = 0; i < 8; ++i) runs.push_back(throttle.tick());
    // Three calls return false and the fourth returns true, then the count starts again, so eight
    // calls run twice.
    EXPECT_EQ(runs, (std::vector<bool>{false, false, false, true, false, false, false, true}));
}

// The same model animated both ways under a moved, turned and scaled root.
struct Twins : ::testing::Test {
    engine::World world;
    engine::Entity cpu_root;
    // Kept in parent-to-child order, which propagate() relies on.
    std::vector<engine::Entity> nodes;

    void SetUp() override {
        using namespace yeln_client::runtime_thing_asset;
        auto& assets = world.init_resource<RuntimeAssetStore>();
        // Animations in another order than the nodes: the check must match by name.
        auto model = anim_fixture::two_bone_asset(true);
        std::reverse(model.animation.nodes.begin(), model.animation.nodes.end());
        // The indices map an asset node to its position in `animation.nodes`, so they have to be
        // built after the reversal. Indices from the old order would pair nodes with other nodes'
        // tracks.
        model.binding_indices = build_animation_binding_indices(model.nodes, model.animation);
        const auto asset = assets.add(std::move(model));
        const auto* a = assets.get(asset.id());
        std::vector<glm::mat4> pose;
        // Solves the GPU side at 0.5 directly. No GPU tick runs in this fixture, so the pose
        // stored on the entity stays the one for that time.
        yeln_client::thing_gpu_animation_system::resolve_gpu_pose(*a, 0.5f, pose);
        world.spawn(validation::MeshNameTag{"TWO_BONE"}, AnimatedThingInstance{asset, "TWO_BONE", 0.5f, 1.0f},
                    AnimatedThingPose{pose});
        auto inst = instance_of(*a);
        inst.time = 0.5f;
        // The CPU root is moved, turned and scaled while the GPU twin is spawned without a
        // transform. The two agree only if the comparison takes the root's transform out.
        engine::Transform root_tf = engine::Transform::from_xyz(3, -2, 5);
        root_tf.rotation = glm::angleAxis(0.8f, glm::vec3(0, 1, 0));
        root_tf.scale = glm::vec3(0.2f);
        cpu_root = world.spawn(validation::MeshNameTag{"TWO_BONE"}, inst, root_tf);
        engine::Entity parent = cpu_root;
        // One node entity per asset node, in the asset's hierarchy (a chain here for root, bone, still).
        for (std::size_t i = 0; i < 3; ++i) {
            // instance_of() kept the order of `animation.nodes`, so this index is also valid for
            // the instance's bindings. value() throws if a node has no animation entry.
            const std::size_t binding = a->binding_indices[i].value();
            const auto e = world.spawn(ThingAnimationNode{binding}, engine::Transform{}, engine::Name{a->nodes[i].name});
            world.set_parent(e, parent);
            nodes.push_back(e);
            parent = e;
        }
        // The walk writes local transforms and propagate() turns them into world matrices, so the
        // order matters: the other way round the matrices would come from the untouched
        // transforms.
        traverse_and_update(world, cpu_root, *world.get<ThingAnimationInstance>(cpu_root), 0.5f);
        propagate();
    }
    // Keeps a running product, parent matrix times local matrix, along `nodes`. This is right only
    // for a chain in which each entity is the child of the one before. Call it again after
    // changing a transform, or the GlobalTransform values stay stale.
    void propagate() {
        // World matrices from the root down.
        glm::mat4 m = world.get<engine::Transform>(cpu_root)->compute_matrix();
        world.insert(cpu_root, engine::GlobalTransform{m});
        for (const auto e : nodes) {
            m = m * world.get<engine::Transform>(e)->compute_matrix();
            world.insert(e, engine::GlobalTransform{m});
        }
    }
};

TEST_F(Twins, AgreeNodeByNodeInModelSpace) {
    const auto report = validation::validate_gpu_animations(world, true);
    EXPECT_EQ(report.pairs, 1u);
    // One comparison for each of the three node entities in the chain.
    EXPECT_EQ(report.compared, 3u);
    EXPECT_LT(report.max_diff, validation::CRITICAL_DIFF);
    EXPECT_EQ(report.critical, 0u);
}

TEST_F(Twins, AMovedNodeIsCriticalAndPrintedOnlyWhenNotQuiet) {
    // Edits the local transform after the walk, and the walk is not run again because it would
    // overwrite the edit. Only the matrices are refreshed, so the shift reaches the bone and the
    // node below it but not the node above.
    world.get_mut<engine::Transform>(nodes[1]).write().translation.y += 0.01f;
    propagate();
    testing::internal::CaptureStderr();
    EXPECT_EQ(validation::validate_gpu_animations(world, true).critical, 2u);  // the bone and its child
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    validation::validate_gpu_animations(world, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[VALIDATE-WARN] Joint mismatch on TWO_BONE node bone: diff="), std::string::npos) << err;
    EXPECT_NE(err.find("critical_mismatch=2"), std::string::npos) << err;
}

TEST_F(Twins, OtherClipTimesAreNotCompared) {
    // The GPU twin stays at 0.5, so at 0.25 the roots no longer count as a pair, though their
    // names still match.
    world.get_mut<ThingAnimationInstance>(cpu_root).write().time = 0.25f;
    EXPECT_EQ(validation::validate_gpu_animations(world, true).pairs, 0u);
    // "On" with a capital does not enable validation, while "yes" does, even with spaces around
    // it.
    EXPECT_FALSE(validation::validation_settings_from(std::string("On")).enabled);
    EXPECT_TRUE(validation::validation_settings_from(std::string(" yes ")).enabled);
}
