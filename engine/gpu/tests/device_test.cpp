// Headless devices: draw into offscreen textures and read the pixels back.

#include "engine/gpu/device.hpp"
#include "engine/gpu/driver_quirks.hpp"
#include "engine/log/log.hpp"
#include "scoped_env.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>


namespace engine::gpu {
namespace {


// Default targets are 8 x 8, so an Rgba8 one reads back as 256 bytes and a quad from x = -1 to 0
// covers exactly columns 0 to 3. Cases that probe pixels such as 6 or W - 2 rely on that split.
constexpr std::uint32_t W = 8;
constexpr std::uint32_t H = 8;

using Pixel = std::array<int, 4>;

// The result is a view into `v`, not a copy, so the vector has to outlive the call that takes the
// span.
template <class T>
std::span<const std::byte> bytes_of(const std::vector<T>& v) {
    return std::as_bytes(std::span(v));
}

// Gives 18 floats, six vertices of x, y, z. The default corners span all of clip space, and
// `quad(0, -1, -1, 0, 1)` covers the left half. Because POSITION_VS sets w to 1, `z` reaches the
// depth buffer unchanged on both back ends: a quad at 0.25 is read back as 0.25.
std::vector<float> quad(float z, float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1) {
    // Two counter-clockwise triangles (y up).
    return {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z};
}

// Location 0 has to match the attribute that quad_pipeline() declares. With w fixed at 1 the
// perspective divide changes nothing, so test vertices can be written directly in clip space.
constexpr const char* POSITION_VS = R"(
layout(location = 0) in vec3 position;
void main() { gl_Position = vec4(position, 1.0); }
)";

// In std140 `scale` takes bytes 0 to 15 and `color` bytes 16 to 31. color_ubo() fills the block in
// that order, and the cases that write at offset 16 depend on it to change the colour alone.
constexpr const char* UNIFORM_COLOR_FS = R"(
layout(std140, binding = BINDING(0, 0)) uniform Params { vec4 scale; vec4 color; };
layout(location = 0) out vec4 frag;
void main() { frag = color * scale; }
)";

// Pairs with the vertex shaders that write `v_color` at location 0, for cases where the colour
// comes from a buffer the vertex stage reads.
constexpr const char* VARYING_COLOR_FS = R"(
layout(location = 0) in vec4 v_color;
layout(location = 0) out vec4 frag;
void main() { frag = v_color; }
)";

// Every case runs on each back end and compares with the same expected
// pixels; Vulkan runs with the validation layers and fails on any message.
class GpuDevice : public ::testing::TestWithParam<Backend> {
protected:
    // googletest calls this once before the first case of the suite, so the cases share one device
    // per back end. State a case changes on the device, such as the surface size, must be put back
    // before it ends.
    static void SetUpTestSuite() {
        for (Backend backend : {Backend::Gl, Backend::Vulkan}) {
            // Requesting a single back end keeps each device tied to its test parameter. The 16 x
            // 16 surface size is what the limits and surface cases compare with.
            DeviceDescriptor desc{Backends{backend}, 16, 16};
            desc.validation = true;
            auto created = Device::create_headless(desc);
            if (!created) {
                skip_reasons_[backend] = created.error().message();
            } else if (created->adapter_info().backend != backend) {
                // A request may be answered by a device of another back end. Such a device is
                // dropped and its reason kept, otherwise the Vulkan cases would run on GL and pass
                // without testing Vulkan.
                skip_reasons_[backend] = created->adapter_info().fallback_reason;
            } else {
                devices_.emplace(backend, std::move(*created));
            }
        }
    }
    // The map is static, so without this the devices would live until static destruction, after
    // main() has returned.
    static void TearDownTestSuite() { devices_.clear(); }
    // GTEST_SKIP returns from here with `device_` still null and the test body does not run. The
    // validation counter belongs to the shared device and carries over from earlier cases, so its
    // value is noted now and compared in TearDown().
    void SetUp() override {
        if (!devices_.contains(GetParam()))
            GTEST_SKIP() << "no " << backend_name(GetParam()) << " device on this machine: " << skip_reasons_[GetParam()];
        device_ = &devices_.at(GetParam());
        validation_before_ = device_->validation_messages();
    }
    void TearDown() override {
        // TearDown() also runs for a skipped case, where no device was chosen.
        if (device_) {
            // Finishing the outstanding work before the counter is read lets messages raised by
            // that work count against this case and not the next one.
            device_->finish();
            EXPECT_EQ(device_->validation_messages(), validation_before_) << "Vulkan validation reported problems";
        }
    }

    // Valid inside test bodies, since a case whose SetUp() found no device is skipped before its
    // body starts.
    Device& dev() { return *device_; }

    // Composes `source` under the name "main" and makes a module from the result. A new composer
    // per call means the name cannot clash with an earlier one. The checks here and in the helpers
    // below are EXPECT, because ASSERT expands to a plain return and needs a void function.
    ShaderModule module(ShaderStage stage, const char* source, std::vector<ShaderDef> defs = {}) {
        ShaderComposer composer;
        EXPECT_TRUE(composer.add_module("main", source));
        auto composed = composer.compose("main", defs);
        EXPECT_TRUE(composed) << composed.error().message();
        auto m = dev().create_shader_module({"test", stage, std::move(*composed)});
        EXPECT_TRUE(m);
        return *m;
    }

    // RenderAttachment allows drawing, CopySrc lets read() fetch the pixels and TextureBinding
    // lets a case bind the target for sampling. CopyDst is left out on purpose of one check:
    // RejectsBadArguments expects write_texture() on such a target to fail.
    Texture target(TextureFormat format = TextureFormat::Rgba8Unorm, std::uint32_t w = W, std::uint32_t h = H) {
        auto t = dev().create_texture({"target", w, h, 1, format,
                                       TextureUsage::RenderAttachment | TextureUsage::CopySrc |
                                           TextureUsage::TextureBinding});
        EXPECT_TRUE(t) << t.error().message();
        return *t;
    }

    // Same size as the default target(), so the two can be attached to one pass. CopySrc is there
    // because DepthTestWriteAndBias reads the depth values back.
    Texture depth_target() {
        auto t = dev().create_texture({"depth", W, H, 1, TextureFormat::Depth32Float,
                                       TextureUsage::RenderAttachment | TextureUsage::CopySrc});
        EXPECT_TRUE(t) << t.error().message();
        return *t;
    }

    // The buffer is exactly as long as `data`, four bytes per float, and the draw-time range
    // checks count on that length. Without CopyDst in `usage`, a later write_buffer() is refused.
    Buffer buffer(const std::vector<float>& data, BufferUsage usage) {
        auto b = dev().create_buffer_init("data", usage, bytes_of(data));
        EXPECT_TRUE(b) << b.error().message();
        return *b;
    }

    // 32 bytes is the size of the Params block, two vec4. A bind group that offers just 16 bytes
    // for this entry is expected to be rejected.
    BindGroupLayout uniform_layout() {
        auto l = dev().create_bind_group_layout(
            {"uniform", {{0, ShaderStages::VertexFragment, BindingType::UniformBuffer, 32}}});
        EXPECT_TRUE(l);
        return *l;
    }

    // Gives neither offset nor size for the buffer, so `ubo` should hold at least the 32 bytes the
    // layout asks for.
    BindGroup uniform_group(const BindGroupLayout& layout, const Buffer& ubo) {
        auto g = dev().create_bind_group({"uniform", layout, {{0, BufferBinding{ubo}}}});
        EXPECT_TRUE(g) << g.error().message();
        return *g;
    }

