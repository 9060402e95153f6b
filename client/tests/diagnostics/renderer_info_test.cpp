// The renderer's facts as the client log shows them.

#include <gtest/gtest.h>

#include "diagnostics/renderer_info.hpp"

using namespace yeln_client;

// Each limit gets a different value, so two limits swapped in the printed line would show.
// Identity fields that the test leaves unset come out as 0x0 and Unknown instead of being dropped.
TEST(RendererInfo, NamesTheAdapterAndLimits) {
    engine::RenderAdapter adapter;
    adapter.info = {engine::gpu::Backend::Gl, "Mesa", "llvmpipe", "4.5"};
    adapter.limits.max_texture_dimension_2d = 16384;
    adapter.limits.max_bind_groups = 4;
    adapter.limits.max_sampled_textures_per_pipeline = 32;
    adapter.limits.max_storage_buffers_per_pipeline = 8;
    adapter.limits.max_uniform_buffer_binding_size = 65536;
    adapter.limits.max_storage_buffer_binding_size = 1ull << 40;  // wider than the line's 32 bits
    const auto lines = renderer_info_lines(adapter);
    EXPECT_EQ(lines[0], "Renderer adapter: name=llvmpipe vendor=0x0 device=0x0 device_type=Unknown backend=Gl "
                        "driver=Mesa driver_info=4.5");
    // The storage binding size of 2^40 is held at 4294967295 (2^32 - 1); plain truncation to 32
    // bits would have printed 0. The per-pipeline limits are printed under per_shader_stage names.
    EXPECT_EQ(lines[1], "Renderer limits: max_texture_dimension_2d=16384 max_bind_groups=4 "
                        "max_sampled_textures_per_shader_stage=32 max_storage_buffers_per_shader_stage=8 "
                        "max_uniform_buffer_binding_size=65536 max_storage_buffer_binding_size=4294967295");
}
