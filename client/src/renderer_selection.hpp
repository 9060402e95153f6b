#pragma once
// Which GPU back ends the renderer may try, decided once at start-up.

#include <functional>
#include <string>

#include "engine/gpu/backend.hpp"

namespace yeln_client::renderer_selection {

enum class RendererPreference { Dx12, Vulkan, OpenGl };

struct Selection {
    std::string message;
    engine::gpu::Backends backends;  // never empty
};

// YELN_WGPU_BACKENDS when it names at least one known back end; otherwise the
// saved preference (read through `saved_preference`, only then).
Selection resolve(const std::function<RendererPreference()>& saved_preference);

}  // namespace yeln_client::renderer_selection