    // Position-only vertices shaded by `fs`.
    RenderPipelineDescriptor quad_pipeline(std::vector<BindGroupLayout> layouts, ShaderModule fs,
                                           TextureFormat format = TextureFormat::Rgba8Unorm,
                                           std::optional<BlendState> blend = std::nullopt) {
        // Culling, depth and the rest keep the descriptor's defaults. Callers adjust the returned
        // value before they pass it to make().
        RenderPipelineDescriptor d;
        d.label = "quad";
        d.bind_group_layouts = std::move(layouts);
        d.vertex = module(ShaderStage::Vertex, POSITION_VS);
        // The stride of 12 bytes is three floats, matching the vertices quad() produces, with the
        // position at offset 0 and shader location 0.
        d.vertex_buffers = {{12, VertexStepMode::Vertex, {{VertexFormat::Float32x3, 0, 0}}}};
        // `format` has to equal the format of the texture drawn into, since a draw with a
        // mismatched pipeline is refused.
        d.fragment = FragmentState{std::move(fs), {{format, blend}}};
        return d;
    }

    // The same with the uniform colour.
    RenderPipelineDescriptor color_pipeline(const BindGroupLayout& layout, TextureFormat format,
                                            std::optional<BlendState> blend = std::nullopt) {
        // `layout` becomes group 0, where UNIFORM_COLOR_FS looks for its block.
        return quad_pipeline({layout}, module(ShaderStage::Fragment, UNIFORM_COLOR_FS), format, blend);
    }

    // GLSL errors show up here and not in module(): a shader module is created without complaint
    // even when its source does not compile.
    RenderPipeline make(const RenderPipelineDescriptor& d) {
        auto p = dev().create_render_pipeline(d);
        EXPECT_TRUE(p) << p.error().message();
        return *p;
    }

    // Returns the bytes as stored, with the top row first. An 8 x 8 target gives 256 bytes in
    // Rgba8, 256 in Depth32Float and 1024 in Rgba32Float.
    std::vector<std::uint8_t> read(const Texture& t) {
        auto pixels = dev().read_texture(t);
        EXPECT_TRUE(pixels) << pixels.error().message();
        return *pixels;
    }

    // Assumes four bytes per pixel and rows without padding: pixel (7, 7) of an 8-wide image
    // starts at (7 * 8 + 7) * 4 = 252. Channels come in storage order, so a Bgra texture yields B,
    // G, R, A. Pass `w` for any image that is not W wide, such as the 16-wide surface.
    static Pixel at(const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y, std::uint32_t w = W) {
        const std::size_t i = (std::size_t{y} * w + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    // The tolerance absorbs rounding that differs between drivers: 0.5 * 255 is 127.5 and may be
    // stored as 127 or 128.
    static void expect_near(const Pixel& got, const Pixel& want, int tolerance = 2) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[c], want[c], tolerance) << "channel " << c << " of (" << got[0] << ", " << got[1] << ", "
                                                    << got[2] << ", " << got[3] << ")";
    }

    // Clears `t` (unless `clear` is absent), then draws `vertices` with `pipeline`.
    void draw_quad(const Texture& t, const RenderPipeline& pipeline, const std::vector<BindGroup>& groups,
                   const std::vector<float>& vertices = quad(0), std::optional<Color> clear = Color{0, 0, 0, 0},
                   const Texture* depth = nullptr, bool clear_depth = true) {
        // An ASSERT that fails in this helper leaves the helper alone, not the calling case, which
        // then goes on to its pixel checks.
        Buffer vb = buffer(vertices, BufferUsage::Vertex);
        RenderPassDescriptor pd;
        // An absent `clear` loads what the texture already holds, and the default colour then
        // merely fills the field.
        pd.color = ColorAttachment{t, clear ? LoadOp::Clear : LoadOp::Load, clear.value_or(Color{})};
        // Clearing to 1.0, the far plane, lets a first draw with Less pass for any smaller z.
        if (depth) pd.depth = DepthAttachment{*depth, clear_depth ? LoadOp::Clear : LoadOp::Load, 1.0f};
        // The pass ends when this local goes out of scope on return, so a caller can read the
        // target straight after draw_quad().
        auto pass = dev().begin_render_pass(pd);
        ASSERT_TRUE(pass) << pass.error().message();
        pass->set_pipeline(pipeline);
        // A group's position in the vector is its bind group index, so the order must follow the
        // pipeline's layouts.
        for (std::size_t i = 0; i < groups.size(); ++i) ASSERT_TRUE(pass->set_bind_group(static_cast<std::uint32_t>(i), groups[i]));
        ASSERT_TRUE(pass->set_vertex_buffer(0, vb));
        // Three floats make one vertex: quad() gives 18 / 3 = 6, a single triangle 9 / 3 = 3.
        auto drawn = pass->draw(static_cast<std::uint32_t>(vertices.size() / 3));
        ASSERT_TRUE(drawn) << drawn.error().message();
    }

    // The parameters run colour first, but the buffer starts with `scale`, as the shader block
    // does. CopyDst lets a case overwrite part of the block later.
    Buffer color_ubo(std::array<float, 4> color, std::array<float, 4> scale = {1, 1, 1, 1}) {
        std::vector<float> data(scale.begin(), scale.end());
        data.insert(data.end(), color.begin(), color.end());
        return buffer(data, BufferUsage::Uniform | BufferUsage::CopyDst);
    }

    // Shared by the cases of the suite. std::map does not move its elements, so the address
    // SetUp() stores in `device_` stays good until TearDownTestSuite().
    static inline std::map<Backend, Device> devices_;
    // Holds an entry just for a back end that gave no usable device; the text becomes part of the
    // skip message.
    static inline std::map<Backend, std::string> skip_reasons_;
    // Points into `devices_` and owns nothing. It stays null when the case is skipped.
    Device* device_ = nullptr;
    // Counter value at the start of the case; TearDown() demands the same value at the end.
    std::uint64_t validation_before_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Backends, GpuDevice, ::testing::Values(Backend::Gl, Backend::Vulkan),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             // Replaces the index googletest would append to a case name, so
                             // reports and filters show the back end. googletest requires such
                             // names to be unique and free of spaces.
                             return std::string(backend_name(info.param));
                         });

TEST_P(GpuDevice, ReportsAdapterLimitsAndFeatures) {
    EXPECT_EQ(dev().adapter_info().backend, GetParam());
    EXPECT_FALSE(dev().adapter_info().renderer.empty());
    const DeviceLimits& l = dev().limits();
    EXPECT_GE(l.max_texture_dimension_2d, 4096u);
    // 16384 bytes is the least that both the GL and Vulkan specifications allow for a uniform
    // block's range.
    EXPECT_GE(l.max_uniform_buffer_binding_size, 16384u);
    // 12u << 20 is 12,582,912 bytes, or 12 MiB.
    EXPECT_GE(l.max_storage_buffer_binding_size, 12u << 20);  // pose palettes
    EXPECT_GE(l.max_sampled_textures_per_pipeline, 16u);
    EXPECT_GE(l.max_vertex_attributes, 8u);
    // An alignment of 0 would make rounding an offset up to it divide by zero.
    EXPECT_GE(l.min_uniform_buffer_offset_alignment, 1u);
    EXPECT_TRUE(dev().features().vertex_storage_buffers);
    // Matches the size asked for in SetUpTestSuite(). SurfacePassesAndTimerQueries resizes the
    // same surface and restores it, which keeps this true in whatever order the cases run.
    EXPECT_EQ(dev().surface_size(), (std::pair<std::uint32_t, std::uint32_t>{16, 16}));
    // A driver whose anisotropic filter stalls offers none (the test machines' llvmpipe).
    if (anisotropic_filtering_stalls(dev().adapter_info())) {
        EXPECT_FALSE(dev().features().sampler_anisotropy);
        // A maximum of 1 means one sample along the axis, that is, no anisotropic filtering.
        EXPECT_EQ(l.max_sampler_anisotropy, 1.0f);
    }
}

