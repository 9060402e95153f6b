// A headless frame of the fight's feedback on the offscreen window: a damage
// number cut from a plain white digit sheet and the generic green orb both
// reach the picture, each on its side of the camera's view.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "../catalog_fixture.hpp"
#include "../support/render_backends.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"
#include "hud/combat_feedback_plugin.hpp"
#include "hud/combat_text.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "yeln_fixture/canvas.hpp"

namespace {

using namespace yeln_client;
// These size the window and also index the screenshot below, so the two must stay the same. The
// centre column is 80.
constexpr std::uint32_t W = 160, H = 96;

class CombatFeedbackRender : public ::testing::TestWithParam<engine::gpu::Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, CombatFeedbackRender, render_backends::all(), render_backends::name);

TEST_P(CombatFeedbackRender, ANumberAndAnOrbReachThePicture) {
    // A machine without this backend skips the test instead of failing it.
    if (auto why = engine::gpu::probe_backend(GetParam())) GTEST_SKIP() << "no device here: " << *why;
    // Locals are destroyed in reverse order, so this one is still there while the app is torn
    // down.
    render_backends::Validation validation;
    // The sheet is white throughout, so whichever cells the digits are cut from, they come out
    // white and the pixel check does not depend on the sheet's layout.
    auto data = std::make_shared<yeln_client_test::TestCatalog>(yeln_client_test::catalog_of(
        {{"INTERFACE\\GCGENERAL\\HURTDIGIT.DDS", yeln_fixture::RgbaCanvas(256, 256, {255, 255, 255, 255}).dds()}}));

    engine::App app;
    engine::Window window;
    window.resolution = engine::WindowResolution(float(W), float(H));
    app.add_plugins(engine::InputPlugin{},
                    engine::WindowPlugin{.primary_window = window, .backend = engine::WindowBackend::Offscreen},
                    engine::TransformPlugin{}, engine::VisibilityPlugin{},
                    engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}}, engine::UiPlugin{});
    app.insert_resource(engine::ClearColor{{0, 0, 0, 1}});
    // The GL context can be looked for only after the window plugin has been added above.
    if (!app.world().contains_resource<engine::PrimaryGlContext>()) GTEST_SKIP() << "no offscreen GL window here";
    // Time is inserted by hand and moved in fixed 16 ms steps, so the result does not depend on
    // how fast the machine runs.
    app.insert_resource(engine::Time<>{});
    app.add_plugins(combat_feedback::plugin);
    // The pointer aims at the catalog inside the fixture but shares ownership of the whole
    // fixture, which keeps the files alive as long as the resource.
    app.insert_resource(scene_state::DurizIrirCatalog{
        .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(data, &data->catalog)});
    app.init_resource<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
    auto& w = app.world();
    // From z = 10 towards the origin with y up, positive x lies to the right, so the number at
    // -2.5 and the orb at 2.5 fall on opposite halves.
    w.spawn(engine::Camera3d{}, engine::Camera{}, engine::Projection{}, MainCamera{},
            engine::Transform::from_xyz(0, 0, 10).looking_at({0, 0, 0}, {0, 1, 0}));

    auto& pending = *w.get_resource_mut<combat_feedback::PendingCombatFeedback>();
    pending.damage.push_back({88, {-2.5f, 0.0f, 0.0f}, 0.0f, 0.0, yeln_protocol::combat::DamageKind::Physical});
    // A slow orb that stays over its start while the frame is taken.
    pending.generic_projectiles.push_back({{2.5f, 0.0f, 0.0f}, {2.5f, 0.1f, 0.0f}, 60.0f});
    for (int frame = 0; frame < 3; ++frame) {
        w.get_resource_mut<engine::Time<>>()->advance_by(std::chrono::milliseconds(16));
        ASSERT_TRUE(app.update());
    }
    // This tells a number that was never made, or has already expired, from one that exists but is
    // not drawn.
    const bool number = !engine::query<engine::Entity, engine::With<combat_feedback::CombatDamageText>>(w).is_empty();
    ASSERT_TRUE(number);

    std::optional<engine::Image> shot;
    // The callback writes into shot by reference and is served by the next update, so shot has to
    // outlive that update.
    engine::request_screenshot(w, [&](engine::Image i) { shot = std::move(i); });
    w.get_resource_mut<engine::Time<>>()->advance_by(std::chrono::milliseconds(16));
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, W);
    bool white_left = false, green_right = false;
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            // A pixel takes four bytes and rows follow each other without gaps: x = 10, y = 2
            // starts at (2 * 160 + 10) * 4 = 1320.
            const auto* p = &shot->data[(std::size_t{y} * W + x) * 4];
            if (x < W / 2 && p[0] > 150 && p[1] > 150 && p[2] > 150) white_left = true;
            // Green must lead red by more than 40 and blue by more than 30, so a white digit, with
            // equal channels, cannot pass for the orb. The centre column counts for neither side.
            if (x > W / 2 && p[1] > 120 && p[1] > p[0] + 40 && p[1] > p[2] + 30) green_right = true;
        }
    EXPECT_TRUE(white_left) << "the number's digits show left of the centre";
    EXPECT_TRUE(green_right) << "the orb glows right of the centre";
}

}  // namespace
