/*
 * Checks transform propagation, visibility inheritance and the transform maths by running a real
 * app frame by frame. The fixture tests spawn entities, link them with set_parent, call
 * app.update(), then read the derived components, which reflect the local values and links as of
 * that update. Each fixture test gets its own app and world, so no entities carry over between
 * tests. The look-at test needs no world and works on plain Transform values.
 */
#include "engine/transform/transform.hpp"

#include "engine/ecs/query.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

using engine::Entity;
using engine::GlobalTransform;
using engine::InheritedVisibility;
using engine::Transform;
using engine::Visibility;

// Compares each axis on its own with an absolute tolerance; the checks are non-fatal, so one call
// can report all three axes.
void expect_near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct TransformApp : ::testing::Test {
    engine::App app;
    void SetUp() override { app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{}); }
    engine::World& w() { return app.world(); }
    // Gives the position from the last update, so call app.update() after changing a Transform or
    // a parent link.
    glm::vec3 global_pos(Entity e) { return w().get<GlobalTransform>(e)->translation(); }
};

TEST_F(TransformApp, ChildrenComposeParentRotationScaleAndTranslation) {
    auto root = w().spawn(Transform{{10, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), {2, 2, 2}});
    auto child = w().spawn(Transform::from_xyz(1, 0, 0));
    auto grandchild = w().spawn(Transform::from_xyz(0, 1, 0));
    w().set_parent(child, root);
    w().set_parent(grandchild, child);
    ASSERT_TRUE(app.update());
    expect_near(global_pos(root), {10, 0, 0});
    // x axis rotated 90 degrees about y becomes -z, scaled by 2.
    expect_near(global_pos(child), {10, 0, -2});
    // The child adds no rotation or scale, so the root's apply here too: (0, 1, 0) lies on the
    // rotation axis, doubles to (0, 2, 0) and adds to the child's (10, 0, -2).
    expect_near(global_pos(grandchild), {10, 2, -2});

    // Moving the root moves the subtree on the next frame.
    w().get_mut<Transform>(root).write().translation = {0, 0, 0};
    ASSERT_TRUE(app.update());
    expect_near(global_pos(grandchild), {0, 2, -2});
}

TEST_F(TransformApp, NegativeScaleMirrorsAndRoundTrips) {
    auto root = w().spawn(Transform::from_scale({-1, 1, 1}));
    auto child = w().spawn(Transform::from_xyz(3, 1, 0));
    w().set_parent(child, root);
    ASSERT_TRUE(app.update());
    auto g = *w().get<GlobalTransform>(child);
    // One negative scale axis flips handedness; the child has no negative scale itself and gets
    // the flip from its root.
    EXPECT_TRUE(g.mirrors());
    expect_near(g.translation(), {-3, 1, 0});
    EXPECT_FALSE(GlobalTransform::from(Transform::from_xyz(1, 2, 3)).mirrors());

    Transform t{{1, 2, 3}, glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 1, 0))), {-2, 3, 4}};
    auto back = GlobalTransform::from(t).compute_transform();
    expect_near(back.translation, t.translation);
    // The sign must come back on x: a mirrored matrix alone doesn't tell which axis was negative,
    // since a different rotation can move the sign to another one.
    expect_near(back.scale, t.scale);
    expect_near(back.transform_point({1, 1, 1}), t.transform_point({1, 1, 1}));
    // A zero scale cannot be decomposed; it must not produce NaN.
    auto flat = GlobalTransform::from(Transform::from_scale({0, 1, 1})).compute_transform();
    EXPECT_FALSE(std::isnan(flat.rotation.w));
}

TEST_F(TransformApp, DeepChainsDoNotExhaustTheStack) {
    Entity parent = w().spawn(Transform::from_xyz(0, 1, 0));
    Entity last = parent;
    for (int i = 0; i < 3000; ++i) {
        Entity e = w().spawn(Transform::from_xyz(0, 1, 0));
        w().set_parent(e, last);
        last = e;
    }
    ASSERT_TRUE(app.update());
    // The first entity sits at y = 1 and 3000 descendants add 1 each, giving 3001.
    EXPECT_NEAR(global_pos(last).y, 3001.0f, 0.5f);
}

TEST_F(TransformApp, ParentWithoutTransformStartsANewRoot) {
    auto plain = w().spawn(Transform::from_xyz(5, 0, 0));
    auto group = w().spawn();  // no transform
    auto child = w().spawn(Transform::from_xyz(1, 0, 0));
    w().set_parent(group, plain);
    w().set_parent(child, group);
    ASSERT_TRUE(app.update());
    // The group breaks the chain, so the child keeps its local x of 1; passing plain's transform
    // through would give 6.
    expect_near(global_pos(child), {1, 0, 0});
}

TEST_F(TransformApp, UnchangedGlobalsAreNotMarkedChanged) {
    auto e = w().spawn(Transform::from_xyz(1, 2, 3));
    ASSERT_TRUE(app.update());
    auto& storage = w().storage<GlobalTransform>();
    // Taken after the first update, which may write the global; the two idle updates that follow
    // must leave this mark alone.
    auto before = storage.changed_at(storage.find(e));
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(app.update());
    EXPECT_EQ(storage.changed_at(storage.find(e)), before);
}

TEST_F(TransformApp, VisibilityFollowsTheHierarchy) {
    struct Case {
        Visibility parent, child;
        bool parent_visible, child_visible;
    };
    const Case cases[] = {
        {Visibility::Inherited, Visibility::Inherited, true, true},
        {Visibility::Hidden, Visibility::Inherited, false, false},
        {Visibility::Hidden, Visibility::Visible, false, true},
        {Visibility::Visible, Visibility::Hidden, true, false},
        {Visibility::Inherited, Visibility::Hidden, true, false},
    };
    // Trees from earlier cases stay in the world, so each case spawns its own three entities and
    // checks only those.
    for (const auto& c : cases) {
        auto p = w().spawn(c.parent);
        auto ch = w().spawn(c.child);
        auto grand = w().spawn(Visibility::Inherited);
        w().set_parent(ch, p);
        w().set_parent(grand, ch);
        ASSERT_TRUE(app.update());
        EXPECT_EQ(w().get<InheritedVisibility>(p)->visible, c.parent_visible);
        EXPECT_EQ(w().get<InheritedVisibility>(ch)->visible, c.child_visible);
        // The grandchild inherits from its direct parent: with a Hidden top and a Visible middle
        // it is shown, so it is compared with child_visible.
        EXPECT_EQ(w().get<InheritedVisibility>(grand)->visible, c.child_visible);
        EXPECT_TRUE(w().has<engine::ViewVisibility>(grand));
    }
}

TEST(Transform, LookingAtPointsForwardAtTheTarget) {
    struct Case {
        glm::vec3 from, target;
    };
    // The last case looks straight down, along the y axis, where a y up vector gives no sideways
    // direction.
    const Case cases[] = {{{0, 0, 5}, {0, 0, 0}}, {{1, 2, 3}, {-4, 0, 9}}, {{0, 5, 0}, {0, 0, 0}}};
    for (const auto& c : cases) {
        auto t = Transform::from_translation(c.from).looking_at(c.target);
        expect_near(t.forward(), glm::normalize(c.target - c.from));
    }
    // Looking at itself keeps the rotation.
    auto same = Transform::from_xyz(1, 1, 1).looking_at({1, 1, 1});
    // Quaternion arguments are w first, so this is the identity; the comparison is exact, without
    // tolerance.
    EXPECT_EQ(same.rotation, glm::quat(1, 0, 0, 0));
}

}  // namespace