TEST_P(GpuDevice, ClearsTargetsOfEachFormat) {
    struct Case {
        TextureFormat format;
        Color clear;
        Pixel bytes;  // first four bytes read back
    };
    // Clear colours are linear, and an sRGB target encodes them when storing. Alpha is not
    // encoded: in the second row 0.5 becomes 188 in red but 128 in alpha.
    const Case cases[] = {
        {TextureFormat::Rgba8Unorm, {1, 0, 0.5, 1}, {255, 0, 128, 255}},
        {TextureFormat::Rgba8UnormSrgb, {0.5, 0, 1, 0.5}, {188, 0, 255, 128}},  // linear 0.5 encodes as 188
        {TextureFormat::Bgra8UnormSrgb, {1, 0, 0, 1}, {0, 0, 255, 255}},       // stored B, G, R, A
    };
    for (const Case& c : cases) {
        Texture t = target(c.format);
        { auto pass = dev().begin_render_pass({"clear", ColorAttachment{t, LoadOp::Clear, c.clear}, {}, {}}); }
        // The temporary pass has already ended with its block. The far corner is probed to show
        // that the clear reached the whole area.
        expect_near(at(read(t), W - 1, H - 1), c.bytes);
    }

    // A float target must keep values outside 0 to 1, which a unorm format would clamp.
    Texture f = target(TextureFormat::Rgba32Float);
    { auto pass = dev().begin_render_pass({"clear", ColorAttachment{f, LoadOp::Clear, {0.25, -2, 1e6, 1}}, {}, {}}); }
    const auto pixels = read(f);
    // Four floats per texel: 8 * 8 * 16 = 1024 bytes.
    ASSERT_EQ(pixels.size(), std::size_t{W} * H * 16);
    float first[4];
    std::memcpy(first, pixels.data(), sizeof first);
    // Exact comparison is justified because 0.25, -2 and 1,000,000 each have an exact 32-bit float
    // form.
    EXPECT_EQ(first[0], 0.25f);
    EXPECT_EQ(first[1], -2.0f);
    EXPECT_EQ(first[2], 1e6f);
}

