#pragma once
// Render tests run on each GPU back end against the same expected pixels.
// Vulkan runs with the validation layers, and any message fails the case; a
// machine without a Vulkan driver skips the Vulkan cases with the reason.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <engine/ecs/world.hpp>
#include <engine/gpu/backend.hpp>
#include <engine/log/log.hpp>
#include <engine/render/render.hpp>

namespace render_backends {

inline auto all() { return ::testing::Values(engine::gpu::Backend::Gl, engine::gpu::Backend::Vulkan); }

inline std::string name(const ::testing::TestParamInfo<engine::gpu::Backend>& info) {
    return std::string(engine::gpu::backend_name(info.param));
}

// Construct before the app's first frame: it turns validation on and
// collects its messages.
struct Validation {
    engine::log::Capture log{engine::log::Filter(engine::log::Level::Warn)};
    Validation() { ::setenv("YELN_VULKAN_VALIDATION", "1", 1); }
    Validation(const Validation&) = delete;
    Validation& operator=(const Validation&) = delete;
    ~Validation() { EXPECT_EQ(log.count_containing("Vulkan validation"), 0u) << "Vulkan validation reported problems"; }
};

// Why a case cannot run on `backend` here, once the app has rendered a
// frame; none when it renders on that back end.
inline std::optional<std::string> unavailable(engine::World& world, engine::gpu::Backend backend) {
    const auto* adapter = world.get_resource<engine::RenderAdapter>();
    if (!adapter) return std::string("no GPU device on this host");
    if (adapter->info.backend != backend)
        return std::string("no ") + std::string(engine::gpu::backend_name(backend)) +
               " device on this host: " + adapter->info.fallback_reason;
    return std::nullopt;
}

// A frame's pixels, or none (so the case skips as without a GPU) where the
// frame was not drawn on `backend`; the reason goes to standard error.
inline std::vector<std::uint8_t> only_on(engine::World& world, engine::gpu::Backend backend,
                                         std::vector<std::uint8_t> pixels) {
    if (auto why = unavailable(world, backend)) {
        std::cerr << *why << "\n";
        return {};
    }
    return pixels;
}

}  // namespace render_backends
