// A lost Vulkan device (injected: the submission does not run and says so)
// is replaced under the same handles: the frames after it show what the
// frames before it did, with one warning and no validation message.

#include "engine/gpu/device.hpp"
#include "engine/gpu/fault_injection.hpp"
#include "engine/log/log.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace engine::gpu {
namespace {

constexpr std::uint32_t SIZE = 16;

constexpr const char* VS = R"(
layout(location = 0) in vec2 position;
layout(location = 0) out vec2 v_uv;
void main() { v_uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }
)";

// The texture tinted by the uniform colour: buffers, a texture with a region
// written over it, a sampler and a bind group all reach the image.
constexpr const char* FS = R"(
layout(std140, binding = BINDING(0, 0)) uniform Params { vec4 tint; };
layout(binding = BINDING(0, 1)) uniform sampler2D image;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 frag;
void main() { frag = texture(image, v_uv) * tint; }
)";

ShaderModule module(Device& dev, ShaderStage stage, const char* source) {
    ShaderComposer composer;
    EXPECT_TRUE(composer.add_module("main", source));
    auto composed = composer.compose("main", {});
    EXPECT_TRUE(composed) << composed.error().message();
    auto m = dev.create_shader_module({"lost", stage, std::move(*composed)});
    EXPECT_TRUE(m);
    return *m;
}

template <class T>
std::span<const std::byte> bytes_of(const std::vector<T>& v) {
    return std::as_bytes(std::span(v));
}

// Everything one frame draws with, made once, before any loss.
struct Scene {
    Buffer vertices;
    Buffer tint;
    Texture image;
    Texture offscreen;  // drawn into each frame, then sampled by nothing
    Sampler sampler;
    BindGroup group;
    RenderPipeline surface_pipeline;
    RenderPipeline offscreen_pipeline;
    std::optional<TimerQuery> timer;
};

Scene make_scene(Device& dev) {
    Scene s;
    // A quad over the left three quarters of the target.
    const std::vector<float> quad = {-1, -1, 0.5f, -1, 0.5f, 1, -1, -1, 0.5f, 1, -1, 1};
    s.vertices = *dev.create_buffer_init("quad", BufferUsage::Vertex, bytes_of(quad));
    auto tint = dev.create_buffer({"tint", 16, BufferUsage::Uniform | BufferUsage::CopyDst});
    EXPECT_TRUE(tint);
    s.tint = *tint;
    // Two writes: the second overwrites part of the first.
    EXPECT_TRUE(dev.write_buffer(s.tint, 0, bytes_of(std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f})));
    EXPECT_TRUE(dev.write_buffer(s.tint, 4, bytes_of(std::vector<float>{1.0f})));
    // 2x2 texels, red, green, blue, white; then the white one made yellow.
    const std::vector<std::uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    auto image = dev.create_texture_with_data(
        {"texels", 2, 2, 1, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding | TextureUsage::CopyDst}, texels);
    EXPECT_TRUE(image) << image.error().message();
    s.image = *image;
    EXPECT_TRUE(dev.write_texture(s.image, 0, 1, 1, 1, 1, std::vector<std::uint8_t>{255, 255, 0, 255}));
    auto offscreen = dev.create_texture({"offscreen", SIZE, SIZE, 1, TextureFormat::Rgba8Unorm,
                                         TextureUsage::RenderAttachment | TextureUsage::CopySrc});
    EXPECT_TRUE(offscreen);
    s.offscreen = *offscreen;
    s.sampler = *dev.create_sampler({});
    auto layout = dev.create_bind_group_layout({"lost",
                                                {{0, ShaderStages::Fragment, BindingType::UniformBuffer, 16},
                                                 {1, ShaderStages::Fragment, BindingType::Texture},
                                                 {2, ShaderStages::Fragment, BindingType::Sampler}}});
    EXPECT_TRUE(layout);
    auto group = dev.create_bind_group({"lost", *layout, {{0, BufferBinding{s.tint}}, {1, s.image}, {2, s.sampler}}});
    EXPECT_TRUE(group) << group.error().message();
    s.group = *group;
    for (auto [format, out] : {std::pair{dev.surface_format(), &s.surface_pipeline},
                               std::pair{TextureFormat::Rgba8Unorm, &s.offscreen_pipeline}}) {
        RenderPipelineDescriptor d;
        d.label = "lost";
        d.bind_group_layouts = {*layout};
        d.vertex = module(dev, ShaderStage::Vertex, VS);
        d.vertex_buffers = {{8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}}};
        d.fragment = FragmentState{module(dev, ShaderStage::Fragment, FS), {{format}}};
        auto p = dev.create_render_pipeline(d);
        EXPECT_TRUE(p) << p.error().message();
        *out = *p;
    }
    if (dev.features().timer_queries) s.timer = *dev.create_timer_query();
    return s;
}