// GL and Vulkan disagree on which way y points in the framebuffer, and flipping y also reverses
// the winding. Running one table on both back ends shows that position and facing agree.
TEST_P(GpuDevice, TriangleCoversTopLeftAndRespectsCulling) {
    // Counter-clockwise in clip space (y up): top-left, bottom-left, top-right.
    const std::vector<float> ccw = {-1, 1, 0, -1, -1, 0, 1, 1, 0};
    struct Case {
        CullMode cull;
        FrontFace front;
        bool drawn;
    };
    // The triangle is counter-clockwise, so with Ccw as front it is a front face and only
    // CullMode::Front removes it. With Cw as front it becomes a back face, and the results for
    // Back and Front swap.
    const Case cases[] = {
        {CullMode::None, FrontFace::Ccw, true},  {CullMode::Back, FrontFace::Ccw, true},
        {CullMode::Front, FrontFace::Ccw, false}, {CullMode::Back, FrontFace::Cw, false},
        {CullMode::Front, FrontFace::Cw, true},
    };
    BindGroupLayout layout = uniform_layout();
    BindGroup group = uniform_group(layout, color_ubo({0, 1, 0, 1}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cull " << static_cast<int>(c.cull) << " front " << static_cast<int>(c.front));
        auto desc = color_pipeline(layout, TextureFormat::Rgba8Unorm);
        desc.primitive.cull_mode = c.cull;
        desc.primitive.front_face = c.front;
        Texture t = target();
        draw_quad(t, make(desc), {group}, ccw, Color{0, 0, 0, 1});
        const auto pixels = read(t);
        // Pixel (0, 0) lies well inside the triangle, so a culled draw shows there as the black
        // clear colour.
        expect_near(at(pixels, 0, 0), c.drawn ? Pixel{0, 255, 0, 255} : Pixel{0, 0, 0, 255});
        expect_near(at(pixels, W - 1, H - 1), {0, 0, 0, 255});  // the bottom-right half stays clear
    }
}

TEST_P(GpuDevice, BlendModesCombineSourceAndDestination) {
    // Destination 0.5 grey; source (0.5, 0.25, 1.0) at alpha 0.5; all in unorm space.
    struct Case {
        const char* name;
        std::optional<BlendState> blend;
        Pixel expected;
    };
    // Green traced through the rows, with source 0.25, destination 0.5 and alpha 0.5: alpha 0.125
    // + 0.25 = 0.375, or 96; premultiplied 0.25 + 0.25 = 0.5, or 128; additive 0.75, or 191;
    // multiply 0.125, or 32; inverse multiply 0.5 * 0.75 = 0.375, or 96. Sums above 1 clamp, as
    // additive blue does at 1.5.
    const Case cases[] = {
        {"replace", std::nullopt, {128, 64, 255, 128}},
        {"alpha", BlendState::alpha_blending(), {128, 96, 191, 255}},
        {"premultiplied", BlendState::premultiplied_alpha_blending(), {191, 128, 255, 255}},
        {"additive", BlendState::additive(), {255, 191, 255, 255}},
        {"multiply", BlendState::multiply(), {64, 32, 128, 128}},
        {"inverse multiply", BlendState::inverse_multiply(), {64, 96, 0, 128}},
    };
    BindGroupLayout layout = uniform_layout();
    BindGroup group = uniform_group(layout, color_ubo({0.5f, 0.25f, 1.0f, 0.5f}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture t = target();
        // The destination is simply the clear colour, so one draw is enough to test each blend
        // state.
        draw_quad(t, make(color_pipeline(layout, TextureFormat::Rgba8Unorm, c.blend)), {group}, quad(0),
                   Color{0.5, 0.5, 0.5, 1.0});
        expect_near(at(read(t), 3, 3), c.expected);
    }
}

TEST_P(GpuDevice, DepthTestWriteAndBias) {
    BindGroupLayout layout = uniform_layout();
    BindGroup red = uniform_group(layout, color_ubo({1, 0, 0, 1}));
    BindGroup green = uniform_group(layout, color_ubo({0, 1, 0, 1}));
    struct Case {
        const char* name;
        bool first_writes;
        CompareFunction second_compare;
        float second_z;
        std::int32_t second_bias;
        Pixel expected;
    };
    // The first quad is red at z = 0.5, the second green, and the expected colour tells whether
    // the second one passed. Without a depth write the buffer still holds 1.0, so 0.7 passes Less.
    // In the last row the bias moves 0.5 slightly nearer, which is enough for Less to succeed
    // where equal depths fail.
    const Case cases[] = {
        {"farther fails less", true, CompareFunction::Less, 0.7f, 0, {255, 0, 0, 255}},
        {"farther passes greater", true, CompareFunction::Greater, 0.7f, 0, {0, 255, 0, 255}},
        {"no depth write", false, CompareFunction::Less, 0.7f, 0, {0, 255, 0, 255}},
        {"equal depth fails less", true, CompareFunction::Less, 0.5f, 0, {255, 0, 0, 255}},
        {"negative bias pulls forward", true, CompareFunction::Less, 0.5f, -100, {0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture t = target();
        Texture depth = depth_target();
        auto first = color_pipeline(layout, TextureFormat::Rgba8Unorm);
        // Less against the cleared 1.0 lets the first quad through in each row; `first_writes`
        // decides whether 0.5 or 1.0 is left for the second test.
        first.depth_stencil = DepthStencilState{TextureFormat::Depth32Float, c.first_writes, CompareFunction::Less, {}};
        auto second = color_pipeline(layout, TextureFormat::Rgba8Unorm);
        second.depth_stencil = DepthStencilState{TextureFormat::Depth32Float, true, c.second_compare, {c.second_bias, 0, 0}};
        draw_quad(t, make(first), {red}, quad(0.5f), Color{0, 0, 0, 1}, &depth);
        // Both attachments are loaded here, not cleared. A clear would wipe out the red pixels and
        // the depth the second quad is tested against.
        draw_quad(t, make(second), {green}, quad(c.second_z), std::nullopt, &depth, false);
        expect_near(at(read(t), 4, 4), c.expected);
    }

    // The depth written is readable as f32.
    Texture t = target();
    Texture depth = depth_target();
    auto desc = color_pipeline(layout, TextureFormat::Rgba8Unorm);
    // The default state is expected to test and write depth, so the values read back below depend
    // on it.
    desc.depth_stencil = DepthStencilState{};
    draw_quad(t, make(desc), {red}, quad(0.25f, -1, -1, 0, 1), Color{0, 0, 0, 1}, &depth);
    const auto bytes = read(depth);
    ASSERT_EQ(bytes.size(), std::size_t{W} * H * 4);
    float left = 0, right = 0;
    std::memcpy(&left, bytes.data(), 4);
    // Byte 28 is the last pixel of the top row. The quad covers columns 0 to 3, so this one keeps
    // the clear value.
    std::memcpy(&right, bytes.data() + (W - 1) * 4, 4);
    EXPECT_NEAR(left, 0.25f, 1e-6f);
    // Nothing was drawn there, so the cleared 1.0 must come back exactly.
    EXPECT_EQ(right, 1.0f);

    // A pipeline without a fragment stage still writes depth in a depth-only pass.
    RenderPipelineDescriptor depth_only;
    depth_only.label = "depth only";
    depth_only.vertex = module(ShaderStage::Vertex, POSITION_VS);
    depth_only.vertex_buffers = desc.vertex_buffers;
    depth_only.depth_stencil = DepthStencilState{};
    RenderPipeline prepass = make(depth_only);
    // Covers the whole target this time, so the right-hand column that read 1.0 above should now
    // change.
    Buffer vb = buffer(quad(0.75f), BufferUsage::Vertex);
    {
        // With no colour attachment the pass writes depth alone. Clearing to 1.0 first removes the
        // 0.25 left by the earlier draw, which would otherwise make 0.75 fail on the left half.
        auto pass = dev().begin_render_pass({"prepass", std::nullopt, DepthAttachment{depth, LoadOp::Clear, 1.0f}, {}});
        ASSERT_TRUE(pass) << pass.error().message();
        pass->set_pipeline(prepass);
        ASSERT_TRUE(pass->set_vertex_buffer(0, vb));
        ASSERT_TRUE(pass->draw(6));
    }
    const auto prepass_depth = read(depth);
    std::memcpy(&right, prepass_depth.data() + (W - 1) * 4, 4);
    EXPECT_NEAR(right, 0.75f, 1e-6f);
}

TEST_P(GpuDevice, UniformWriteAtOffsetChangesTheColour) {
    BindGroupLayout layout = uniform_layout();
    // Kept in a variable, unlike in most cases, because the same buffer is written again after the
    // group was made.
    Buffer ubo = color_ubo({1, 0, 0, 1});
    BindGroup group = uniform_group(layout, ubo);
    RenderPipeline pipeline = make(color_pipeline(layout, TextureFormat::Rgba8Unorm));
    Texture t = target();
    draw_quad(t, pipeline, {group}, quad(0), Color{0, 0, 0, 1});
    expect_near(at(read(t), 1, 1), {255, 0, 0, 255});

    const std::vector<float> blue = {0, 0, 1, 1};
    // Neither the bind group nor the pipeline is rebuilt: a group refers to the buffer, so the
    // next draw must see its new contents.
    ASSERT_TRUE(dev().write_buffer(ubo, 16, bytes_of(blue)));  // colour only; the scale stays
    draw_quad(t, pipeline, {group}, quad(0), Color{0, 0, 0, 1});
    expect_near(at(read(t), 1, 1), {0, 0, 255, 255});
}

// The pipeline declares no vertex buffers, so draw(3) has none to check and the shader fetches its
// vertices by index.
TEST_P(GpuDevice, VertexStageReadsStorageBuffer) {
    // Under std430 a Vertex is two vec4, 32 bytes, which is the eight floats per vertex laid out
    // in `data`.
    constexpr const char* VS = R"(
struct Vertex { vec4 position; vec4 color; };
layout(std430, binding = BINDING(0, 0)) readonly buffer Vertices { Vertex vertices[]; };
layout(location = 0) out vec4 v_color;
void main() {
    gl_Position = vertices[gl_VertexID].position;
    v_color = vertices[gl_VertexID].color;
}
)";
    // One triangle that covers the whole target, coloured per vertex alike.
    const std::vector<float> data = {-1, -1, 0, 1, 0, 1, 1, 1,  3, -1, 0, 1, 0, 1, 1, 1,
                                     -1, 3,  0, 1, 0, 1, 1, 1};
    auto layout = dev().create_bind_group_layout(
        {"storage", {{0, ShaderStages::Vertex, BindingType::ReadOnlyStorageBuffer}}});
    ASSERT_TRUE(layout) << layout.error().message();
    // The storage buffer is a temporary whose handle is gone after this statement, yet the draw
    // below still reads from it through the group.
    auto group = dev().create_bind_group({"storage", *layout, {{0, BufferBinding{buffer(data, BufferUsage::Storage)}}}});
    ASSERT_TRUE(group) << group.error().message();
    RenderPipelineDescriptor d;
    d.label = "storage";
    d.bind_group_layouts = {*layout};
    d.vertex = module(ShaderStage::Vertex, VS);
    d.fragment = FragmentState{module(ShaderStage::Fragment, VARYING_COLOR_FS), {{TextureFormat::Rgba8Unorm}}};
    RenderPipeline pipeline = make(d);

    Texture t = target();
    // A `pass` in the test's own scope would stay open to the end of the case, hence the explicit
    // end() before the pixels are read.
    auto pass = dev().begin_render_pass({"storage", ColorAttachment{t, LoadOp::Clear, {}}, {}, {}});
    ASSERT_TRUE(pass);
    pass->set_pipeline(pipeline);
    ASSERT_TRUE(pass->set_bind_group(0, *group));
    ASSERT_TRUE(pass->draw(3));
    pass->end();
    // The triangle reaches out to x = 3 and y = 3, so its long edge just touches the top-right
    // corner and the target is fully covered, this bottom-right pixel included.
    expect_near(at(read(t), W - 1, H - 1), {0, 255, 255, 255});
}

TEST_P(GpuDevice, IndexedInstancedDrawWithViewport) {
    constexpr const char* VS = R"(
layout(location = 0) in vec2 corner;
layout(location = 1) in vec2 offset;
layout(location = 2) in vec4 color;
layout(location = 0) out vec4 v_color;
void main() { gl_Position = vec4(corner + offset, 0.0, 1.0); v_color = color; }
)";
    // A quad filling the left half; instance 1 moves it to the right half.
    const std::vector<float> corners = {-1, -1, 0, -1, 0, 1, -1, 1};
    // Six floats per instance, an offset and a colour: red at (0, 0), then blue moved right by 1.
    const std::vector<float> instances = {0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1};
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
    RenderPipelineDescriptor d;
    d.label = "instanced";
    d.vertex = module(ShaderStage::Vertex, VS);
    // The corners advance per vertex with a stride of 8 bytes; the second buffer advances per
    // instance with 24, its colour starting at byte 8 after the offset.
    d.vertex_buffers = {{8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}},
                        {24, VertexStepMode::Instance,
                         {{VertexFormat::Float32x2, 0, 1}, {VertexFormat::Float32x4, 8, 2}}}};
    d.fragment = FragmentState{module(ShaderStage::Fragment, VARYING_COLOR_FS), {{TextureFormat::Rgba8Unorm}}};
    RenderPipeline pipeline = make(d);
    auto ib = dev().create_buffer_init("indices", BufferUsage::Index, std::as_bytes(std::span(indices)));
    ASSERT_TRUE(ib);

    struct Case {
        std::optional<Viewport> viewport;
        Pixel left, right;
    };
    // The viewport counts y from the top: starting at 4 with height 4 it covers rows 4 to 7. Row 1
    // therefore stays clear, and the drawn image is checked in the bottom row instead.
    const Case cases[] = {
        {std::nullopt, {255, 0, 0, 255}, {0, 0, 255, 255}},
        // Viewport over the bottom half: the top rows stay clear.
        {Viewport{0, H / 2.0f, float(W), H / 2.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Texture t = target();
        auto pass = dev().begin_render_pass({"instanced", ColorAttachment{t, LoadOp::Clear, {0, 0, 0, 0}}, {}, {}});
        ASSERT_TRUE(pass);
        pass->set_pipeline(pipeline);
        if (c.viewport) pass->set_viewport(*c.viewport);
        ASSERT_TRUE(pass->set_vertex_buffer(0, buffer(corners, BufferUsage::Vertex)));
        ASSERT_TRUE(pass->set_vertex_buffer(1, buffer(instances, BufferUsage::Vertex)));
        ASSERT_TRUE(pass->set_index_buffer(*ib, IndexFormat::Uint16));
        auto drawn = pass->draw_indexed(6, 2);
        ASSERT_TRUE(drawn) << drawn.error().message();
        // Two instances need 48 bytes of instance data; a third would read past them.
        EXPECT_EQ(pass->draw_indexed(6, 3).error().kind, GpuErrorKind::OutOfBounds);
        // Starting one index in, six indices would reach index 6, while the buffer ends at 5. The
        // refused draws must leave the pass usable and the pixels untouched, which the checks
        // after end() confirm.
        EXPECT_EQ(pass->draw_indexed(6, 1, 1).error().kind, GpuErrorKind::OutOfBounds);
        pass->end();
        const auto pixels = read(t);
        expect_near(at(pixels, 1, 1), c.left);
        expect_near(at(pixels, W - 2, 1), c.right);
        if (c.viewport) {
            expect_near(at(pixels, 1, H - 1), {255, 0, 0, 255});
            expect_near(at(pixels, W - 2, H - 1), {0, 0, 255, 255});
        }
    }
}

TEST_P(GpuDevice, ExplicitMipChainAndLodClamp) {
    // The coordinate is constant, so its derivatives are zero and the computed level falls below
    // any clamp. The sampler's minimum alone then picks the mip level.
    constexpr const char* FS = R"(
layout(binding = BINDING(0, 0)) uniform sampler2D image;
layout(location = 0) out vec4 frag;
void main() { frag = texture(image, vec2(0.5)); }
)";
    // 2x2 red level 0, 1x1 green level 1.
    std::vector<std::uint8_t> levels;
    // Levels are packed one after another, largest first: 4 red texels make 16 bytes and the green
    // one adds 4, 20 in total.
    for (int i = 0; i < 4; ++i) levels.insert(levels.end(), {255, 0, 0, 255});
    levels.insert(levels.end(), {0, 255, 0, 255});
    auto image = dev().create_texture_with_data(
        {"mips", 2, 2, 2, TextureFormat::Rgba8UnormSrgb, TextureUsage::TextureBinding | TextureUsage::CopySrc}, levels);
    ASSERT_TRUE(image) << image.error().message();
    auto level1 = dev().read_texture(*image, 1);
    ASSERT_TRUE(level1);
    // Read back as stored, without sRGB decoding. The rendered colours below match as well because
    // 0 and 255 are the same in both encodings.
    EXPECT_EQ(*level1, (std::vector<std::uint8_t>{0, 255, 0, 255}));

    auto layout = dev().create_bind_group_layout({"image",
                                                  {{0, ShaderStages::Fragment, BindingType::Texture},
                                                   {1, ShaderStages::Fragment, BindingType::Sampler}}});
    ASSERT_TRUE(layout);
    RenderPipeline pipeline = make(quad_pipeline({*layout}, module(ShaderStage::Fragment, FS)));

    struct Case {
        float lod_min, lod_max;
        Pixel expected;
    };
    // A clamp of 0 to 0 pins sampling to red level 0. With 1 to 32 the minimum lifts it to green
    // level 1, and the maximum may lie beyond the last level that exists.
    for (const Case& c : {Case{0, 0, {255, 0, 0, 255}}, Case{1, 32, {0, 255, 0, 255}}}) {
        SamplerDescriptor sd;
        sd.lod_min_clamp = c.lod_min;
        sd.lod_max_clamp = c.lod_max;
        auto sampler = dev().create_sampler(sd);
        ASSERT_TRUE(sampler);
        auto group = dev().create_bind_group({"image", *layout, {{0, *image}, {1, *sampler}}});
        ASSERT_TRUE(group) << group.error().message();
        Texture t = target();
        draw_quad(t, pipeline, {*group});
        expect_near(at(read(t), 2, 2), c.expected);
    }
}

TEST_P(GpuDevice, UploadedRowZeroIsTheTopOfRenderedImages) {
    // Texel (x, y) of a 2x2 image lands on the 4x4 pixel block (x, y) of the target.
    constexpr const char* FS = R"(
layout(binding = BINDING(0, 0)) uniform sampler2D image;
layout(location = 0) out vec4 frag;
void main() { frag = texelFetch(image, ivec2(gl_FragCoord.xy) / 4, 0); }
)";
    // Red and green form the first row, blue and white the second. Four different colours make a
    // flip in x or y visible.
    const std::vector<std::uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    auto image = dev().create_texture({"rows", 2, 2, 1, TextureFormat::Rgba32Float,
                                       TextureUsage::TextureBinding | TextureUsage::CopyDst});
    ASSERT_TRUE(image);
    std::vector<std::uint8_t> floats;
    // The texture stores floats, so each byte becomes b / 255 and its four raw bytes are appended:
    // 16 values make 64 bytes, 16 per texel.
    for (std::uint8_t b : texels) {
        const float f = b / 255.0f;
        const auto* p = reinterpret_cast<const std::uint8_t*>(&f);
        floats.insert(floats.end(), p, p + 4);
    }
    ASSERT_TRUE(dev().write_texture(*image, 0, 0, 0, 2, 2, floats));
    // A 32-bit float texture is refused by a layout that expects filterable samples. texelFetch
    // does no filtering, so the unfilterable type is enough and no sampler is bound.
    auto layout = dev().create_bind_group_layout(
        {"rows", {{0, ShaderStages::Fragment, BindingType::Texture, 0, TextureSampleType::UnfilterableFloat}}});
    ASSERT_TRUE(layout);
    auto group = dev().create_bind_group({"rows", *layout, {{0, *image}}});
    ASSERT_TRUE(group) << group.error().message();
    Texture t = target();
    draw_quad(t, make(quad_pipeline({*layout}, module(ShaderStage::Fragment, FS))), {*group});
    const auto pixels = read(t);
    // Pixel (6, 1) divides to texel (1, 0), green, and (1, 6) to texel (0, 1), blue. That holds
    // when gl_FragCoord counts rows from the top, as the uploaded data does, while GL's own
    // default counts from the bottom.
    expect_near(at(pixels, 1, 1), {255, 0, 0, 255});
    expect_near(at(pixels, 6, 1), {0, 255, 0, 255});
    expect_near(at(pixels, 1, 6), {0, 0, 255, 255});
    expect_near(at(pixels, 6, 6), {255, 255, 255, 255});
}

TEST_P(GpuDevice, SurfacePassesAndTimerQueries) {
    BindGroupLayout layout = uniform_layout();
    BindGroup group = uniform_group(layout, color_ubo({1, 1, 0, 1}));
    // The pipeline takes its format from the surface, which need not be the Rgba8Unorm used by the
    // other cases.
    RenderPipeline pipeline = make(color_pipeline(layout, dev().surface_format()));
    Buffer vb = buffer(quad(0, -1, -1, 0, 1), BufferUsage::Vertex);
    std::optional<TimerQuery> timer;
    if (dev().features().timer_queries) {
        auto q = dev().create_timer_query();
        ASSERT_TRUE(q);
        timer = *q;
        // No pass has used the query yet, so asking for its result must report NotReady and not
        // return a time.
        EXPECT_EQ(dev().timer_query_result(*timer).error().kind, GpuErrorKind::NotReady);
    }
    {
        // A colour attachment without a texture stands for the surface, hence the 16-pixel width
        // checked below.
        RenderPassDescriptor pd{"surface", ColorAttachment{std::nullopt, LoadOp::Clear, {0, 0, 0, 1}}, {}, timer};
        auto pass = dev().begin_render_pass(pd);
        ASSERT_TRUE(pass) << pass.error().message();
        EXPECT_EQ(pass->target_width(), 16u);
        pass->set_pipeline(pipeline);
        ASSERT_TRUE(pass->set_bind_group(0, group));
        ASSERT_TRUE(pass->set_vertex_buffer(0, vb));
        ASSERT_TRUE(pass->draw(6));
    }
    // Read before present(), after the block has closed the pass.
    auto pixels = read(dev().surface_texture());
    expect_near(at(pixels, 0, 0, 16), {0, 255, 255, 255});   // yellow, stored B, G, R, A
    expect_near(at(pixels, 15, 0, 16), {0, 0, 0, 255});
    dev().present();
    if (timer) {
        // Waits for the GPU to complete the pass; only then is a result sure to be available.
        dev().finish();
        auto ns = dev().timer_query_result(*timer);
        ASSERT_TRUE(ns) << ns.error().message();
    }
    ASSERT_TRUE(dev().resize_surface(32, 8));
    EXPECT_EQ(dev().surface_texture().width(), 32u);
    // The device is shared, and other cases expect the 16 x 16 surface.
    ASSERT_TRUE(dev().resize_surface(16, 16));
}

// Commands take effect in the order they are issued: a write between two
// draws of one pass reaches only the second, and uploads larger than any
// staging space, or many in one frame, arrive whole.
TEST_P(GpuDevice, WritesKeepTheirOrderAndLargeUploadsArriveWhole) {
    BindGroupLayout layout = uniform_layout();
    Buffer ubo = color_ubo({1, 0, 0, 1});
    BindGroup group = uniform_group(layout, ubo);
    RenderPipeline pipeline = make(color_pipeline(layout, TextureFormat::Rgba8Unorm));
    Buffer left = buffer(quad(0, -1, -1, 0, 1), BufferUsage::Vertex);
    Buffer right = buffer(quad(0, 0, -1, 1, 1), BufferUsage::Vertex);
    Texture t = target();
    {
        auto pass = dev().begin_render_pass({"ordered", ColorAttachment{t, LoadOp::Clear, {0, 0, 0, 1}}, {}, {}});
        ASSERT_TRUE(pass) << pass.error().message();
        pass->set_pipeline(pipeline);
        ASSERT_TRUE(pass->set_bind_group(0, group));
        ASSERT_TRUE(pass->set_vertex_buffer(0, left));
        ASSERT_TRUE(pass->draw(6));
        const std::vector<float> green{0, 1, 0, 1};
        // Issued while the pass is open. If the write took effect ahead of the whole pass, the
        // left half would turn green too.
        ASSERT_TRUE(dev().write_buffer(ubo, 16, bytes_of(green)));
        ASSERT_TRUE(pass->set_vertex_buffer(0, right));
        ASSERT_TRUE(pass->draw(6));
    }
    auto pixels = read(t);
    expect_near(at(pixels, 1, 4), {255, 0, 0, 255});
    expect_near(at(pixels, 6, 4), {0, 255, 0, 255});

    // 1,600 x 1,600 texels: more than the staging ring hands out at once.
    constexpr std::uint32_t BIG = 1600;
    // 1600 * 1600 * 4 = 10,240,000 bytes.
    std::vector<std::uint8_t> texels(std::size_t{BIG} * BIG * 4);
    // Byte i holds seven times its texel number plus its channel, modulo 256: texel 1 is 7, 8, 9,
    // 10. Each row starts 192 further on than the one above, since 1600 * 7 = 11,200, so a dropped
    // or shifted row shows up.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>((i / 4 * 7 + i % 4) & 0xff);
    auto big = dev().create_texture_with_data(
        {"big", BIG, BIG, 1, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding | TextureUsage::CopySrc}, texels);
    ASSERT_TRUE(big) << big.error().message();
    // Compared inside EXPECT_TRUE so that a failure does not try to print the contents of two
    // ten-megabyte vectors.
    EXPECT_TRUE(read(*big) == texels);

    // Forty 1 MiB writes in one frame fill any ring several times over.
    auto data = dev().create_buffer({"many", 1u << 20, BufferUsage::Storage | BufferUsage::CopyDst | BufferUsage::CopySrc});
    ASSERT_TRUE(data) << data.error().message();
    std::vector<std::byte> chunk(1u << 20);
    for (int round = 0; round < 40; ++round) {
        // Each round shifts the pattern by one, so the first byte equals the round number. After
        // the last round it has to be 39; a write applied out of order would leave another value.
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::byte>((i + static_cast<std::size_t>(round)) & 0xff);
        ASSERT_TRUE(dev().write_buffer(*data, 0, chunk));
    }
    auto back = dev().read_buffer(*data, 0, chunk.size());
    ASSERT_TRUE(back) << back.error().message();
    // `chunk` still holds the pattern of the last round, the one that should have survived.
    EXPECT_TRUE(*back == chunk);
}

TEST_P(GpuDevice, RejectsBadArguments) {
    Buffer ubo = color_ubo({1, 1, 1, 1});
    // Has no CopyDst usage, which is what makes the write to it fail below.
    Buffer frozen = buffer({1, 2, 3, 4}, BufferUsage::Uniform);
    const std::vector<std::byte> four(4);
    // The buffer is 32 bytes long and 29 + 4 = 33, one byte too many.
    EXPECT_EQ(dev().write_buffer(ubo, 29, four).error().kind, GpuErrorKind::OutOfBounds);
    // Offset plus length wraps around to 3 in 64 bits, so a bounds check that merely added them
    // would accept this write.
    EXPECT_EQ(dev().write_buffer(ubo, ~0ull, four).error().kind, GpuErrorKind::OutOfBounds);
    EXPECT_EQ(dev().write_buffer(frozen, 0, four).error().kind, GpuErrorKind::InvalidDescriptor);
    EXPECT_EQ(dev().create_buffer({"huge", 1ull << 40, BufferUsage::Storage}).error().kind, GpuErrorKind::Unsupported);

    // A 4 x 4 texture has three levels, 4, 2 and 1, so a fourth cannot exist.
    EXPECT_FALSE(dev().create_texture({"mips", 4, 4, 4, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding}));
    EXPECT_FALSE(dev().create_texture({"empty", 0, 4, 1, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding}));
    // 2 * 2 texels of 4 bytes need 16, one more than is supplied.
    EXPECT_FALSE(dev().create_texture_with_data(
        {"short", 2, 2, 1, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding}, std::vector<std::uint8_t>(15)));
    Texture t = target();
    // The region would also run past the right edge, 6 + 4 = 10 of 8 columns. The expected kind
    // shows that the missing usage is reported first.
    EXPECT_EQ(dev().write_texture(t, 0, 6, 0, 4, 1, std::vector<std::uint8_t>(16)).error().kind,
              GpuErrorKind::InvalidDescriptor);  // not a copy destination
    SamplerDescriptor inverted_lod;
    inverted_lod.lod_min_clamp = 2;
    inverted_lod.lod_max_clamp = 1;
    EXPECT_FALSE(dev().create_sampler(inverted_lod));

    // Layout and bind-group mismatches.
    BindGroupLayout layout = uniform_layout();
    EXPECT_FALSE(dev().create_bind_group({"missing", layout, {}}));
    // Eight floats are the full 32 bytes, so the size fits and the Vertex usage is what gets it
    // refused.
    EXPECT_FALSE(dev().create_bind_group({"usage", layout, {{0, BufferBinding{buffer({0, 0, 0, 0, 0, 0, 0, 0}, BufferUsage::Vertex)}}}}));
    EXPECT_FALSE(dev().create_bind_group({"small", layout, {{0, BufferBinding{ubo, 0, 16}}}}));
    EXPECT_FALSE(dev().create_bind_group({"unaligned", layout, {{0, BufferBinding{ubo, 1, 16}}}}));
    EXPECT_FALSE(dev().create_bind_group({"extra", layout, {{0, BufferBinding{ubo}}, {5, BufferBinding{ubo}}}}));
    EXPECT_FALSE(dev().create_bind_group_layout({"twice", {{1}, {1}}}));
    auto float_layout = dev().create_bind_group_layout({"f", {{0, ShaderStages::Fragment, BindingType::Texture}}});
    ASSERT_TRUE(float_layout);
    auto unfilterable_layout = dev().create_bind_group_layout(
        {"u", {{0, ShaderStages::Fragment, BindingType::Texture, 0, TextureSampleType::UnfilterableFloat}}});
    ASSERT_TRUE(unfilterable_layout);
    Texture rgba32f = target(TextureFormat::Rgba32Float);
    // The layout does not state a sample type, and the default stands for a filterable texture,
    // which Rgba32Float does not count as.
    EXPECT_FALSE(dev().create_bind_group({"filterable", *float_layout, {{0, rgba32f}}}));
    EXPECT_TRUE(dev().create_bind_group({"unfilterable", *unfilterable_layout, {{0, rgba32f}}}));

    // Draw-time checks.
    RenderPipeline pipeline = make(color_pipeline(layout, TextureFormat::Rgba8Unorm));
    auto pass = dev().begin_render_pass({"checks", ColorAttachment{t, LoadOp::Clear, {}}, {}, {}});
    ASSERT_TRUE(pass);
    // One pass may be open at a time; the refused one must leave the first usable for the checks
    // that follow.
    EXPECT_FALSE(dev().begin_render_pass({"nested", ColorAttachment{t, LoadOp::Clear, {}}, {}, {}}));
    // State is added one piece at a time, so each refused draw lacks exactly the next item. Once
    // the vertex buffer is set the same pass draws normally.
    EXPECT_FALSE(pass->draw(3));  // no pipeline
    pass->set_pipeline(pipeline);
    EXPECT_FALSE(pass->draw(3));  // no bind group
    ASSERT_TRUE(pass->set_bind_group(0, uniform_group(layout, ubo)));
    EXPECT_FALSE(pass->draw(3));  // no vertex buffer
    ASSERT_TRUE(pass->set_vertex_buffer(0, buffer(quad(0), BufferUsage::Vertex)));
    EXPECT_TRUE(pass->draw(6));
    // The quad holds six vertices, so a seventh lies past the end of the buffer.
    EXPECT_EQ(pass->draw(7).error().kind, GpuErrorKind::OutOfBounds);
    // First vertex plus count wraps to 0 in 32 bits, so the range has to be checked in a wider
    // type or without the addition.
    EXPECT_EQ(pass->draw(1, 1, 0xFFFFFFFFu).error().kind, GpuErrorKind::OutOfBounds);
    EXPECT_FALSE(pass->draw_indexed(3));  // no index buffer
    EXPECT_FALSE(pass->set_index_buffer(ubo, IndexFormat::Uint32));
    pass->end();
    // An ended pass accepts no further draws, even with its state fully set.
    EXPECT_FALSE(pass->draw(3));

    // A pipeline made for another target format does not draw into this one.
    RenderPipeline srgb = make(color_pipeline(layout, TextureFormat::Rgba8UnormSrgb));
    auto other = dev().begin_render_pass({"format", ColorAttachment{t, LoadOp::Load, {}}, {}, {}});
    ASSERT_TRUE(other);
    other->set_pipeline(srgb);
    ASSERT_TRUE(other->set_bind_group(0, uniform_group(layout, ubo)));
    ASSERT_TRUE(other->set_vertex_buffer(0, buffer(quad(0), BufferUsage::Vertex)));
    EXPECT_FALSE(other->draw(6));
    // Ended by hand because `other` stays in scope while the next pass begins.
    other->end();

    // A pass cannot sample its own target.
    auto image_layout = dev().create_bind_group_layout({"image", {{0, ShaderStages::Fragment, BindingType::Texture}}});
    ASSERT_TRUE(image_layout);
    // Making the group succeeds, as the texture does allow sampling. The conflict arises only when
    // it is used in a pass that renders into the same texture, so it is reported by draw().
    auto self = dev().create_bind_group({"self", *image_layout, {{0, t}}});
    ASSERT_TRUE(self);
    constexpr const char* SAMPLE_FS = R"(
layout(binding = BINDING(0, 0)) uniform sampler2D image;
layout(location = 0) out vec4 frag;
void main() { frag = texelFetch(image, ivec2(0), 0); }
)";
    RenderPipeline sampling = make(quad_pipeline({*image_layout}, module(ShaderStage::Fragment, SAMPLE_FS)));
    auto feedback = dev().begin_render_pass({"feedback", ColorAttachment{t, LoadOp::Load, {}}, {}, {}});
    ASSERT_TRUE(feedback);
    feedback->set_pipeline(sampling);
    ASSERT_TRUE(feedback->set_bind_group(0, *self));
    ASSERT_TRUE(feedback->set_vertex_buffer(0, buffer(quad(0), BufferUsage::Vertex)));
    auto drawn = feedback->draw(6);
    // ASSERT, since the next line reads the error, which exists only when the draw was refused.
    ASSERT_FALSE(drawn);
    EXPECT_NE(drawn.error().message().find("renders into it"), std::string::npos);
}

