/*
 * Checks how distant or out-of-view scenery is hidden, from the settings up to the running app.
 * The first test turns environment text into a visibility budget through an injected lookup, so no
 * real variable is read there. The second feeds such budgets to the pure distance and cone checks.
 * The last one runs the systems in a small app and reads the visibility of spawned entities after
 * a set number of updates, because the culling does its work on every fourth run.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include <engine/app/app.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "scene/scene_visibility.hpp"
#include "scene/vegetation.hpp"

using namespace yeln_client;
using namespace yeln_client::scene_visibility;

namespace {

// Builds a lookup that owns its map, moved into the lambda, so it stays valid after the caller's
// table is gone. An unknown name gives nullopt, which is how a variable that is not set looks to
// the budget.
EnvLookup fake_env(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto it = values.find(std::string(name));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace

TEST(SceneVisibility, BudgetFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        // Holds the plain distance, while the budget stores its square; nullopt means static
        // culling is switched off altogether.
        std::optional<float> static_distance;
        float half_angle;
        bool view_cull;
    };
    // Bad input is treated differently per setting. A static distance that is zero, negative or
    // not a number disables that culling, while a half angle of 0 or "abc" falls back to 110 and
    // 200 is capped at 179. An unknown word for the view cull leaves it on.
    const Case cases[] = {
        {{}, 1000.0f, 110.0f, true},
        {{{"YELN_STATIC_DRAW_DISTANCE", "0"}}, std::nullopt, 110.0f, true},
        {{{"YELN_STATIC_DRAW_DISTANCE", "-1"}}, std::nullopt, 110.0f, true},
        {{{"YELN_STATIC_DRAW_DISTANCE", "abc"}}, std::nullopt, 110.0f, true},
        {{{"YELN_STATIC_DRAW_DISTANCE", "-5"}}, std::nullopt, 110.0f, true},
        {{{"YELN_STATIC_DRAW_DISTANCE", "250"}}, 250.0f, 110.0f, true},
        {{{"YELN_ANIMATED_VIEW_CULL_HALF_ANGLE", "200"}}, 1000.0f, 179.0f, true},
        {{{"YELN_ANIMATED_VIEW_CULL_HALF_ANGLE", "0"}}, 1000.0f, 110.0f, true},
        {{{"YELN_ANIMATED_VIEW_CULL_HALF_ANGLE", "abc"}}, 1000.0f, 110.0f, true},
        {{{"YELN_ANIMATED_VIEW_CULL", "maybe"}}, 1000.0f, 110.0f, true},
        {{{"YELN_ANIMATED_VIEW_CULL", "OFF"}}, 1000.0f, 110.0f, false},
    };
    for (const auto& c : cases) {
        // Each case sets at most one variable, so the first map entry is enough to name it.
        SCOPED_TRACE(c.env.empty() ? "defaults" : c.env.begin()->first + "=" + c.env.begin()->second);
        const auto budget = make_visibility_budget(fake_env(c.env));
        EXPECT_EQ(budget.static_enabled, c.static_distance.has_value());
        if (c.static_distance) {
            EXPECT_EQ(budget.static_distance_sq, *c.static_distance * *c.static_distance);
        }
        // The factor turns degrees into radians. At 110 degrees the cosine is about -0.34, so the
        // cone is wider than a half space and reaches 20 degrees behind the camera's side plane.
        EXPECT_FLOAT_EQ(budget.view_cone_cos, std::cos(c.half_angle * 0.017453292f));
        EXPECT_EQ(budget.view_cull, c.view_cull);
        EXPECT_EQ(budget.animated_distance_sq, 400.0f * 400.0f);
        EXPECT_EQ(budget.near_distance_sq, 80.0f * 80.0f);
    }
    // Distances are printed as whole numbers, so 1000.4 appears as 1000, and a missing distance is
    // printed as "disabled".
    EXPECT_EQ(draw_distance_line(std::nullopt, 400.0f), "[DRAW-DISTANCE] static=disabled animated=400\n");
    EXPECT_EQ(draw_distance_line(1000.4f, std::nullopt), "[DRAW-DISTANCE] static=1000 animated=disabled\n");
}

TEST(SceneVisibility, AnimatedSceneryByDistanceAndViewCone) {
    const auto budget = make_visibility_budget(fake_env({}));
    const glm::vec3 eye{0.0f}, forward{0.0f, 0.0f, -1.0f};
    struct Case {
        glm::vec3 at;
        bool hidden;
    };
    // The camera looks along -z. At z = 50 the thing is behind it but within the near distance of
    // 80, so it stays; at 100 it is past that and outside the cone. In front, -400 lies exactly on
    // the limit and is still shown, while -500 is not. A thing at the eye has no direction and
    // must still be shown.
    for (const auto& c : {Case{{0, 0, 50}, false}, Case{{0, 0, 100}, true}, Case{{0, 0, -300}, false},
                          Case{{0, 0, -500}, true}, Case{{0, 0, -400}, false}, Case{{0, 0, 0}, false}}) {
        SCOPED_TRACE(c.at.z);
        EXPECT_EQ(animated_hidden(budget, c.at, eye, forward), c.hidden);
    }
    // The limit itself counts as visible: 1000 is kept and 1000.5 is hidden.
    EXPECT_FALSE(static_hidden(budget, {1000.0f, 0.0f, 0.0f}, eye));
    EXPECT_TRUE(static_hidden(budget, {1000.5f, 0.0f, 0.0f}, eye));
    const auto off = make_visibility_budget(fake_env({{"YELN_STATIC_DRAW_DISTANCE", "0"}}));
    EXPECT_FALSE(static_hidden(off, {1e6f, 0.0f, 0.0f}, eye));

    using vegetation::TreePart;
    // The same point at 300 hides a frond, which is held to the shorter limit of 200, but not a
    // branch. A card leaf exactly at 500 is kept.
    EXPECT_TRUE(vegetation::tree_part_hidden(TreePart::Frond, {300, 0, 0}, eye, 500.0f, 200.0f));
    EXPECT_FALSE(vegetation::tree_part_hidden(TreePart::Branch, {300, 0, 0}, eye, 500.0f, 200.0f));
    EXPECT_FALSE(vegetation::tree_part_hidden(TreePart::CardLeaf, {500, 0, 0}, eye, 500.0f, 200.0f));
}

namespace {

// A world with one main camera at the origin and one entity per culling outcome. Entities are
// placed along z only, with negative z in front of the camera.
struct CullingApp {
    engine::App app;
    engine::Entity far_static, near_animated, behind_animated, marker, far_frond;

    CullingApp() {
        plugin(app);
        vegetation::plugin(app);
        auto& w = app.world();
        w.spawn(MainCamera{}, engine::GlobalTransform{});
        const auto at = [](float z) { return engine::GlobalTransform{glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, z})}; };
        far_static = w.spawn(StaticThingPlacement{}, at(-2000.0f), engine::Visibility::Inherited);
        // Starts hidden although it is only 10 away, so the test also proves that culling shows
        // things again.
        near_animated = w.spawn(AnimatedThingPlacement{}, at(-10.0f), engine::Visibility::Hidden);
        behind_animated = w.spawn(AnimatedThingPlacement{}, at(150.0f), engine::Visibility::Inherited);
        // At 5000 it is far past the animated limit of 400; only the marker component keeps it
        // visible.
        marker = w.spawn(AnimatedThingPlacement{}, AlwaysVisibleAnimatedThing{}, at(5000.0f), engine::Visibility::Inherited);
        far_frond = w.spawn(DurizIrirFrondInstance{}, at(-300.0f), engine::Visibility::Inherited);
    }
    engine::Visibility visibility(engine::Entity e) { return *app.world().get<engine::Visibility>(e); }
};

}  // namespace

TEST(SceneVisibility, SystemsWorkOnEveryFourthRunWithOneMainCamera) {
    CullingApp culling;
    // The first three updates must leave the spawned values alone; the fourth is the one that
    // culls.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(culling.app.update());
    EXPECT_EQ(culling.visibility(culling.far_static), engine::Visibility::Inherited);
    EXPECT_EQ(culling.visibility(culling.far_frond), engine::Visibility::Inherited);
    ASSERT_TRUE(culling.app.update());
    EXPECT_EQ(culling.visibility(culling.far_static), engine::Visibility::Hidden);
    EXPECT_EQ(culling.visibility(culling.near_animated), engine::Visibility::Inherited);
    EXPECT_EQ(culling.visibility(culling.behind_animated), engine::Visibility::Hidden);
    EXPECT_EQ(culling.visibility(culling.marker), engine::Visibility::Inherited);
    EXPECT_EQ(culling.visibility(culling.far_frond), engine::Visibility::Hidden);

    // A second main camera stops all culling: nothing is hidden or shown.
    culling.app.world().spawn(MainCamera{}, engine::GlobalTransform{glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, -2000.0f})});
    // Four more updates are needed to reach another working run. The second camera stands exactly
    // where far_static is, so that entity would be shown again if this camera were used.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(culling.app.update());
    EXPECT_EQ(culling.visibility(culling.far_static), engine::Visibility::Hidden);
    EXPECT_EQ(culling.visibility(culling.far_frond), engine::Visibility::Hidden);
}