void draw(Device& dev, const Scene& s, std::optional<Texture> target) {
    RenderPassDescriptor pd{"frame", ColorAttachment{target, LoadOp::Clear, {0, 0, 0.25, 1}}, {},
                            target ? std::nullopt : s.timer};
    auto pass = dev.begin_render_pass(pd);
    ASSERT_TRUE(pass) << pass.error().message();
    pass->set_pipeline(target ? s.offscreen_pipeline : s.surface_pipeline);
    ASSERT_TRUE(pass->set_bind_group(0, s.group));
    ASSERT_TRUE(pass->set_vertex_buffer(0, s.vertices));
    ASSERT_TRUE(pass->draw(6));
}

// One frame: the offscreen pass, then the surface, read back before present.
std::vector<std::uint8_t> frame(Device& dev, const Scene& s) {
    draw(dev, s, s.offscreen);
    draw(dev, s, std::nullopt);
    auto pixels = dev.read_texture(dev.surface_texture());
    EXPECT_TRUE(pixels) << pixels.error().message();
    dev.present();
    return pixels ? *pixels : std::vector<std::uint8_t>{};
}

// Where the lost submission is met: at present, or at a read-back in the
// middle of a frame (the device is replaced at the next present).
enum class LostAt { Present, ReadBack };

class VulkanDeviceLost : public ::testing::TestWithParam<LostAt> {};

INSTANTIATE_TEST_SUITE_P(Where, VulkanDeviceLost, ::testing::Values(LostAt::Present, LostAt::ReadBack),
                         [](const auto& info) { return info.param == LostAt::Present ? "AtPresent" : "AtReadBack"; });

TEST_P(VulkanDeviceLost, FramesAfterTheLossShowTheSameImage) {
    log::Capture log{log::Filter(log::Level::Warn)};
    DeviceDescriptor desc{Backends{Backend::Vulkan}, SIZE, SIZE};
    desc.validation = true;
    auto created = Device::create_headless(desc);
    ASSERT_TRUE(created) << created.error().message();
    if (created->adapter_info().backend != Backend::Vulkan)
        GTEST_SKIP() << "no Vulkan device on this machine: " << created->adapter_info().fallback_reason;
    Device& dev = *created;
    const Scene scene = make_scene(dev);

    const auto before = frame(dev, scene);
    const auto offscreen_before = dev.read_texture(scene.offscreen);
    ASSERT_TRUE(offscreen_before);
    // Stored B, G, R, A in sRGB: the red texel tinted (0.5, 1, 0.5) at the
    // bottom left, the texel made yellow at the top right of the quad, the
    // clear colour right of the quad.
    const auto expect_px = [&](const std::vector<std::uint8_t>& p, std::uint32_t x, std::uint32_t y,
                               std::array<int, 4> want) {
        const std::size_t i = (std::size_t{y} * SIZE + x) * 4;
        ASSERT_LT(i + 3, p.size());
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(p[i + c], want[c], 3) << "channel " << c << " at " << x << "," << y;
    };
    expect_px(before, 1, SIZE - 2, {0, 0, 188, 255});
    expect_px(before, 10, 1, {0, 255, 188, 255});
    expect_px(before, SIZE - 1, 1, {137, 0, 0, 255});

    draw(dev, scene, std::nullopt);
    fault_injection::lose_device_on_next_submit();
    if (GetParam() == LostAt::ReadBack) (void)dev.read_texture(dev.surface_texture());
    dev.present();
    EXPECT_EQ(log.count_containing("the Vulkan device was lost"), 1u);

    // The frames after it, with the handles made before it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(dev, scene), before) << "frame " << i << " after the loss";
    const auto offscreen_after = dev.read_texture(scene.offscreen);
    ASSERT_TRUE(offscreen_after);
    EXPECT_EQ(*offscreen_after, *offscreen_before);
    // Writes after the loss reach the new device.
    ASSERT_TRUE(dev.write_buffer(scene.tint, 0, bytes_of(std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f})));
    const auto dark = frame(dev, scene);
    expect_px(dark, 10, 1, {0, 0, 0, 255});
    if (scene.timer) {
        dev.finish();
        EXPECT_TRUE(dev.timer_query_result(*scene.timer)) << "the timer measures on the new device";
    }
    dev.finish();
    EXPECT_EQ(dev.validation_messages(), 0u);
    EXPECT_EQ(log.count_containing("Vulkan validation"), 0u);
    EXPECT_EQ(log.count_containing("cannot be replaced"), 0u);
    EXPECT_EQ(log.count_containing("the Vulkan device was lost"), 1u);
}

}  // namespace
}  // namespace engine::gpu