TEST_P(GpuDevice, ShaderErrorsNameModuleAndLine) {
    ShaderComposer composer;
    ASSERT_TRUE(composer.add_module("lib::colors", "vec4 red() { return vec4(1.0); }\nvec4 broken() { return nope; }"));
    ASSERT_TRUE(composer.add_module("main", "#import lib::colors\nlayout(location = 0) out vec4 frag;\n"
                                            "void main() { frag = red(); }"));
    auto composed = composer.compose("main");
    ASSERT_TRUE(composed);
    // Creating the module succeeds in spite of the bad source; the compile error appears when the
    // pipeline is made.
    auto fs = dev().create_shader_module({"broken_fs", ShaderStage::Fragment, *composed});
    ASSERT_TRUE(fs);
    RenderPipelineDescriptor d = quad_pipeline({}, *fs);
    auto pipeline = dev().create_render_pipeline(d);
    ASSERT_FALSE(pipeline);
    EXPECT_EQ(pipeline.error().kind, GpuErrorKind::ShaderCompile);
    // The line number is counted within the imported module, not within the composed text in which
    // the library precedes the code of main.
    EXPECT_NE(pipeline.error().message().find("lib::colors:2"), std::string::npos) << pipeline.error().message();

    // A binding the pipeline layout lacks.
    d.fragment = FragmentState{module(ShaderStage::Fragment, UNIFORM_COLOR_FS), {{TextureFormat::Rgba8Unorm}}};
    auto unbound = dev().create_render_pipeline(d);
    ASSERT_FALSE(unbound);
    EXPECT_NE(unbound.error().message().find("binding (0, 0)"), std::string::npos) << unbound.error().message();
}

