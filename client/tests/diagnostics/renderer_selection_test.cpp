/*
 * Runs resolve() over a table of YELN_WGPU_BACKENDS values and saved preferences. A variable with
 * at least one known token decides the backends by itself; otherwise the callback supplies the
 * saved preference, and the flag it sets shows which path ran. Each row sets or clears the
 * process-wide variable before resolve() reads it, and a log capture holds the warnings for
 * comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/log/log.hpp"
#include "diagnostics/renderer_selection.hpp"

using namespace yeln_client::renderer_selection;
using engine::gpu::Backend;
using engine::gpu::Backends;

TEST(RendererSelection, EnvironmentOverrideThenSavedPreference) {
    struct Case {
        const char* env;  // nullptr: unset
        RendererPreference saved;
        Backends expect;
        const char* message;
        std::vector<std::string> warnings;
        bool consulted_settings;
    };
    // Commas, spaces, pipes and semicolons part the tokens and case is ignored, while '+' and a
    // tab stay inside a token and make it unknown. The message has its own backend order: vk, gl,
    // metal is reported as Vulkan | Metal | Gl.
    const Case cases[] = {
        {"VULKAN, DX12", RendererPreference::OpenGl, {Backend::Vulkan, Backend::Dx12},
         "Renderer selection: explicit YELN_WGPU_BACKENDS override (Vulkan | Dx12)", {}, false},
        {" vk | gl ;metal ", RendererPreference::Dx12, {Backend::Vulkan, Backend::Gl, Backend::Metal},
         "Renderer selection: explicit YELN_WGPU_BACKENDS override (Vulkan | Metal | Gl)", {}, false},
        {"vulkan+dx12", RendererPreference::OpenGl, {Backend::Gl}, "Renderer selection: OpenGL (settings)",
         {"Ignoring unknown YELN_WGPU_BACKENDS token: vulkan+dx12"}, true},
        {"vulkan\tdx12", RendererPreference::Dx12, {Backend::Dx12}, "Renderer selection: Direct3D 12 (Windows default)",
         {"Ignoring unknown YELN_WGPU_BACKENDS token: vulkan\tdx12"}, true},
        {"all, Bogus", RendererPreference::Dx12, Backends::all(), nullptr,
         {"Ignoring unknown YELN_WGPU_BACKENDS token: bogus"}, false},
        {",,,", RendererPreference::Vulkan, {Backend::Vulkan}, "Renderer selection: Vulkan (settings)", {}, true},
        {nullptr, RendererPreference::Dx12, {Backend::Dx12}, "Renderer selection: Direct3D 12 (Windows default)", {}, true},
    };
    for (const auto& c : cases) {
        if (c.env) {
            ::setenv("YELN_WGPU_BACKENDS", c.env, 1);
        } else {
            ::unsetenv("YELN_WGPU_BACKENDS");
        }
        // A fresh capture per row, opened before resolve() runs, keeps one row's warnings out of
        // the next.
        engine::log::Capture capture;
        bool consulted = false;
        const auto selection = resolve([&] {
            consulted = true;
            return c.saved;
        });
        EXPECT_EQ(selection.backends, c.expect) << (c.env ? c.env : "<unset>");
        // A null message leaves the text of that row unchecked.
        if (c.message) {
            EXPECT_EQ(selection.message, c.message);
        }
        EXPECT_EQ(capture.stderr_lines(), c.warnings);
        EXPECT_EQ(consulted, c.consulted_settings);
    }
    ::unsetenv("YELN_WGPU_BACKENDS");
}
