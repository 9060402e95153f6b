#pragma once
// Which GPU back ends the renderer may try, decided once at start-up.

#include <functional>
#include <string>

#include "engine/gpu/backend.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"

namespace yeln_client::renderer_selection {

using yeln_dfm_client::controller::option_plus::RendererPreference;

struct Selection {
    std::string message;
    engine::gpu::Backends backends;  // never empty
};

// YELN_WGPU_BACKENDS when it names at least one known back end; otherwise the
// saved preference (read through `saved_preference`, only then).
Selection resolve(const std::function<RendererPreference()>& saved_preference);

}  // namespace yeln_client::renderer_selection
