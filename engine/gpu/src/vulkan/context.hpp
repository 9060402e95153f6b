#pragma once
// The Vulkan back end below the device front: one instance, device and queue,
// memory from the block sub-allocator, uploads through the staging ring, and
// frames in flight with fences. The front (`engine::gpu::Device`) checks every
// argument before it reaches this layer, so the checks live in one place for
// both back ends.

#include "engine/gpu/device.hpp"
#include "engine/gpu/types.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::gpu::vulkan {

struct ContextState;
struct BufferRes;
struct ImageRes;
struct SamplerRes;
struct GroupRes;
struct PipelineRes;
struct QueryRes;

struct GroupEntry {
    std::uint32_t binding = 0;
    BindingType type = BindingType::UniformBuffer;
    const BufferRes* buffer = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    const ImageRes* image = nullptr;
    const SamplerRes* sampler = nullptr;  // a texture's paired sampler, if any
};

struct PassTarget {
    const ImageRes* color = nullptr;
    TextureFormat color_format = TextureFormat::Rgba8UnormSrgb;
    LoadOp color_load = LoadOp::Clear;
    Color clear_color;
    const ImageRes* depth = nullptr;
    TextureFormat depth_format = TextureFormat::Depth32Float;
    LoadOp depth_load = LoadOp::Clear;
    float clear_depth = 1.0f;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    QueryRes* timer = nullptr;
};

class Context {
public:
    // Validation layers on: every message is counted and logged as a warning.
    // With `window`, the instance and device can present to a surface made on it;
    // failing to make the surface or its swapchain fails the context.
    static GpuResult<std::shared_ptr<Context>> create(bool validation, const ExternalVulkanSurface* window = nullptr);
    ~Context();

    const AdapterInfo& info() const;
    const DeviceLimits& limits() const;
    const DeviceFeatures& features() const;
    std::uint64_t validation_messages() const;

    GpuResult<std::shared_ptr<BufferRes>> create_buffer(std::uint64_t size, BufferUsage usage);
    GpuResult<void> write_buffer(const BufferRes& buffer, std::uint64_t offset, std::span<const std::byte> data);
    GpuResult<void> read_buffer(const BufferRes& buffer, std::uint64_t offset, std::span<std::byte> out);

    GpuResult<std::shared_ptr<ImageRes>> create_image(const TextureDescriptor& desc);
    GpuResult<void> write_image(const ImageRes& image, std::uint32_t level, std::uint32_t x, std::uint32_t y,
                                std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels);
    GpuResult<void> read_image(const ImageRes& image, std::uint32_t level, std::span<std::uint8_t> out);

    GpuResult<std::shared_ptr<SamplerRes>> create_sampler(const SamplerDescriptor& desc);
    GpuResult<std::shared_ptr<GroupRes>> create_group(const BindGroupLayout& layout, std::span<const GroupEntry> entries);
    GpuResult<std::shared_ptr<PipelineRes>> create_pipeline(const RenderPipelineDescriptor& desc,
                                                            const ComposedShader& vertex,
                                                            const ComposedShader* fragment);
    GpuResult<std::shared_ptr<QueryRes>> create_query();
    // Nanoseconds; none while the GPU has not finished the measured pass.
    std::optional<std::uint64_t> query_result(const QueryRes& query);
    static bool query_used(const QueryRes& query);

    void begin_pass(const PassTarget& target);
    void end_pass();
    void set_viewport(const Viewport& viewport, std::uint32_t target_height);
    void set_blend_constant(const Color& color);
    void bind_pipeline(const PipelineRes& pipeline, std::optional<TextureFormat> pass_depth);
    void bind_group(const PipelineRes& pipeline, std::uint32_t index, const GroupRes& group);
    void bind_vertex_buffer(std::uint32_t slot, const BufferRes& buffer, std::uint64_t offset);
    void bind_index_buffer(const BufferRes& buffer, IndexFormat format, std::uint64_t offset);
    void draw(std::uint32_t vertices, std::uint32_t instances, std::uint32_t first_vertex, std::uint32_t first_instance);
    void draw_indexed(std::uint32_t indices, std::uint32_t instances, std::uint32_t first_index, std::int32_t base_vertex,
                      std::uint32_t first_instance);

    // Ends the frame's commands and moves to the next frame in flight.
    void submit_frame();
    // Ends the frame and shows `surface` on the window (scaled to the
    // swapchain); without a window, the same as `submit_frame`. A frame the
    // swapchain cannot take (minimised, out of date, a lost device) is
    // submitted and not shown; the swapchain is rebuilt for the next one.
    void present(const ImageRes& surface);
    // Submits and waits for all work.
    void finish();

    // The device is lost (a submission, fence, acquire or present said so):
    // nothing it draws is shown again, and a new context must take over.
    bool lost() const;
    // Gives the window's surface and swapchain up, so that a new context can
    // make its own on the same window.
    void release_window();

private:
    Context() = default;
    std::shared_ptr<ContextState> state_;
};

}  // namespace engine::gpu::vulkan
