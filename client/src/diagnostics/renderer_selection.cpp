/*
 * Takes the back ends from the environment variable, the saved setting or Direct3D 12, in that
 * order, with a message naming the source.
 */
#include "diagnostics/renderer_selection.hpp"

#include "engine/core/env.hpp"
#include "engine/log/log.hpp"

namespace yeln_client::renderer_selection {

Selection resolve(const std::function<RendererPreference()>& saved_preference) {
    if (auto value = engine::env::var("YELN_WGPU_BACKENDS")) {
        const auto parsed = engine::gpu::parse_backend_list(*value);
        for (const auto& token : parsed.unknown_tokens) {
            engine::log::eprintln("Ignoring unknown YELN_WGPU_BACKENDS token: " + token);
        }
        // A value with only unknown tokens leaves this list empty and falls through to the saved
        // preference, which keeps the result non-empty.
        if (!parsed.backends.empty()) {
            return {"Renderer selection: explicit YELN_WGPU_BACKENDS override (" + parsed.backends.to_string() + ")",
                    parsed.backends};
        }
    }
    // An empty function counts as Dx12, which breaks out to the final return, as would a value
    // matching no case.
    switch (saved_preference ? saved_preference() : RendererPreference::Dx12) {
        case RendererPreference::Vulkan:
            return {"Renderer selection: Vulkan (settings)", {engine::gpu::Backend::Vulkan}};
        case RendererPreference::OpenGl:
            return {"Renderer selection: OpenGL (settings)", {engine::gpu::Backend::Gl}};
        case RendererPreference::Dx12:
            break;
    }
    return {"Renderer selection: Direct3D 12 (Windows default)", {engine::gpu::Backend::Dx12}};
}

}  // namespace yeln_client::renderer_selection
