#pragma once
// The GPU device and its resources. Resources are cheap shared handles; the
// GPU object goes away with the last copy. All calls belong on the thread
// that owns the device's context.

#include "engine/gpu/shader_composer.hpp"
#include "engine/gpu/types.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine::gpu {

namespace detail {
struct DeviceState;
struct GpuObject;
struct PipelineState;
struct BindGroupState;
}  // namespace detail

class Buffer {
public:
    Buffer() = default;
    explicit operator bool() const { return object_ != nullptr; }
    std::uint64_t size() const { return size_; }
    BufferUsage usage() const { return usage_; }
    const std::string& label() const;
    bool same_as(const Buffer& other) const { return object_ == other.object_; }

private:
    friend class Device;
    friend class RenderPass;
    friend struct detail::DeviceState;
    std::shared_ptr<detail::GpuObject> object_;
    std::uint64_t size_ = 0;
    BufferUsage usage_ = BufferUsage::None;
    // Shared: copying a handle (every draw binds some) must not copy text.
    std::shared_ptr<const std::string> label_;
};

class Texture {
public:
    Texture() = default;
    explicit operator bool() const { return object_ != nullptr; }
    const TextureDescriptor& descriptor() const { return desc_; }
    std::uint32_t width() const { return desc_.width; }
    std::uint32_t height() const { return desc_.height; }
    TextureFormat format() const { return desc_.format; }
    bool same_as(const Texture& other) const { return object_ == other.object_; }

private:
    friend class Device;
    friend class RenderPass;
    friend struct detail::DeviceState;
    std::shared_ptr<detail::GpuObject> object_;
    TextureDescriptor desc_;
};

class Sampler {
public:
    Sampler() = default;
    explicit operator bool() const { return object_ != nullptr; }
    const SamplerDescriptor& descriptor() const { return desc_; }

private:
    friend class Device;
    friend class RenderPass;
    friend struct detail::DeviceState;
    std::shared_ptr<detail::GpuObject> object_;
    SamplerDescriptor desc_;
};

struct BindGroupLayoutDescriptor {
    std::string label;
    std::vector<BindGroupLayoutEntry> entries;
};

class BindGroupLayout {
public:
    BindGroupLayout() = default;
    const std::string& label() const { return label_; }
    // Sorted by binding.
    const std::vector<BindGroupLayoutEntry>& entries() const { return entries_; }
    const BindGroupLayoutEntry* find(std::uint32_t binding) const;
    bool compatible_with(const BindGroupLayout& other) const { return entries_ == other.entries_; }

private:
    friend class Device;
    std::string label_;
    std::vector<BindGroupLayoutEntry> entries_;
};

struct BufferBinding {
    BufferBinding() = default;
    BufferBinding(Buffer b, std::uint64_t off = 0, std::optional<std::uint64_t> sz = std::nullopt)
        : buffer(std::move(b)), offset(off), size(sz) {}
    Buffer buffer;
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> size;  // absent = to the end of the buffer
};

struct BindGroupEntry {
    std::uint32_t binding = 0;
    std::variant<BufferBinding, Texture, Sampler> resource;
};

struct BindGroupDescriptor {
    std::string label;
    BindGroupLayout layout;
    std::vector<BindGroupEntry> entries;
};

class BindGroup {
public:
    BindGroup() = default;
    explicit operator bool() const { return state_ != nullptr; }

private:
    friend class Device;
    friend class RenderPass;
    std::shared_ptr<const detail::BindGroupState> state_;
};

struct ShaderModuleDescriptor {
    std::string label;
    ShaderStage stage = ShaderStage::Vertex;
    ComposedShader source;
};

// GLSL as composed; compiled when a pipeline uses it, because the GL binding
// points depend on the pipeline's layout. Resources are declared with
// `layout(binding = BINDING(group, binding))`, where group and binding are
// integer literals or shader defs with integer values; a texture's combined
// sampler2D takes the texture's binding and samples with the sampler entry
// that directly follows it in the layout (if there is one).
class ShaderModule {
public:
    ShaderModule() = default;
    explicit operator bool() const { return source_ != nullptr; }
    ShaderStage stage() const { return stage_; }
    const std::string& label() const { return label_; }

private:
    friend class Device;
    std::shared_ptr<const ComposedShader> source_;
    ShaderStage stage_ = ShaderStage::Vertex;
    std::string label_;
};

