/*
 * Formats the render adapter's identity and limits as two log lines and logs them once.
 * renderer_info_lines only builds the text, while log_renderer_info decides when to write it.
 */
#include "diagnostics/renderer_info.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "core/log_target.hpp"
#include "engine/log/log.hpp"

namespace yeln_client {

std::array<std::string, 2> renderer_info_lines(const engine::RenderAdapter& adapter) {
    const auto& info = adapter.info;
    const auto& limits = adapter.limits;
    // Clamps instead of letting the cast wrap: a limit of 4294967296 prints as 4294967295, not 0.
    const auto u32 = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX)); };
    // The driver fields carry the adapter's vendor and version strings, and the two
    // per_shader_stage figures are its per-pipeline limits.
    return {
        fmt::format("Renderer adapter: name={} vendor=0x{:X} device=0x{:X} device_type={} backend={} driver={} "
                    "driver_info={}",
                    info.renderer, 0u, 0u, "Unknown", engine::gpu::backend_name(info.backend), info.vendor,
                    info.version),
        fmt::format("Renderer limits: max_texture_dimension_2d={} max_bind_groups={} "
                    "max_sampled_textures_per_shader_stage={} max_storage_buffers_per_shader_stage={} "
                    "max_uniform_buffer_binding_size={} max_storage_buffer_binding_size={}",
                    limits.max_texture_dimension_2d, limits.max_bind_groups, limits.max_sampled_textures_per_pipeline,
                    limits.max_storage_buffers_per_pipeline, limits.max_uniform_buffer_binding_size,
                    u32(limits.max_storage_buffer_binding_size)),
    };
}

void log_renderer_info(engine::ResOpt<engine::RenderAdapter> adapter, engine::Local<bool> logged) {
    // The flag is set only once an adapter is present, so frames before that leave it false and
    // the next run tries again.
    if (*logged || !adapter) return;
    *logged = true;
    for (const auto& line : renderer_info_lines(*adapter)) engine::log::info(LOG_TARGET, "{}", line);
}

}  // namespace yeln_client