TEST_P(GpuDevice, MaterialGroupFromShaderDef) {
    // The colour block sits in group 1, named through a def as materials do.
    constexpr const char* FS = R"(
layout(std140, binding = BINDING(MATERIAL_BIND_GROUP, 0)) uniform Params { vec4 scale; vec4 color; };
layout(location = 0) out vec4 frag;
void main() {
#ifdef HALF
    frag = color * 0.5;
#else
    frag = color;
#endif
}
)";
    BindGroupLayout layout = uniform_layout();
    // An empty layout takes up group 0, which pushes the colour block's layout to index 1, the
    // value given to MATERIAL_BIND_GROUP.
    auto empty = dev().create_bind_group_layout({"view", {}});
    ASSERT_TRUE(empty);
    auto view_group = dev().create_bind_group({"view", *empty, {}});
    ASSERT_TRUE(view_group);
    RenderPipeline pipeline = make(quad_pipeline(
        {*empty, layout}, module(ShaderStage::Fragment, FS, {{"MATERIAL_BIND_GROUP", "1"}, {"HALF", ""}})));
    Texture t = target();
    // The empty group is passed as well, because draw_quad() numbers groups by their position.
    draw_quad(t, pipeline, {*view_group, uniform_group(layout, color_ubo({1, 1, 1, 1}))});
    // HALF is defined with an empty value and #ifdef asks only whether it exists, so the halving
    // branch runs: 1 * 0.5 gives 128 in all four channels, alpha included.
    expect_near(at(read(t), 0, 0), {128, 128, 128, 128});
}