struct VertexBufferLayout {
    std::uint64_t array_stride = 0;
    VertexStepMode step_mode = VertexStepMode::Vertex;
    std::vector<VertexAttribute> attributes;
};

struct FragmentState {
    ShaderModule module;
    std::vector<ColorTargetState> targets;  // at most one colour target
};

struct RenderPipelineDescriptor {
    std::string label;
    std::vector<BindGroupLayout> bind_group_layouts;  // index = group
    ShaderModule vertex;
    std::vector<VertexBufferLayout> vertex_buffers;
    std::optional<FragmentState> fragment;
    PrimitiveState primitive;
    std::optional<DepthStencilState> depth_stencil;
};

class RenderPipeline {
public:
    RenderPipeline() = default;
    explicit operator bool() const { return state_ != nullptr; }

private:
    friend class Device;
    friend class RenderPass;
    std::shared_ptr<const detail::PipelineState> state_;
};

class TimerQuery {
public:
    TimerQuery() = default;
    explicit operator bool() const { return object_ != nullptr; }

private:
    friend class Device;
    friend class RenderPass;
    std::shared_ptr<detail::GpuObject> object_;
};

struct ColorAttachment {
    std::optional<Texture> texture;  // absent = the device's surface
    LoadOp load = LoadOp::Clear;
    Color clear_value;
};

struct DepthAttachment {
    Texture texture;
    LoadOp load = LoadOp::Clear;
    float clear_value = 1.0f;
};

struct RenderPassDescriptor {
    std::string label;
    std::optional<ColorAttachment> color;
    std::optional<DepthAttachment> depth;
    std::optional<TimerQuery> timer;  // measures the pass when the device has timer queries
};

// Commands run as they are recorded. Every command checks its arguments and
// returns an error instead of reaching the driver with bad state.
class RenderPass {
public:
    RenderPass(RenderPass&&) noexcept;
    RenderPass& operator=(RenderPass&&) = delete;
    ~RenderPass();

    void set_pipeline(const RenderPipeline& pipeline);
    GpuResult<void> set_bind_group(std::uint32_t index, const BindGroup& group);
    GpuResult<void> set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0);
    GpuResult<void> set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0);
    // Viewport in pixels of the target, origin at the top left.
    void set_viewport(const Viewport& viewport);
    void set_blend_constant(const Color& color);

    GpuResult<void> draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
                         std::uint32_t first_instance = 0);
    GpuResult<void> draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1,
                                 std::uint32_t first_index = 0, std::int32_t base_vertex = 0,
                                 std::uint32_t first_instance = 0);
    // Ends the pass (also done by the destructor).
    void end();

    std::uint32_t target_width() const { return width_; }
    std::uint32_t target_height() const { return height_; }

private:
    friend class Device;
    struct Bound;
    RenderPass(std::shared_ptr<detail::DeviceState> device, std::uint32_t width, std::uint32_t height,
               std::shared_ptr<detail::GpuObject> timer);
    GpuResult<void> prepare_draw();

    std::shared_ptr<detail::DeviceState> device_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::shared_ptr<detail::GpuObject> timer_;
    std::unique_ptr<Bound> bound_;
    bool ended_ = false;
};

// A context made current elsewhere (the window module's). Both calls are
// made on the owning thread; `drawable_size` gives the window's pixel size.
struct ExternalGlContext {
    std::function<bool()> make_current;
    std::function<void()> swap_buffers;
    std::function<std::pair<std::uint32_t, std::uint32_t>()> drawable_size;
    // Whatever must outlive the device (the context itself when the layer made it).
    std::shared_ptr<void> keep_alive;
};

// A window made for Vulkan (the window module's): the instance extensions it
// needs, the surface made on it, its pixel size and the frame limiter's vsync
// setting, read at each present.
struct ExternalVulkanSurface {
    std::vector<std::string> instance_extensions;
    // The VkSurfaceKHR made on `instance` (a VkInstance), 0 on failure.
    std::function<std::uint64_t(void* instance)> create_surface;
    std::function<std::pair<std::uint32_t, std::uint32_t>()> drawable_size;
    std::function<bool()> vsync;
    std::shared_ptr<void> keep_alive;
};

