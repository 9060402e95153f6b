// Cost of recording draws: one pipeline, many small draws that switch between
// a number of material bind groups, into an offscreen target.

#include "engine/gpu/device.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace {
using namespace engine::gpu;

// Records frames of small triangle draws into an offscreen target and times them with their
// submission. A single headless device is created on first use and kept. Where none can be made
// the pointer is null and the benchmark is skipped. Buffers, bind groups, the pipeline and the
// target are made before the loop, so an iteration consists of one render pass and the finish
// after it.
Device* device() {
    static std::optional<Device> dev = [] {
        auto d = Device::create_headless(DeviceDescriptor{Backends{Backend::Gl}, 64, 64});
        return d ? std::optional<Device>(std::move(*d)) : std::nullopt;
    }();
    return dev ? &*dev : nullptr;
}

ShaderModule shader(Device& dev, ShaderStage stage, const char* source) {
    ShaderComposer composer;
    (void)composer.add_module("main", source);
    return *dev.create_shader_module({"bench", stage, *composer.compose("main")});
}

// state.range(0) draws per frame over state.range(1) materials.
void BM_DrawsSwitchingMaterials(benchmark::State& state) {
    Device* dev = device();
    if (!dev) {
        state.SkipWithError("no OpenGL 4.5 context");
        return;
    }
    const auto draws = static_cast<std::uint32_t>(state.range(0));
    const auto materials = static_cast<std::uint32_t>(state.range(1));
    // 16 bytes is the vec4 in the fragment shader's uniform block, four floats of 4 bytes. The
    // layout is shared by the bind groups and the pipeline, so they fit together.
    auto layout = *dev->create_bind_group_layout({"material", {{0, ShaderStages::Fragment, BindingType::UniformBuffer, 16}}});
    std::vector<BindGroup> groups;
    for (std::uint32_t i = 0; i < materials; ++i) {
        // Red differs per material, from 0 to 0.98 with 50 of them, and each has its own buffer.
        const float color[4] = {float(i) / float(materials), 0.5f, 0.25f, 1.0f};
        auto ubo = *dev->create_buffer_init("color", BufferUsage::Uniform, std::as_bytes(std::span(color)));
        groups.push_back(*dev->create_bind_group({"material", layout, {{0, BufferBinding{ubo}}}}));
    }
    const float tri[] = {-0.1f, -0.1f, 0.1f, -0.1f, 0.0f, 0.1f};
    auto vb = *dev->create_buffer_init("tri", BufferUsage::Vertex, std::as_bytes(std::span(tri)));
    RenderPipelineDescriptor d;
    d.label = "bench";
    d.bind_group_layouts = {layout};
    d.vertex = shader(*dev, ShaderStage::Vertex,
                      "layout(location = 0) in vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }");
    // The stride of 8 bytes is the two floats of one vertex in tri, read at offset 0 into location
    // 0.
    d.vertex_buffers = {{8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}}};
    d.fragment = FragmentState{
        shader(*dev, ShaderStage::Fragment,
               "layout(std140, binding = BINDING(0, 0)) uniform M { vec4 color; };\n"
               "layout(location = 0) out vec4 frag;\nvoid main() { frag = color; }"),
        {{TextureFormat::Rgba8UnormSrgb}}};
    auto pipeline = *dev->create_render_pipeline(d);
    // The format must match the pipeline's fragment target.
    auto target = *dev->create_texture(
        {"target", 64, 64, 1, TextureFormat::Rgba8UnormSrgb, TextureUsage::RenderAttachment});

    for (auto _ : state) {
        auto pass = dev->begin_render_pass({"bench", ColorAttachment{target, LoadOp::Clear, {}}, {}, {}});
        pass->set_pipeline(pipeline);
        (void)pass->set_vertex_buffer(0, vb);
        // The index expression splits the draws into equal runs per material. With 1000 draws and
        // 50 materials, draws 0 to 19 use group 0, draw 20 starts group 1 and draw 999 uses group
        // 49. The bind call is made for every draw, but the group changes only 49 times within a
        // frame. The largest product, 9999 * 50, is far from overflowing 32 bits.
        for (std::uint32_t i = 0; i < draws; ++i) {
            (void)pass->set_bind_group(0, groups[(i * materials) / draws]);
            (void)pass->draw(3);
        }
        pass->end();
        dev->finish();
    }
    state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_DrawsSwitchingMaterials)->Args({1000, 50})->Args({10000, 50})->Unit(benchmark::kMillisecond);

}  // namespace
