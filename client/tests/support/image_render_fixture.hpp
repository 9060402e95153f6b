#pragma once
// Headless renders into an image: a camera drawing into it, frames read back
// once the GPU has caught up, and sRGB colours compared byte by byte.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include <engine/render/camera.hpp>
#include <engine/render/render.hpp>

namespace image_render_fixture {

inline float to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline float to_srgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// A camera drawing into target, cleared to opaque black.
inline engine::Camera image_camera(engine::Handle<engine::Image> target) {
    engine::Camera cam;
    cam.target = engine::RenderTarget::to_image(target);
    cam.clear_color = engine::ClearColorConfig::custom({0, 0, 0, 1});
    return cam;
}

// The first frames may come before the GPU has pixels to give, so this
// renders until a read-back is not empty, then once more for a settled
// frame. Empty where there is no GPU.
inline std::vector<std::uint8_t> settled_frame(engine::App& app, engine::Handle<engine::Image> target) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 4 && px.empty(); ++i) {
        app.update();
        px = engine::read_back_image(app.world(), target.id());
    }
    app.update();
    return engine::read_back_image(app.world(), target.id());
}

inline void expect_rgb(glm::ivec3 got, glm::ivec3 want, int tolerance = 3) {
    EXPECT_LE(glm::abs(got - want).x, tolerance) << got.x << "," << got.y << "," << got.z;
    EXPECT_LE(glm::abs(got - want).y, tolerance) << got.x << "," << got.y << "," << got.z;
    EXPECT_LE(glm::abs(got - want).z, tolerance) << got.x << "," << got.y << "," << got.z;
}

}  // namespace image_render_fixture