struct DeviceDescriptor {
    Backends backends = Backends{Backend::Gl};
    std::uint32_t surface_width = 1280;
    std::uint32_t surface_height = 720;
    // Vulkan: run with the validation layers, counting every message.
    bool validation = false;
};

class Device {
public:
    // A device on a hidden window of its own (tests, tools, headless runs).
    static GpuResult<Device> create_headless(const DeviceDescriptor& desc);
    // A device on a context made by the window module. The context must be
    // OpenGL 4.5 core and current on this thread.
    static GpuResult<Device> create_with_context(const DeviceDescriptor& desc, ExternalGlContext context);
    // A device presenting through a Vulkan swapchain on the window. When
    // Vulkan is not chosen, or the surface or swapchain cannot be made, the
    // device is GL on the context `fallback_gl` makes (one warning with the reason).
    static GpuResult<Device> create_with_surface(const DeviceDescriptor& desc, ExternalVulkanSurface surface,
                                                 std::function<GpuResult<ExternalGlContext>()> fallback_gl);

    Device(Device&&) noexcept;
    Device& operator=(Device&&) noexcept;
    ~Device();

    const AdapterInfo& adapter_info() const;
    const DeviceLimits& limits() const;
    const DeviceFeatures& features() const;
    bool make_current();

    GpuResult<Buffer> create_buffer(const BufferDescriptor& desc);
    GpuResult<Buffer> create_buffer_init(const std::string& label, BufferUsage usage,
                                         std::span<const std::byte> contents);
    GpuResult<void> write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data);
    GpuResult<std::vector<std::byte>> read_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size);

    GpuResult<Texture> create_texture(const TextureDescriptor& desc);
    // `levels` holds every mip level, tightly packed, level 0 first.
    GpuResult<Texture> create_texture_with_data(const TextureDescriptor& desc, std::span<const std::uint8_t> levels);
    // Rows of `pixels` are tightly packed, top row first.
    GpuResult<void> write_texture(const Texture& texture, std::uint32_t mip_level, std::uint32_t x, std::uint32_t y,
                                  std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels);
    // A whole level, top row first, in the texture's format (depth as f32).
    GpuResult<std::vector<std::uint8_t>> read_texture(const Texture& texture, std::uint32_t mip_level = 0);

    GpuResult<Sampler> create_sampler(const SamplerDescriptor& desc);
    GpuResult<BindGroupLayout> create_bind_group_layout(const BindGroupLayoutDescriptor& desc);
    GpuResult<BindGroup> create_bind_group(const BindGroupDescriptor& desc);
    GpuResult<ShaderModule> create_shader_module(ShaderModuleDescriptor desc);
    GpuResult<RenderPipeline> create_render_pipeline(const RenderPipelineDescriptor& desc);

    GpuResult<TimerQuery> create_timer_query();
    // Nanoseconds of the last pass measured with this query; NotReady while
    // the GPU has not finished it.
    GpuResult<std::uint64_t> timer_query_result(const TimerQuery& query);
    // The same without an error value: none while not ready (polled each frame).
    std::optional<std::uint64_t> poll_timer_query(const TimerQuery& query);

    GpuResult<RenderPass> begin_render_pass(const RenderPassDescriptor& desc);

    // The surface passes without a colour texture draw into; `present`
    // shows it on the window.
    TextureFormat surface_format() const { return TextureFormat::Bgra8UnormSrgb; }
    std::pair<std::uint32_t, std::uint32_t> surface_size() const;
    GpuResult<void> resize_surface(std::uint32_t width, std::uint32_t height);
    const Texture& surface_texture() const;
    void present();

    // Waits for the GPU to finish all submitted work.
    void finish();

    // Warnings and errors of the Vulkan validation layers so far (0 on GL).
    std::uint64_t validation_messages() const;

private:
    Device() = default;
    static GpuResult<Device> create_gl(const DeviceDescriptor& desc, ExternalGlContext context, BackendChoice choice);
    static GpuResult<Device> create_vulkan(const DeviceDescriptor& desc, std::string fallback_reason,
                                           const ExternalVulkanSurface* window = nullptr);
    void recover_lost_vulkan();
    std::shared_ptr<detail::DeviceState> state_;
};

}  // namespace engine::gpu
