// The round radar map drawn by the GPU against the fragment's CPU reference:
// the disc's rim, the dark area beyond the map's edge, and the edges 0 and 256
// themselves, on each back end within a tolerance.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "../support/render_backends.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"
#include "maps_pvp/map_data.hpp"

using namespace yeln_client::dfm_gameplay_map_ui;

namespace {

constexpr std::uint32_t SIDE = 64;

float to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float to_srgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// The map: red follows x, green follows z, so a wrong coordinate shows.
std::vector<std::uint8_t> gradient() {
    std::vector<std::uint8_t> px(256 * 256 * 4);
    for (std::uint32_t z = 0; z < 256; ++z)
        for (std::uint32_t x = 0; x < 256; ++x) {
            auto* p = &px[(z * 256 + x) * 4];
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(z), p[2] = 64, p[3] = 255;
        }
    return px;
}

// The sampled map in linear light: the texel under the coordinate, clamped.
glm::vec4 sample(glm::vec2 uv) {
    const auto texel = [](float t) { return std::clamp(std::floor(t * 256.0f), 0.0f, 255.0f) / 255.0f; };
    return {to_linear(texel(uv.x)), to_linear(texel(uv.y)), to_linear(64.0f / 255.0f), 1.0f};
}

struct RadarRender : ::testing::TestWithParam<engine::gpu::Backend> {};

}  // namespace

TEST_P(RadarRender, TheDiscMatchesTheFragmentsReference) {
    render_backends::Validation validation;
    engine::App app;
    engine::Window window;
    window.resolution = engine::WindowResolution(static_cast<float>(SIDE), static_cast<float>(SIDE));
    app.add_plugins(engine::InputPlugin{},
                    engine::WindowPlugin{.primary_window = window, .backend = engine::WindowBackend::Offscreen},
                    engine::TransformPlugin{}, engine::VisibilityPlugin{},
                    engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}}, engine::UiPlugin{});
    app.add_plugins(engine::UiMaterialPlugin<RadarMapMaterial>{});
    app.insert_resource(engine::ClearColor{{0, 0, 0, 1}});
    if (!app.world().contains_resource<engine::PrimaryGlContext>()) GTEST_SKIP() << "no offscreen window here";
    if (auto why = engine::gpu::probe_backend(GetParam())) GTEST_SKIP() << *why;
    auto& images = *app.world().get_resource_mut<engine::Assets<engine::Image>>();
    const auto map = images.add(engine::Image::from_rgba8(256, 256, gradient()));
    // The player on the map's left edge: the view's left half lies beyond it.
    const glm::vec4 params{0.0f, 128.0f, 128.0f, 256.0f};
    auto& materials = *app.world().get_resource_mut<engine::Assets<RadarMapMaterial>>();
    app.world().spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                   .left = engine::px(0),
                                   .top = engine::px(0),
                                   .width = engine::px(static_cast<float>(SIDE)),
                                   .height = engine::px(static_cast<float>(SIDE))},
                      engine::MaterialNode<RadarMapMaterial>{materials.add(RadarMapMaterial{params, map})});
    std::optional<engine::Image> shot;
    for (int i = 0; i < 4 && !shot; ++i) {
        engine::request_screenshot(app.world(), [&](engine::Image image) { shot = std::move(image); });
        ASSERT_TRUE(app.update());
    }
    if (auto why = render_backends::unavailable(app.world(), GetParam())) GTEST_SKIP() << *why;
    ASSERT_TRUE(shot);
    // Corners (outside the disc), the rim, either side of the map's edge at
    // m.x = 0, and points on the map.
    const std::pair<std::uint32_t, std::uint32_t> points[] = {{0, 0},   {63, 63}, {0, 32},  {1, 32}, {31, 32},
                                                               {32, 32}, {48, 20}, {60, 40}, {32, 62}, {32, 1}};
    for (const auto& [x, y] : points) {
        const glm::vec2 uv((static_cast<float>(x) + 0.5f) / SIDE, (static_cast<float>(y) + 0.5f) / SIDE);
        const glm::vec4 c = radar_map_fragment(uv, params, sample);
        const auto* p = &shot->data[(std::size_t{y} * shot->width + x) * 4];
        for (int i = 0; i < 3; ++i) {
            const int want = static_cast<int>(std::lround(std::clamp(to_srgb(c[i] * c.a), 0.0f, 1.0f) * 255.0f));
            EXPECT_NEAR(p[i], want, 4) << "pixel " << x << "," << y << " channel " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RadarRender, render_backends::all(), render_backends::name);