TEST(GlContext, ContextThatCannotBeMadeCurrentIsRefused) {
    ExternalGlContext broken;
    // The callback exists but reports failure, which must surface as NoContext. The last check
    // covers a context with no callback set at all.
    broken.make_current = [] { return false; };
    auto device = Device::create_with_context({}, broken);
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error().kind, GpuErrorKind::NoContext);
    EXPECT_FALSE(Device::create_with_context({}, ExternalGlContext{}));
}

// No Vulkan driver (the loader finds none where VK_ICD_FILENAMES points):
// a request for Vulkan, alone or before GL, gets a GL device and one warning.
TEST(GlContext, VulkanWithoutADriverFallsBackToGlWithOneWarning) {
    // Both variables are set because newer Vulkan loaders read VK_DRIVER_FILES and older ones
    // VK_ICD_FILENAMES. They have to be in place before the device is created, when the loader
    // looks for drivers.
    ScopedEnv no_driver("VK_ICD_FILENAMES", "/nonexistent/no_icd.json");
    ScopedEnv no_driver_new("VK_DRIVER_FILES", "/nonexistent/no_icd.json");
    for (const Backends requested : {Backends{Backend::Vulkan}, Backends{Backend::Vulkan, Backend::Gl}}) {
        SCOPED_TRACE(requested.to_string());
        // A new capture for each request keeps the count of warnings separate, so the second round
        // does not include the first one's.
        log::Capture capture;
        auto device = Device::create_headless(DeviceDescriptor{requested, 8, 8});
        // The fallback itself needs a working GL context; a machine without one cannot show this
        // behaviour, so the case is skipped and not failed.
        if (!device) GTEST_SKIP() << "no OpenGL 4.5 core context can be made: " << device.error().message();
        EXPECT_EQ(device->adapter_info().backend, Backend::Gl);
        EXPECT_NE(device->adapter_info().fallback_reason.find("Vulkan failed to start: "), std::string::npos)
            << device->adapter_info().fallback_reason;
        std::size_t warnings = 0;
        for (const auto& r : capture.records())
            if (r.level == log::Level::Warn) ++warnings;
        EXPECT_EQ(warnings, 1u);
    }
}

TEST(GlContext, DeviceOfAFallbackNamesGlAndTheReason) {
    log::Capture capture;
    // GL was not asked for here, yet it is what the caller gets when no requested back end starts.
    auto device = Device::create_headless(DeviceDescriptor{Backends{Backend::Dx12}, 8, 8});
    if (!device) GTEST_SKIP() << "no OpenGL 4.5 core context can be made: " << device.error().message();
    EXPECT_EQ(device->adapter_info().backend, Backend::Gl);
    EXPECT_EQ(device->adapter_info().fallback_reason, "Dx12 is not in this build");
    // One message names the failed request and a second the device chosen instead. Each must
    // appear exactly once, so a fallback is neither silent nor repeated in the log.
    EXPECT_EQ(capture.count_containing("[GPU] none of the requested back ends (Dx12) starts"), 1u);
    EXPECT_EQ(capture.count_containing("[GPU] Gl on "), 1u);
}

}  // namespace
}  // namespace engine::gpu
