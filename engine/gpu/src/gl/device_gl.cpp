// OpenGL 4.5 core back end.
//
// Conventions chosen so that the layer behaves like the other back ends:
// clip control is upper-left with depth 0..1, so texel row 0 is the top of an
// image both when sampling and when rendering; surface passes render into an
// offscreen texture that `present` blits (flipped) to the window.

#include "engine/gpu/device.hpp"
#include "engine/gpu/driver_quirks.hpp"
#include "engine/gpu/live_objects.hpp"
#include "engine/gpu/sdl_gl.hpp"

#include "engine/core/env.hpp"
#include "engine/log/log.hpp"
#include "gl/binding_rewrite.hpp"
#include "platform/sdl_video.hpp"
#include "vulkan/context.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

namespace engine::gpu {

namespace {
constexpr std::string_view LOG_TARGET = "engine::gpu::gl";
// Ceiling of 1 GiB for a buffer on GL; the storage binding limit is capped to it as well.
constexpr std::uint64_t MAX_BUFFER_SIZE = 1ull << 30;
// Sizes the group array of a pass and is also the limit reported on GL, so a pipeline accepted
// there cannot index past `Bound::groups`.
constexpr std::uint32_t MAX_BIND_GROUPS = 4;

std::unexpected<GpuError> fail(GpuErrorKind kind, std::string text) {
    return std::unexpected(GpuError{kind, std::move(text)});
}
std::unexpected<GpuError> invalid(std::string text) { return fail(GpuErrorKind::InvalidDescriptor, std::move(text)); }

// glGetError hands back one recorded error at a time, hence the loop. It is bounded because a
// driver that reports an error on every call would otherwise keep it running forever.
void drain_gl_errors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Reads one recorded error, then empties the rest so that they are not blamed on the next checked
// call. The error may come from any GL call since the last drain, not just from the step named in
// `what`.
GpuResult<void> check_gl(std::string_view what) {
    const GLenum err = glGetError();
    drain_gl_errors();
    if (err == GL_NO_ERROR) return {};
    return fail(GpuErrorKind::InvalidDescriptor, fmt::format("{} failed (GL error 0x{:04x})", what, err));
}

GLint get_int(GLenum e) {
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}

// A negative answer, or a query that GL rejects and leaves at the initial 0, becomes 0 instead of
// wrapping to a huge unsigned limit.
std::uint32_t get_u32(GLenum e) { return static_cast<std::uint32_t>(std::max(get_int(e), 0)); }

struct TexFormat {
    GLenum internal;
    GLenum format;
    GLenum type;
};

// The internal format decides the storage, the other two describe the bytes in uploads and
// read-backs. Bgra formats are stored as RGBA and differ only in the transfer order, so GL swaps
// red and blue on the way in and out. A value outside the enum falls back to the Rgba8Unorm set.
TexFormat gl_format(TextureFormat f) {
    switch (f) {
        case TextureFormat::Rgba8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::Rgba8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case TextureFormat::Bgra8Unorm: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        case TextureFormat::Bgra8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE};
        case TextureFormat::Rgba16Float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
        case TextureFormat::Rgba32Float: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
        case TextureFormat::Depth32Float: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
        case TextureFormat::Depth24Plus: return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT};
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

GLenum gl_address(AddressMode m) {
    switch (m) {
        case AddressMode::ClampToEdge: return GL_CLAMP_TO_EDGE;
        case AddressMode::Repeat: return GL_REPEAT;
        case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
    }
    return GL_CLAMP_TO_EDGE;
}

GLenum gl_compare(CompareFunction f) {
    switch (f) {
        case CompareFunction::Never: return GL_NEVER;
        case CompareFunction::Less: return GL_LESS;
        case CompareFunction::Equal: return GL_EQUAL;
        case CompareFunction::LessEqual: return GL_LEQUAL;
        case CompareFunction::Greater: return GL_GREATER;
        case CompareFunction::NotEqual: return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual: return GL_GEQUAL;
        case CompareFunction::Always: return GL_ALWAYS;
    }
    return GL_LESS;
}

// The two constant factors read the colour given to RenderPass::set_blend_constant.
GLenum gl_blend_factor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::Src: return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrc: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::Dst: return GL_DST_COLOR;
        case BlendFactor::OneMinusDst: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::DstAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::SrcAlphaSaturated: return GL_SRC_ALPHA_SATURATE;
        case BlendFactor::Constant: return GL_CONSTANT_COLOR;
        case BlendFactor::OneMinusConstant: return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

GLenum gl_blend_op(BlendOperation op) {
    switch (op) {
        case BlendOperation::Add: return GL_FUNC_ADD;
        case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOperation::Min: return GL_MIN;
        case BlendOperation::Max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum gl_topology(PrimitiveTopology t) {
    switch (t) {
        case PrimitiveTopology::PointList: return GL_POINTS;
        case PrimitiveTopology::LineList: return GL_LINES;
        case PrimitiveTopology::LineStrip: return GL_LINE_STRIP;
        case PrimitiveTopology::TriangleList: return GL_TRIANGLES;
        case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}

struct AttribFormat {
    GLint components;
    GLenum type;
    bool integer;
    bool normalized;
};

// `integer` selects the integer attribute call in create_render_pipeline, and `normalized` maps a
// byte to 0..1. A stored 255 reads as 1.0 in Unorm8x4 but as the integer 255 in Uint8x4.
AttribFormat gl_attrib(VertexFormat f) {
    switch (f) {
        case VertexFormat::Float32: return {1, GL_FLOAT, false, false};
        case VertexFormat::Float32x2: return {2, GL_FLOAT, false, false};
        case VertexFormat::Float32x3: return {3, GL_FLOAT, false, false};
        case VertexFormat::Float32x4: return {4, GL_FLOAT, false, false};
        case VertexFormat::Uint32: return {1, GL_UNSIGNED_INT, true, false};
        case VertexFormat::Uint32x2: return {2, GL_UNSIGNED_INT, true, false};
        case VertexFormat::Uint32x3: return {3, GL_UNSIGNED_INT, true, false};
        case VertexFormat::Uint32x4: return {4, GL_UNSIGNED_INT, true, false};
        case VertexFormat::Sint32: return {1, GL_INT, true, false};
        case VertexFormat::Sint32x2: return {2, GL_INT, true, false};
        case VertexFormat::Sint32x3: return {3, GL_INT, true, false};
        case VertexFormat::Sint32x4: return {4, GL_INT, true, false};
        case VertexFormat::Unorm8x4: return {4, GL_UNSIGNED_BYTE, false, true};
        case VertexFormat::Uint8x4: return {4, GL_UNSIGNED_BYTE, true, false};
        case VertexFormat::Uint16x4: return {4, GL_UNSIGNED_SHORT, true, false};
    }
    return {4, GL_FLOAT, false, false};
}

// The text is cut to GL_MAX_LABEL_LENGTH - 1 characters because GL rejects a label as long as that
// limit. The length is passed explicitly, so the cut text needs no terminator.
void set_label(GLenum kind, GLuint name, const std::string& label) {
    if (label.empty()) return;
    const GLint max_len = get_int(GL_MAX_LABEL_LENGTH);
    const auto len = std::min<std::size_t>(label.size(), static_cast<std::size_t>(std::max(max_len - 1, 0)));
    glObjectLabel(kind, name, static_cast<GLsizei>(len), label.data());
}

// Checked a + b <= limit without wrapping.
bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    // Testing `offset` first keeps `limit - offset` from wrapping. With a limit of 16, offset 12
    // and size 4 pass, size 5 fails, and offset 17 fails whatever the size.
    return offset <= limit && size <= limit - offset;
}
}  // namespace

namespace detail {

enum class ObjectKind { Buffer, Texture, Sampler, Query, Program, VertexArray };

// Counts the texture objects of all devices, GL and Vulkan alike. Relaxed ordering is enough
// because the number guards no other data.
std::atomic<std::uint64_t> live_texture_count{0};

// What making a resource again on a new Vulkan device takes: its descriptor
// and the contents the GPU cannot make itself (every byte written to a
// buffer; the pixels of textures that are not rendered into).
struct VkRecipe {
    // Only the descriptor that matches the object's kind is filled in; timer queries fill in none.
    BufferDescriptor buffer;
    TextureDescriptor texture;
    SamplerDescriptor sampler;
    // One tightly packed block: a buffer's bytes from 0, or a texture's mip levels with the
    // largest first. It stays empty until the first write, and bytes not written yet are zero.
    std::vector<std::uint8_t> contents;
};

// Everything a Device shares with its resources and its open pass. Resources hold it weakly and a
// RenderPass holds it strongly, so an open pass keeps the state alive while a leftover resource
// does not. Whether `vk` is set decides which back end a call uses; on Vulkan the GL `context` and
// `framebuffers` go unused.
struct DeviceState {
    ExternalGlContext context;
    // Set on a Vulkan device: every call goes there instead of to GL.
    std::shared_ptr<vulkan::Context> vk;
    // A Vulkan device is made again when it is lost: how it was made, and
    // every live resource, made again on it.
    bool vk_validation = false;
    // A copy, because create_vulkan receives the window by pointer and recovery needs it long
    // after that call. It is empty on a headless device, which is then also remade headless.
    std::optional<ExternalVulkanSurface> vk_window;
    // Weak references, so that tracking does not keep a resource alive after its owners drop it.
    // recover_lost_vulkan locks each entry and passes over the dead ones.
    std::vector<std::weak_ptr<GpuObject>> vk_objects;
    std::vector<std::weak_ptr<BindGroupState>> vk_groups;
    std::vector<std::weak_ptr<PipelineState>> vk_pipelines;
    bool vk_unrecoverable = false;  // making it again failed (warned)
    std::uint64_t vk_validation_before = 0;  // messages of the devices lost before this one
    // The Vulkan entries of a bind group; `vk` gives each resource's Vulkan object.
    template <class VkOf>
    static std::vector<vulkan::GroupEntry> group_entries(const BindGroupState& group, VkOf vk);
    AdapterInfo info;
    DeviceLimits limits;
    DeviceFeatures features;
    // Chooses glPolygonOffsetClampEXT over the core entry point. True only when the EXT extension
    // is present and neither GL 4.6 nor the ARB extension is.
    bool clamp_is_ext = false;
    // The colour target of passes that name no texture, and the image `present` shows.
    // resize_surface replaces it, so a copy of the handle taken earlier goes on naming the old
    // texture.
    Texture surface;
    std::uint32_t surface_width = 0;
    std::uint32_t surface_height = 0;
    std::map<std::pair<GLuint, GLuint>, GLuint> framebuffers;  // (colour, depth) -> FBO
    // True from begin_render_pass until RenderPass::end. While it is set, a second pass, a surface
    // resize and timer results are refused, and `present` does nothing.
    bool pass_open = false;
    // The bookkeeping of the last ended pass, reused by the next one (passes
    // do not overlap), so a steady frame allocates none.
    void* spare_pass = nullptr;
    // Deletes `spare_pass`, whose real type, RenderPass::Bound, is defined only further down.
    // RenderPass::end sets the two together.
    void (*drop_pass)(void*) = nullptr;

    // GL may hand a deleted texture's name to a new texture, and a framebuffer cached under that
    // name would then be found for the wrong image. For this reason each entry that uses the name,
    // as colour or as depth, is dropped.
    void forget_texture(GLuint name) {
        for (auto it = framebuffers.begin(); it != framebuffers.end();) {
            if (it->first.first == name || it->first.second == name) {
                glDeleteFramebuffers(1, &it->second);
                it = framebuffers.erase(it);
            } else {
                ++it;
            }
        }
    }
    ~DeviceState();
};

// Owner of one GL name or one Vulkan resource, shared by the copies of a public handle such as
// Buffer or Texture; the last copy to go frees it. On GL the delete call acts on whichever context
// is current at that moment, so handles must be dropped while the device's context is current.
struct GpuObject {
    ObjectKind kind;
    GLuint name = 0;
    std::weak_ptr<DeviceState> device;
    bool used = false;  // timer queries: measured at least once
    std::shared_ptr<void> vk;  // the Vulkan resource on a Vulkan device (name stays 0)
    std::unique_ptr<VkRecipe> recipe;  // on a Vulkan device

    GpuObject(ObjectKind k, GLuint n, std::weak_ptr<DeviceState> d) : kind(k), name(n), device(std::move(d)) {
        if (kind == ObjectKind::Texture) live_texture_count.fetch_add(1, std::memory_order_relaxed);
    }
    GpuObject(const GpuObject&) = delete;
    GpuObject& operator=(const GpuObject&) = delete;
    ~GpuObject() {
        // Comes before the early return below, so the count also falls for Vulkan textures and for
        // textures that outlive their device.
        if (kind == ObjectKind::Texture) live_texture_count.fetch_sub(1, std::memory_order_relaxed);
        auto dev = device.lock();
        if (!dev || name == 0) return;  // the context went away with the device
        switch (kind) {
            case ObjectKind::Buffer: glDeleteBuffers(1, &name); break;
            case ObjectKind::Texture:
                // The framebuffers go before the texture, while the name still belongs to this
                // object.
                dev->forget_texture(name);
                glDeleteTextures(1, &name);
                break;
            case ObjectKind::Sampler: glDeleteSamplers(1, &name); break;
            case ObjectKind::Query: glDeleteQueries(1, &name); break;
            case ObjectKind::Program: glDeleteProgram(name); break;
            case ObjectKind::VertexArray: glDeleteVertexArrays(1, &name); break;
        }
    }
};

// The body runs before the members are destroyed, so the GL or Vulkan context is still held while
// the objects below are released.
DeviceState::~DeviceState() {
    if (spare_pass) drop_pass(spare_pass);
    for (auto& [key, fbo] : framebuffers) glDeleteFramebuffers(1, &fbo);
    framebuffers.clear();
    // Resources can no longer reach this state, so the surface is freed here.
    if (surface.object_ && surface.object_->name != 0) {
        glDeleteTextures(1, &surface.object_->name);
        // Clearing the name marks the texture as gone for any copy of the handle that outlives the
        // device.
        surface.object_->name = 0;
    }
    surface = Texture{};
}

// One layout entry with its checked resource. `size` is final here: a size missing from the
// descriptor has already been replaced by the rest of the buffer. `type` tells which handle is
// set; a texture may carry a sampler as well.
struct BoundResource {
    std::uint32_t binding = 0;
    BindingType type = BindingType::UniformBuffer;
    Buffer buffer;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    Texture texture;
    Sampler sampler;  // the sampler paired with a texture, if any
};

// The handles inside are strong, so the resources of a bind group live as long as the group, even
// when the caller drops its own handles. `layout` is kept for the compatibility check at draw
// time.
struct BindGroupState {
    BindGroupLayout layout;
    std::vector<BoundResource> resources;
    std::shared_ptr<vulkan::GroupRes> vk;
};

// Adds a weak reference; the dead ones go when the list would grow, so it
// stays near the number of live objects without a pass every frame.
template <class T>
void track(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& item) {
    // `size == capacity` means that push_back is about to reallocate. If the sweep removes
    // nothing, the vector grows as usual and the next sweep comes only when the new capacity is
    // full, so the cost per added item stays small.
    if (list.size() >= 64 && list.size() == list.capacity())
        std::erase_if(list, [](const std::weak_ptr<T>& w) { return w.expired(); });
    list.push_back(item);
}

// Shared by the copies of a RenderPipeline; set_pipeline compares these pointers to notice a
// repeat. GL fills in `program` and `vao`, Vulkan fills in `vk` and `vk_desc`, and the remaining
// fields are filled in on both.
struct PipelineState {
    std::shared_ptr<GpuObject> program;
    std::shared_ptr<GpuObject> vao;
    std::vector<BindGroupLayout> layouts;
    // Per group: binding -> GL binding point.
    std::vector<std::map<std::uint32_t, GLuint>> units;
    std::vector<VertexBufferLayout> vertex_buffers;
    std::vector<std::uint64_t> vertex_extent;  // bytes one element of each buffer reads
    PrimitiveState primitive;
    std::optional<DepthStencilState> depth;
    std::optional<ColorTargetState> target;
    std::shared_ptr<vulkan::PipelineRes> vk;
    std::optional<RenderPipelineDescriptor> vk_desc;  // to make it again on a new device
};

// The cast is unchecked because a shared_ptr<void> has lost its type: T must be the Vulkan type
// that belongs to the object's kind. A null handle gives null.
template <class T>
T* vk_of(const std::shared_ptr<GpuObject>& object) {
    return object ? static_cast<T*>(object->vk.get()) : nullptr;
}

// `data` written at `offset` into a recipe's contents of `size` bytes.
void keep_bytes(VkRecipe& recipe, std::uint64_t size, std::uint64_t offset, std::span<const std::byte> data) {
    if (data.empty()) return;
    // The first write sizes the copy to the whole resource and fills it with zeros: 4 bytes at
    // offset 8 of a 16-byte buffer leave bytes 0..7 and 12..15 zero. Callers have already made
    // sure that offset and data fit into `size`.
    if (recipe.contents.size() != size) recipe.contents.resize(size);
    std::memcpy(recipe.contents.data() + offset, data.data(), data.size());
}

// The lookup is a parameter so that one loop serves two callers: create_bind_group wants the
// present Vulkan objects, recovery those just made on the new device. It is called with null for
// handles a resource does not use and must accept that.
template <class VkOf>
std::vector<vulkan::GroupEntry> DeviceState::group_entries(const BindGroupState& group, VkOf vk) {
    std::vector<vulkan::GroupEntry> entries;
    entries.reserve(group.resources.size());
    for (const BoundResource& r : group.resources) {
        vulkan::GroupEntry e;
        e.binding = r.binding;
        e.type = r.type;
        e.buffer = static_cast<const vulkan::BufferRes*>(vk(r.buffer.object_.get()));
        e.offset = r.offset;
        e.size = r.size;
        e.image = static_cast<const vulkan::ImageRes*>(vk(r.texture.object_.get()));
        e.sampler = static_cast<const vulkan::SamplerRes*>(vk(r.sampler.object_.get()));
        entries.push_back(e);
    }
    return entries;
}

}  // namespace detail

using detail::GpuObject;
using detail::ObjectKind;

std::uint64_t live_textures() { return detail::live_texture_count.load(std::memory_order_relaxed); }

const BindGroupLayoutEntry* BindGroupLayout::find(std::uint32_t binding) const {
    // The binary search is valid because create_bind_group_layout sorted the entries and refused
    // duplicates.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), binding,
                               [](const BindGroupLayoutEntry& e, std::uint32_t b) { return e.binding < b; });
    return it != entries_.end() && it->binding == binding ? &*it : nullptr;
}

// ---- device ----------------------------------------------------------------

namespace {
// The chosen back end: Vulkan when it is chosen and starts, else GL on the
// context `gl` makes. A Vulkan device that fails after its probe passed is
// still one warning.
template <class TryVulkan, class MakeGl>
GpuResult<Device> create_chosen(Backends requested, TryVulkan try_vulkan, MakeGl make_gl) {
    BackendChoice choice = select_backend(requested);
    if (choice.backend == Backend::Vulkan) {
        auto device = try_vulkan(choice.fallback_reason);
        if (device) return device;
        // select_backend believed that Vulkan would run, so its reason says nothing about this
        // failure. The replaced choice carries it into the adapter info of the GL device.
        choice = BackendChoice{Backend::Gl, fmt::format("Vulkan failed to start: {}", device.error().message())};
        engine::log::warn(LOG_TARGET, "[GPU] {}; using Gl", choice.fallback_reason);
    }
    // `make_gl` runs at most once, and only when Vulkan was passed over or failed. Callers rely on
    // this to move their context into it, and to create a GL context no sooner than it is needed.
    return make_gl(std::move(choice));
}
}  // namespace

GpuResult<Device> Device::create_headless(const DeviceDescriptor& desc) {
    return create_chosen(
        desc.backends, [&desc](std::string reason) { return create_vulkan(desc, std::move(reason)); },
        [&desc](BackendChoice choice) -> GpuResult<Device> {
            auto ctx = create_hidden_sdl_gl_context(desc.surface_width, desc.surface_height);
            if (!ctx) return std::unexpected(ctx.error());
            return create_gl(desc, std::move(*ctx), std::move(choice));
        });
}

GpuResult<Device> Device::create_with_context(const DeviceDescriptor& desc, ExternalGlContext context) {
    // A window that shows nowhere (SDL's offscreen driver) needs no
    // presentation, so Vulkan renders headless into the surface texture.
    if (platform::sdl_video_is_offscreen())
        return create_chosen(
            desc.backends, [&desc](std::string reason) { return create_vulkan(desc, std::move(reason)); },
            [&](BackendChoice choice) { return create_gl(desc, std::move(context), std::move(choice)); });
    // A visible window was made for this GL context: Vulkan has no surface on it.
    const BackendProbe probe = [](Backend b) -> std::optional<std::string> {
        // Answers without running the real probe. When Vulkan was requested, this text ends up as
        // the fallback reason of the GL device.
        if (b == Backend::Vulkan) return std::string("the window has no Vulkan surface");
        return probe_backend(b);
    };
    return create_gl(desc, std::move(context), select_backend(desc.backends, implemented_backends(), probe));
}

GpuResult<Device> Device::create_with_surface(const DeviceDescriptor& desc, ExternalVulkanSurface surface,
                                              std::function<GpuResult<ExternalGlContext>()> fallback_gl) {
    return create_chosen(
        desc.backends, [&](std::string reason) { return create_vulkan(desc, std::move(reason), &surface); },
        [&](BackendChoice choice) -> GpuResult<Device> {
            // An empty function is allowed and means that there is no GL to fall back to; creation
            // then fails with NoContext.
            auto ctx = fallback_gl ? fallback_gl()
                                   : std::unexpected(GpuError{GpuErrorKind::NoContext, "the window has no GL context"});
            if (!ctx) return std::unexpected(ctx.error());
            return create_gl(desc, std::move(*ctx), std::move(choice));
        });
}

// Takes adapter info, limits and features from the Vulkan context instead of asking GL. A null
// `window` makes a headless device. The pointer is needed only during this call, since a copy of
// the window goes into the state.
GpuResult<Device> Device::create_vulkan(const DeviceDescriptor& desc, std::string fallback_reason,
                                        const ExternalVulkanSurface* window) {
    // The switch turns the layers on for a whole run (tests of the renderer and the UI).
    const bool validation = desc.validation || env::switch_on("YELN_VULKAN_VALIDATION");
    auto ctx = vulkan::Context::create(validation, window);
    if (!ctx) return std::unexpected(ctx.error());
    auto state = std::make_shared<detail::DeviceState>();
    state->vk = std::move(*ctx);
    state->vk_validation = validation;
    if (window) state->vk_window = *window;
    state->info = state->vk->info();
    state->info.fallback_reason = std::move(fallback_reason);
    state->limits = state->vk->limits();
    state->features = state->vk->features();
    Device device;
    device.state_ = std::move(state);
    // At least 1x1, because create_texture refuses a side of zero. The surface is made through the
    // same path as other textures, so it is tracked and can be remade after a device loss.
    if (auto r = device.resize_surface(std::max(desc.surface_width, 1u), std::max(desc.surface_height, 1u)); !r)
        return std::unexpected(r.error());
    engine::log::info(LOG_TARGET, "[GPU] Vulkan on {} ({})", device.state_->info.renderer, device.state_->info.version);
    return device;
}

// The order of steps matters: make the context current, check version and profile, read limits and
// features, apply the driver quirks, set the global GL state, and only then make the surface,
// because texture creation checks against the limits. A failure on the way returns an error and
// drops what was built so far.
GpuResult<Device> Device::create_gl(const DeviceDescriptor& desc, ExternalGlContext context, BackendChoice choice) {
    const Backend backend = Backend::Gl;
    if (!context.make_current || !context.make_current())
        return fail(GpuErrorKind::NoContext, "the GL context cannot be made current");
    // epoxy reports the version as major * 10 + minor, so 4.5 is 45. The floor is 4.5 because the
    // code relies on the direct state access calls, such as glCreateBuffers, and on glClipControl,
    // which are core from that version on.
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 45)
        return fail(GpuErrorKind::NoContext,
                    fmt::format("OpenGL 4.5 core is required; the context offers {}.{}", epoxy_gl_version() / 10,
                                epoxy_gl_version() % 10));
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    if ((profile & GL_CONTEXT_CORE_PROFILE_BIT) == 0)
        return fail(GpuErrorKind::NoContext, "the GL context is not a core-profile context");

    auto state = std::make_shared<detail::DeviceState>();
    state->context = std::move(context);
    auto str = [](GLenum e) {
        // glGetString returns null on an error, and building a std::string from null is undefined.
        const auto* s = reinterpret_cast<const char*>(glGetString(e));
        return std::string(s ? s : "");
    };
    state->info = AdapterInfo{backend, str(GL_VENDOR), str(GL_RENDERER), str(GL_VERSION), std::move(choice.fallback_reason)};

    DeviceLimits& l = state->limits;
    l.max_texture_dimension_2d = get_u32(GL_MAX_TEXTURE_SIZE);
    l.max_bind_groups = MAX_BIND_GROUPS;
    l.max_uniform_buffer_binding_size = get_u32(GL_MAX_UNIFORM_BLOCK_SIZE);
    GLint64 ssbo_size = 0;
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &ssbo_size);
    // Asked as 64 bits because the value may not fit a GLint. A negative answer becomes 0 before
    // the cast to unsigned, and the result is capped at the largest buffer allowed here.
    l.max_storage_buffer_binding_size = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<GLint64>(ssbo_size, 0)), MAX_BUFFER_SIZE);
    l.max_buffer_size = MAX_BUFFER_SIZE;
    // Two limits apply at once: the number of indexed binding points, and the number of blocks
    // that all stages of a program may use together. Pipelines number their points from 0, so the
    // smaller limit bounds the count.
    l.max_uniform_buffers_per_pipeline =
        std::min(get_u32(GL_MAX_UNIFORM_BUFFER_BINDINGS), get_u32(GL_MAX_COMBINED_UNIFORM_BLOCKS));
    l.max_storage_buffers_per_pipeline =
        std::min(get_u32(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), get_u32(GL_MAX_COMBINED_SHADER_STORAGE_BLOCKS));
    l.max_storage_buffers_in_vertex_stage = get_u32(GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS);
    l.max_sampled_textures_per_pipeline = get_u32(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    // The cap of 16 agrees with set_vertex_buffer, which takes slots 0 to 15, and with the space a
    // RenderPass reserves.
    l.max_vertex_buffers = std::min(get_u32(GL_MAX_VERTEX_ATTRIB_BINDINGS), 16u);
    l.max_vertex_attributes = std::min(get_u32(GL_MAX_VERTEX_ATTRIBS), 32u);
    l.max_color_attachments = 1;
    // At least 1, because create_bind_group takes a remainder by this value and a zero would be a
    // division by zero.
    l.min_uniform_buffer_offset_alignment = std::max(get_u32(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT), 1u);
    l.min_storage_buffer_offset_alignment = std::max(get_u32(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT), 1u);

    DeviceFeatures& f = state->features;
    GLint timer_bits = 0;
    // A driver may accept the query type and still count with 0 bits, which means that it has no
    // usable timer.
    glGetQueryiv(GL_TIME_ELAPSED, GL_QUERY_COUNTER_BITS, &timer_bits);
    f.timer_queries = timer_bits > 0;
    f.vertex_storage_buffers = l.max_storage_buffers_in_vertex_stage > 0;
    f.sampler_anisotropy = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                           epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    if (f.sampler_anisotropy) {
        GLfloat aniso = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        l.max_sampler_anisotropy = std::max(aniso, 1.0f);
    }
    // Runs after the anisotropy probe because it may overrule the result. With the feature off,
    // create_sampler skips the anisotropy setting, so samplers that ask for it are still created.
    if (apply_driver_quirks(state->info, f, l))
        engine::log::info(LOG_TARGET, "[GPU] anisotropic filtering off: this software rasteriser can stall on it");
    const bool clamp_core = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp");
    state->clamp_is_ext = !clamp_core && epoxy_has_gl_extension("GL_EXT_polygon_offset_clamp");
    f.depth_bias_clamp = clamp_core || state->clamp_is_ext;
    // Drops the errors that the probes above, or earlier use of the context, may have left, so
    // that the check below speaks for the set-up calls alone.
    drain_gl_errors();

    // These settings are made once and the passes count on them. Code that changes one has to put
    // it back, as `present` does with GL_FRAMEBUFFER_SRGB.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_FRAMEBUFFER_SRGB);
    // The largest value of the index type, 0xFFFF or 0xFFFFFFFF, now restarts the primitive
    // instead of naming a vertex.
    glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Pixel data here is tightly packed, while GL's default alignment of 4 would expect padding
    // after rows whose length is not a multiple of 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (auto r = check_gl("device set-up"); !r) return std::unexpected(r.error());

    Device device;
    device.state_ = std::move(state);
    auto [w, h] = device.state_->context.drawable_size ? device.state_->context.drawable_size()
                                                       : std::pair<std::uint32_t, std::uint32_t>{0, 0};
    // A window may report no size, and a texture with a zero side is refused, so the size from the
    // descriptor is used instead.
    if (w == 0 || h == 0) {
        w = desc.surface_width;
        h = desc.surface_height;
    }
    if (auto r = device.resize_surface(w, h); !r) return std::unexpected(r.error());
    engine::log::info(LOG_TARGET, "[GPU] {} on {} ({})", backend_name(backend), device.state_->info.renderer,
                      device.state_->info.version);
    return device;
}

Device::Device(Device&&) noexcept = default;
Device& Device::operator=(Device&&) noexcept = default;
Device::~Device() = default;

const AdapterInfo& Device::adapter_info() const { return state_->info; }
const DeviceLimits& Device::limits() const { return state_->limits; }
const DeviceFeatures& Device::features() const { return state_->features; }
bool Device::make_current() {
    // Vulkan has no current context, so there is nothing to do that could fail.
    if (state_->vk) return true;
    return state_->context.make_current && state_->context.make_current();
}

void Device::finish() {
    if (state_->vk) state_->vk->finish();
    else glFinish();
}

std::uint64_t Device::validation_messages() const {
    // Adds the messages of devices lost earlier, so the count does not start over when recovery
    // swaps the context. A GL device reports 0.
    return state_->vk ? state_->vk_validation_before + state_->vk->validation_messages() : 0;
}

// ---- buffers ---------------------------------------------------------------

GpuResult<Buffer> Device::create_buffer(const BufferDescriptor& desc) {
    if (desc.size > state_->limits.max_buffer_size)
        return fail(GpuErrorKind::Unsupported, fmt::format("buffer `{}` of {} bytes is larger than the {} bytes allowed",
                                                           desc.label, desc.size, state_->limits.max_buffer_size));
    if (desc.usage == BufferUsage::None) return invalid(fmt::format("buffer `{}` has no usage", desc.label));
    if (state_->vk) {
        auto res = state_->vk->create_buffer(desc.size, desc.usage);
        if (!res) return std::unexpected(res.error());
        Buffer buffer;
        // Name 0 tells the destructor of GpuObject that GL has nothing to delete; the resource
        // itself is held in `vk`.
        buffer.object_ = std::make_shared<GpuObject>(ObjectKind::Buffer, 0, state_);
        buffer.object_->vk = std::move(*res);
        buffer.object_->recipe = std::make_unique<detail::VkRecipe>();
        // Kept for recover_lost_vulkan. The contents are still empty here; create_buffer_init and
        // write_buffer fill them in after a successful write.
        buffer.object_->recipe->buffer = desc;
        detail::track(state_->vk_objects, buffer.object_);
        buffer.size_ = desc.size;
        buffer.usage_ = desc.usage;
        buffer.label_ = std::make_shared<const std::string>(desc.label);
        return buffer;
    }
    GLuint name = 0;
    glCreateBuffers(1, &name);
    // GL refuses empty storage; a zero-sized buffer keeps a few bytes behind it.
    const auto storage = static_cast<GLsizeiptr>(std::max<std::uint64_t>(desc.size, 4));
    // The storage is immutable, so its size is fixed for good. Without GL_DYNAMIC_STORAGE_BIT, GL
    // would refuse the glNamedBufferSubData calls of the write paths. The contents are undefined
    // until they are written.
    glNamedBufferStorage(name, storage, nullptr, GL_DYNAMIC_STORAGE_BIT);
    // Wrapped before the error check, so that a failed creation deletes the name on return.
    // Textures, samplers and timer queries follow the same order.
    auto object = std::make_shared<GpuObject>(ObjectKind::Buffer, name, state_);
    if (auto r = check_gl("buffer creation"); !r) return std::unexpected(r.error());
    set_label(GL_BUFFER, name, desc.label);
    Buffer buffer;
    buffer.object_ = std::move(object);
    // The size asked for, not the padded storage: the bounds checks must refuse even a single byte
    // for a zero-sized buffer.
    buffer.size_ = desc.size;
    buffer.usage_ = desc.usage;
    buffer.label_ = std::make_shared<const std::string>(desc.label);
    return buffer;
}

GpuResult<Buffer> Device::create_buffer_init(const std::string& label, BufferUsage usage,
                                             std::span<const std::byte> contents) {
    auto buffer = create_buffer(BufferDescriptor{label, contents.size(), usage});
    if (!buffer) return buffer;
    // Both branches write directly instead of through write_buffer, so the usage does not have to
    // include CopyDst.
    if (state_->vk) {
        if (auto r = state_->vk->write_buffer(*detail::vk_of<vulkan::BufferRes>(buffer->object_), 0, contents); !r)
            return std::unexpected(r.error());
        detail::keep_bytes(*buffer->object_->recipe, contents.size(), 0, contents);
        return buffer;
    }
    if (!contents.empty())
        glNamedBufferSubData(buffer->object_->name, 0, static_cast<GLsizeiptr>(contents.size()), contents.data());
    return buffer;
}

GpuResult<void> Device::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data) {
    if (!buffer) return invalid("write to a null buffer");
    if (!has_flag(buffer.usage(), BufferUsage::CopyDst))
        return invalid(fmt::format("buffer `{}` was not created for copy-destination writes", buffer.label()));
    // One check serves both back ends. The kept copy depends on it too, because keep_bytes does
    // not test its range.
    if (!fits(offset, data.size(), buffer.size()))
        return fail(GpuErrorKind::OutOfBounds, fmt::format("write of {} bytes at {} overruns buffer `{}` of {} bytes",
                                                           data.size(), offset, buffer.label(), buffer.size()));
    if (state_->vk) {
        // The kept copy changes only after the device has taken the data, so a refused write is
        // not replayed on a new device.
        if (auto r = state_->vk->write_buffer(*detail::vk_of<vulkan::BufferRes>(buffer.object_), offset, data); !r) return r;
        detail::keep_bytes(*buffer.object_->recipe, buffer.size(), offset, data);
        return {};
    }
    if (!data.empty())
        glNamedBufferSubData(buffer.object_->name, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(data.size()),
                             data.data());
    return {};
}

GpuResult<std::vector<std::byte>> Device::read_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size) {
    if (!buffer) return invalid("read from a null buffer");
    if (!has_flag(buffer.usage(), BufferUsage::CopySrc))
        return invalid(fmt::format("buffer `{}` was not created as a copy source", buffer.label()));
    if (!fits(offset, size, buffer.size()))
        return fail(GpuErrorKind::OutOfBounds, fmt::format("read of {} bytes at {} overruns buffer `{}` of {} bytes",
                                                           size, offset, buffer.label(), buffer.size()));
    // A read of zero bytes is valid and gives an empty vector.
    std::vector<std::byte> out(size);
    if (state_->vk) {
        if (auto r = state_->vk->read_buffer(*detail::vk_of<vulkan::BufferRes>(buffer.object_), offset, out); !r)
            return std::unexpected(r.error());
        return out;
    }
    // GL finishes earlier commands that write this buffer before it answers, so a read in the
    // middle of a frame can make the CPU wait.
    if (size > 0)
        glGetNamedBufferSubData(buffer.object_->name, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                                out.data());
    return out;
}

// ---- textures --------------------------------------------------------------

namespace {
// The shift is capped at 31 because shifting a 32-bit value by 32 or more is undefined. A side
// does not fall below 1: a width of 5 gives 5, 2, 1, 1 for levels 0 to 3.
std::uint32_t level_extent(std::uint32_t base, std::uint32_t level) { return std::max(base >> std::min(level, 31u), 1u); }

// The size of one level without row padding. The first factor is widened to 64 bits so that the
// products of a large level do not wrap.
std::uint64_t level_bytes(const TextureDescriptor& d, std::uint32_t level) {
    return std::uint64_t{level_extent(d.width, level)} * level_extent(d.height, level) * bytes_per_texel(d.format);
}

std::uint64_t all_levels_bytes(const TextureDescriptor& d) {
    std::uint64_t bytes = 0;
    for (std::uint32_t level = 0; level < d.mip_level_count; ++level) bytes += level_bytes(d, level);
    return bytes;
}

// A texture's pixels come from uploads alone (kept for a new Vulkan device),
// not from passes that render into it (drawn again by its owner).
bool keeps_pixels(const TextureDescriptor& d) {
    // Depth textures are left out because create_texture_with_data and write_texture accept no
    // pixels for them.
    return !has_flag(d.usage, TextureUsage::RenderAttachment) && !is_depth_format(d.format);
}
}  // namespace

GpuResult<Texture> Device::create_texture(const TextureDescriptor& desc) {
    const std::uint32_t max_dim = state_->limits.max_texture_dimension_2d;
    if (desc.width == 0 || desc.height == 0 || desc.width > max_dim || desc.height > max_dim)
        return invalid(fmt::format("texture `{}` of {}x{} is outside 1..{}", desc.label, desc.width, desc.height, max_dim));
    if (desc.mip_level_count == 0 || desc.mip_level_count > full_mip_level_count(desc.width, desc.height))
        return invalid(fmt::format("texture `{}` of {}x{} cannot have {} mip levels", desc.label, desc.width,
                                   desc.height, desc.mip_level_count));
    if (desc.usage == TextureUsage::None) return invalid(fmt::format("texture `{}` has no usage", desc.label));
    if (is_depth_format(desc.format) && desc.mip_level_count != 1)
        return invalid(fmt::format("depth texture `{}` must have one mip level", desc.label));
    if (state_->vk) {
        auto res = state_->vk->create_image(desc);
        if (!res) return std::unexpected(res.error());
        Texture texture;
        texture.object_ = std::make_shared<GpuObject>(ObjectKind::Texture, 0, state_);
        texture.object_->vk = std::move(*res);
        texture.object_->recipe = std::make_unique<detail::VkRecipe>();
        texture.object_->recipe->texture = desc;
        detail::track(state_->vk_objects, texture.object_);
        texture.desc_ = desc;
        return texture;
    }
    const TexFormat fmt_gl = gl_format(desc.format);
    GLuint name = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &name);
    // Allocates all levels at once and for good; uploads only fill them, and another size needs
    // another texture.
    glTextureStorage2D(name, static_cast<GLsizei>(desc.mip_level_count), fmt_gl.internal,
                       static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height));
    // Texel loads and unpaired bindings use the texture's own state.
    glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    auto object = std::make_shared<GpuObject>(ObjectKind::Texture, name, state_);
    if (auto r = check_gl("texture creation"); !r) return std::unexpected(r.error());
    set_label(GL_TEXTURE, name, desc.label);
    Texture texture;
    texture.object_ = std::move(object);
    texture.desc_ = desc;
    return texture;
}

// `levels` holds all mip levels back to back, the largest first and without padding. A 4x4 texture
// with 4 bytes per texel and 3 levels takes 64 + 16 + 4 = 84 bytes. Any other length is an error,
// and the texture just made is dropped with it. The usage does not have to include CopyDst.
GpuResult<Texture> Device::create_texture_with_data(const TextureDescriptor& desc,
                                                    std::span<const std::uint8_t> levels) {
    if (is_depth_format(desc.format)) return invalid(fmt::format("depth texture `{}` takes no pixel data", desc.label));
    auto texture = create_texture(desc);
    if (!texture) return texture;
    std::uint64_t expected = 0;
    for (std::uint32_t level = 0; level < desc.mip_level_count; ++level) expected += level_bytes(desc, level);
    if (levels.size() != expected)
        return invalid(fmt::format("texture `{}` needs {} bytes for {} mip levels, got {}", desc.label, expected,
                                   desc.mip_level_count, levels.size()));
    std::uint64_t offset = 0;
    if (state_->vk) {
        auto* image = detail::vk_of<vulkan::ImageRes>(texture->object_);
        for (std::uint32_t level = 0; level < desc.mip_level_count; ++level) {
            // The total was checked above, so `subspan` stays inside `levels` for each level.
            const std::uint64_t bytes = level_bytes(desc, level);
            if (auto r = state_->vk->write_image(*image, level, 0, 0, level_extent(desc.width, level),
                                                 level_extent(desc.height, level), levels.subspan(offset, bytes));
                !r)
                return std::unexpected(r.error());
            offset += bytes;
        }
        // Done once all levels have arrived, and in the same packing that recovery walks through
        // level by level.
        if (keeps_pixels(desc)) detail::keep_bytes(*texture->object_->recipe, levels.size(), 0, std::as_bytes(levels));
        return texture;
    }
    const TexFormat f = gl_format(desc.format);
    for (std::uint32_t level = 0; level < desc.mip_level_count; ++level) {
        glTextureSubImage2D(texture->object_->name, static_cast<GLint>(level), 0, 0,
                            static_cast<GLsizei>(level_extent(desc.width, level)),
                            static_cast<GLsizei>(level_extent(desc.height, level)), f.format, f.type,
                            levels.data() + offset);
        offset += level_bytes(desc, level);
    }
    if (auto r = check_gl("texture upload"); !r) return std::unexpected(r.error());
    return texture;
}

GpuResult<void> Device::write_texture(const Texture& texture, std::uint32_t mip_level, std::uint32_t x,
                                      std::uint32_t y, std::uint32_t width, std::uint32_t height,
                                      std::span<const std::uint8_t> pixels) {
    if (!texture) return invalid("write to a null texture");
    const TextureDescriptor& d = texture.descriptor();
    if (!has_flag(d.usage, TextureUsage::CopyDst))
        return invalid(fmt::format("texture `{}` was not created for copy-destination writes", d.label));
    if (is_depth_format(d.format)) return invalid(fmt::format("depth texture `{}` takes no pixel data", d.label));
    if (mip_level >= d.mip_level_count)
        return fail(GpuErrorKind::OutOfBounds, fmt::format("texture `{}` has no mip level {}", d.label, mip_level));
    const std::uint32_t lw = level_extent(d.width, mip_level);
    const std::uint32_t lh = level_extent(d.height, mip_level);
    // `fits` also accepts an empty region at the very edge, such as width 0 at x equal to the
    // level's width. The return for `needed == 0` ends that case before an upload is tried.
    if (!fits(x, width, lw) || !fits(y, height, lh))
        return fail(GpuErrorKind::OutOfBounds, fmt::format("region {}x{} at ({}, {}) is outside level {} of `{}` ({}x{})",
                                                           width, height, x, y, mip_level, d.label, lw, lh));
    const std::uint64_t needed = std::uint64_t{width} * height * bytes_per_texel(d.format);
    if (pixels.size() != needed)
        return invalid(fmt::format("region of texture `{}` needs {} bytes, got {}", d.label, needed, pixels.size()));
    if (needed == 0) return {};
    if (state_->vk) {
        if (auto r = state_->vk->write_image(*detail::vk_of<vulkan::ImageRes>(texture.object_), mip_level, x, y, width,
                                             height, pixels);
            !r)
            return r;
        if (keeps_pixels(d)) {
            // Finds where the level starts in the packed copy. In a 4x4 texture with 4 bytes per
            // texel, level 1 starts at 64, and a write at (1, 1) of that 2x2 level lands at 64 +
            // (1 * 2 + 1) * 4 = 76.
            std::uint64_t at = 0;
            for (std::uint32_t level = 0; level < mip_level; ++level) at += level_bytes(d, level);
            const std::uint64_t texel = bytes_per_texel(d.format);
            const std::uint64_t row = std::uint64_t{width} * texel;
            detail::VkRecipe& recipe = *texture.object_->recipe;
            // A texture that is first written in part gets a zeroed copy of full size, because
            // recovery uploads whole levels.
            if (recipe.contents.empty()) recipe.contents.resize(all_levels_bytes(d));
            // Copied row by row: the source rows are `width` texels apart, but the rows of the
            // copy are `lw` texels apart.
            for (std::uint32_t r = 0; r < height; ++r)
                std::memcpy(recipe.contents.data() + at + ((std::uint64_t{y} + r) * lw + x) * texel,
                            pixels.data() + r * row, row);
        }
        return {};
    }
    const TexFormat f = gl_format(d.format);
    glTextureSubImage2D(texture.object_->name, static_cast<GLint>(mip_level), static_cast<GLint>(x),
                        static_cast<GLint>(y), static_cast<GLsizei>(width), static_cast<GLsizei>(height), f.format,
                        f.type, pixels.data());
    return check_gl("texture write");
}

GpuResult<std::vector<std::uint8_t>> Device::read_texture(const Texture& texture, std::uint32_t mip_level) {
    if (!texture) return invalid("read from a null texture");
    const TextureDescriptor& d = texture.descriptor();
    if (!has_flag(d.usage, TextureUsage::CopySrc))
        return invalid(fmt::format("texture `{}` was not created as a copy source", d.label));
    if (mip_level >= d.mip_level_count)
        return fail(GpuErrorKind::OutOfBounds, fmt::format("texture `{}` has no mip level {}", d.label, mip_level));
    const std::uint64_t bytes = level_bytes(d, mip_level);
    // glGetTextureImage takes the buffer size as a signed 32-bit value, which a larger level would
    // overflow. The test comes before the split, so the limit holds on Vulkan too.
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<GLsizei>::max()))
        return fail(GpuErrorKind::Unsupported, fmt::format("level {} of `{}` is too large to read back", mip_level, d.label));
    std::vector<std::uint8_t> out(bytes);
    if (state_->vk) {
        if (auto r = state_->vk->read_image(*detail::vk_of<vulkan::ImageRes>(texture.object_), mip_level, out); !r)
            return std::unexpected(r.error());
        return out;
    }
    const TexFormat f = gl_format(d.format);
    // Given the buffer size, GL refuses the read rather than writing past `out`. Bgra formats come
    // back in BGRA byte order, the same order in which they are uploaded.
    glGetTextureImage(texture.object_->name, static_cast<GLint>(mip_level), f.format, f.type,
                      static_cast<GLsizei>(bytes), out.data());
    if (auto r = check_gl("texture read-back"); !r) return std::unexpected(r.error());
    return out;
}

GpuResult<Sampler> Device::create_sampler(const SamplerDescriptor& desc) {
    // The finite tests are needed besides the range tests, because comparisons with NaN are false
    // and would let it through.
    if (!std::isfinite(desc.lod_min_clamp) || !std::isfinite(desc.lod_max_clamp) || desc.lod_min_clamp < 0.0f ||
        desc.lod_max_clamp < desc.lod_min_clamp)
        return invalid(fmt::format("sampler `{}` has LOD clamp {}..{}", desc.label, desc.lod_min_clamp, desc.lod_max_clamp));
    if (desc.anisotropy_clamp == 0) return invalid(fmt::format("sampler `{}` has anisotropy 0", desc.label));
    if (state_->vk) {
        auto res = state_->vk->create_sampler(desc);
        if (!res) return std::unexpected(res.error());
        Sampler sampler;
        sampler.object_ = std::make_shared<GpuObject>(ObjectKind::Sampler, 0, state_);
        sampler.object_->vk = std::move(*res);
        sampler.object_->recipe = std::make_unique<detail::VkRecipe>();
        sampler.object_->recipe->sampler = desc;
        detail::track(state_->vk_objects, sampler.object_);
        sampler.desc_ = desc;
        return sampler;
    }
    GLuint name = 0;
    glCreateSamplers(1, &name);
    auto object = std::make_shared<GpuObject>(ObjectKind::Sampler, name, state_);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(gl_address(desc.address_mode_u)));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(gl_address(desc.address_mode_v)));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, static_cast<GLint>(gl_address(desc.address_mode_w)));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, desc.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
    const bool min_linear = desc.min_filter == FilterMode::Linear;
    const bool mip_linear = desc.mipmap_filter == FilterMode::Linear;
    // GL has one setting for the filter within a level and the filter between levels, so the two
    // descriptor fields together pick one of four values. All four use mipmaps; a texture with a
    // single level just samples that level.
    const GLint min = min_linear ? (mip_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                 : (mip_linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, desc.lod_min_clamp);
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, desc.lod_max_clamp);
    if (state_->features.sampler_anisotropy) {
        // A request above the device limit is lowered, not refused: 16 on a device that allows 8
        // gives 8.
        const float aniso = std::min(static_cast<float>(desc.anisotropy_clamp), state_->limits.max_sampler_anisotropy);
        glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
    }
    if (auto r = check_gl("sampler creation"); !r) return std::unexpected(r.error());
    set_label(GL_SAMPLER, name, desc.label);
    Sampler sampler;
    sampler.object_ = std::move(object);
    sampler.desc_ = desc;
    return sampler;
}

// ---- bind groups -----------------------------------------------------------

GpuResult<BindGroupLayout> Device::create_bind_group_layout(const BindGroupLayoutDescriptor& desc) {
    BindGroupLayout layout;
    layout.label_ = desc.label;
    layout.entries_ = desc.entries;
    // The sorted order is used three times: duplicates become neighbours for the check below,
    // `find` can search by halves, and pipelines number their GL binding points in this order.
    std::sort(layout.entries_.begin(), layout.entries_.end(),
              [](const auto& a, const auto& b) { return a.binding < b.binding; });
    for (std::size_t i = 0; i < layout.entries_.size(); ++i) {
        const auto& e = layout.entries_[i];
        if (e.binding >= state_->limits.max_bindings_per_bind_group)
            return invalid(fmt::format("layout `{}`: binding {} is not below {}", desc.label, e.binding,
                                       state_->limits.max_bindings_per_bind_group));
        if (i > 0 && layout.entries_[i - 1].binding == e.binding)
            return invalid(fmt::format("layout `{}`: binding {} appears twice", desc.label, e.binding));
        if (e.visibility == ShaderStages::None)
            return invalid(fmt::format("layout `{}`: binding {} is visible to no stage", desc.label, e.binding));
        const bool storage = e.type == BindingType::StorageBuffer || e.type == BindingType::ReadOnlyStorageBuffer;
        // Refused here with the number of the binding, before any shader that uses it is built.
        // The feature flag is off on GL when the vertex stage offers no storage blocks.
        if (storage && has_flag(e.visibility, ShaderStages::Vertex) && !state_->features.vertex_storage_buffers)
            return fail(GpuErrorKind::Unsupported, fmt::format("layout `{}`: this device has no storage buffers in "
                                                               "the vertex stage (binding {})", desc.label, e.binding));
        if (e.type == BindingType::UniformBuffer && e.min_binding_size > state_->limits.max_uniform_buffer_binding_size)
            return fail(GpuErrorKind::Unsupported, fmt::format("layout `{}`: binding {} needs a uniform block of {} "
                                                               "bytes", desc.label, e.binding, e.min_binding_size));
    }
    return layout;
}

GpuResult<BindGroup> Device::create_bind_group(const BindGroupDescriptor& desc) {
    const BindGroupLayout& layout = desc.layout;
    auto state = std::make_shared<detail::BindGroupState>();
    state->layout = layout;
    // The match is checked in both directions: this loop refuses entries the layout does not have,
    // and the loop over the layout refuses bindings without exactly one resource. A finished group
    // therefore matches its layout one to one.
    for (const auto& entry : desc.entries) {
        if (!layout.find(entry.binding))
            return invalid(fmt::format("bind group `{}`: layout `{}` has no binding {}", desc.label, layout.label(),
                                       entry.binding));
    }
    // Null stands for none as well as for more than one, so a duplicate entry is refused in the
    // same way as a missing one.
    auto resource_at = [&](std::uint32_t binding) -> const BindGroupEntry* {
        const BindGroupEntry* found = nullptr;
        for (const auto& e : desc.entries) {
            if (e.binding != binding) continue;
            if (found) return nullptr;
            found = &e;
        }
        return found;
    };
    for (const BindGroupLayoutEntry& le : layout.entries()) {
        const BindGroupEntry* entry = resource_at(le.binding);
        if (!entry)
            return invalid(fmt::format("bind group `{}`: binding {} needs exactly one resource", desc.label, le.binding));
        detail::BoundResource res;
        res.binding = le.binding;
        res.type = le.type;
        switch (le.type) {
            case BindingType::UniformBuffer:
            case BindingType::StorageBuffer:
            case BindingType::ReadOnlyStorageBuffer: {
                const auto* bb = std::get_if<BufferBinding>(&entry->resource);
                if (!bb || !bb->buffer)
                    return invalid(fmt::format("bind group `{}`: binding {} needs a buffer", desc.label, le.binding));
                const bool uniform = le.type == BindingType::UniformBuffer;
                if (!has_flag(bb->buffer.usage(), uniform ? BufferUsage::Uniform : BufferUsage::Storage))
                    return invalid(fmt::format("bind group `{}`: buffer `{}` at binding {} lacks {} usage", desc.label,
                                               bb->buffer.label(), le.binding, uniform ? "uniform" : "storage"));
                const std::uint32_t align = uniform ? state_->limits.min_uniform_buffer_offset_alignment
                                                    : state_->limits.min_storage_buffer_offset_alignment;
                // The offset must be a multiple of the alignment the device reports. With an
                // alignment of 256, offset 512 passes and offset 128 does not.
                if (bb->offset % align != 0)
                    return invalid(fmt::format("bind group `{}`: offset {} at binding {} is not a multiple of {}",
                                               desc.label, bb->offset, le.binding, align));
                // Must come before the default size is worked out, because `size() - offset` would
                // wrap for an offset past the end.
                if (bb->offset > bb->buffer.size())
                    return fail(GpuErrorKind::OutOfBounds, fmt::format("bind group `{}`: offset {} is past buffer `{}`",
                                                                       desc.label, bb->offset, bb->buffer.label()));
                // Without a size the binding takes the rest of the buffer: 256 bytes with an
                // offset of 64 leave 192.
                const std::uint64_t size = bb->size.value_or(bb->buffer.size() - bb->offset);
                if (!fits(bb->offset, size, bb->buffer.size()))
                    return fail(GpuErrorKind::OutOfBounds,
                                fmt::format("bind group `{}`: range {}+{} overruns buffer `{}`", desc.label,
                                            bb->offset, size, bb->buffer.label()));
                // An empty range is refused even if the layout sets no minimum, because
                // glBindBufferRange needs a size above 0. An offset equal to the buffer's size
                // with no size given ends here.
                if (size == 0 || size < le.min_binding_size)
                    return invalid(fmt::format("bind group `{}`: binding {} has {} bytes, needs at least {}",
                                               desc.label, le.binding, size, std::max<std::uint64_t>(le.min_binding_size, 1)));
                const std::uint64_t max = uniform ? state_->limits.max_uniform_buffer_binding_size
                                                  : state_->limits.max_storage_buffer_binding_size;
                if (size > max)
                    return fail(GpuErrorKind::Unsupported, fmt::format("bind group `{}`: binding {} of {} bytes "
                                                                       "exceeds the limit of {}", desc.label, le.binding, size, max));
                res.buffer = bb->buffer;
                res.offset = bb->offset;
                res.size = size;
                break;
            }
            case BindingType::Texture: {
                const auto* tex = std::get_if<Texture>(&entry->resource);
                if (!tex || !*tex)
                    return invalid(fmt::format("bind group `{}`: binding {} needs a texture", desc.label, le.binding));
                const TextureFormat f = tex->format();
                if (!has_flag(tex->descriptor().usage, TextureUsage::TextureBinding))
                    return invalid(fmt::format("bind group `{}`: texture `{}` is not bindable", desc.label,
                                               tex->descriptor().label));
                const bool depth = is_depth_format(f);
                // Depth takes only depth formats, Float only formats that can be filtered, and
                // UnfilterableFloat anything but depth. Any other sample type matches no texture.
                const bool ok = le.sample_type == TextureSampleType::Depth ? depth
                                : le.sample_type == TextureSampleType::Float ? is_filterable_format(f)
                                : le.sample_type == TextureSampleType::UnfilterableFloat ? !depth
                                                                                         : false;
                if (!ok)
                    return invalid(fmt::format("bind group `{}`: texture `{}` does not match the sample type of "
                                               "binding {}", desc.label, tex->descriptor().label, le.binding));
                res.texture = *tex;
                // The sampler entry right after a texture samples it.
                if (const auto* next = layout.find(le.binding + 1); next && next->type == BindingType::Sampler) {
                    // A missing, duplicate or wrong resource is passed over without an error here,
                    // because the sampler binding gets its own turn in this loop and is refused
                    // there. A texture with no sampler binding right after it keeps an empty
                    // sampler.
                    if (const auto* se = resource_at(next->binding)) {
                        if (const auto* s = std::get_if<Sampler>(&se->resource)) res.sampler = *s;
                    }
                }
                break;
            }
            case BindingType::Sampler: {
                const auto* s = std::get_if<Sampler>(&entry->resource);
                if (!s || !*s)
                    return invalid(fmt::format("bind group `{}`: binding {} needs a sampler", desc.label, le.binding));
                const auto& sd = s->descriptor();
                const bool filters = sd.mag_filter == FilterMode::Linear || sd.min_filter == FilterMode::Linear ||
                                     sd.mipmap_filter == FilterMode::Linear;
                if (le.sampler_type == SamplerBindingType::NonFiltering && filters)
                    return invalid(fmt::format("bind group `{}`: binding {} takes a non-filtering sampler",
                                               desc.label, le.binding));
                res.sampler = *s;
                break;
            }
        }
        state->resources.push_back(std::move(res));
    }
    if (state_->vk) {
        const auto entries = detail::DeviceState::group_entries(*state, [](const GpuObject* o) { return o ? o->vk.get() : nullptr; });
        auto res = state_->vk->create_group(layout, entries);
        if (!res) return std::unexpected(res.error());
        state->vk = std::move(*res);
        detail::track(state_->vk_groups, state);
    }
    BindGroup group;
    group.state_ = std::move(state);
    return group;
}

// ---- shaders and pipelines -------------------------------------------------

GpuResult<ShaderModule> Device::create_shader_module(ShaderModuleDescriptor desc) {
    if (desc.source.text.empty()) return invalid(fmt::format("shader module `{}` is empty", desc.label));
    ShaderModule module;
    // Nothing is compiled yet. On GL the binding numbers depend on the layouts of a pipeline, so
    // one module can turn into different shaders in different pipelines. The source is shared and
    // constant, which lets copies of the module point to the same text.
    module.source_ = std::make_shared<const ComposedShader>(std::move(desc.source));
    module.stage_ = desc.stage;
    module.label_ = std::move(desc.label);
    return module;
}

namespace {
std::string info_log(GLuint object, bool program) {
    GLint len = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
    // Clamped so that an odd length from the driver cannot ask for more than 1 MiB. GL counts the
    // terminator in this length but not in `written`, so the last resize cuts it off.
    std::string log(static_cast<std::size_t>(std::clamp(len, 0, 1 << 20)), '\0');
    GLsizei written = 0;
    if (!log.empty()) {
        if (program)
            glGetProgramInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
        else
            glGetShaderInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
    }
    log.resize(static_cast<std::size_t>(std::clamp<GLsizei>(written, 0, static_cast<GLsizei>(log.size()))));
    return log;
}

// Replaces the BINDING uses, compiles the text and returns a shader name that the caller must
// delete. After a failed compile it deletes the shader itself. `pipeline` serves only the error
// texts.
GpuResult<GLuint> compile_stage(const std::string& pipeline, const ShaderModule& module, const ComposedShader& source,
                                const gl::BindingLookup& lookup) {
    auto text = gl::rewrite_bindings(source.text, source.defs, lookup);
    if (!text)
        return fail(GpuErrorKind::ShaderCompile,
                    fmt::format("pipeline `{}`, shader `{}`: {}", pipeline, module.label(), text.error()));
    const GLuint shader = glCreateShader(module.stage() == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* ptr = text->c_str();
    const auto len = static_cast<GLint>(std::min<std::size_t>(text->size(), std::numeric_limits<GLint>::max()));
    glShaderSource(shader, 1, &ptr, &len);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log belongs to the shader, so it has to be read before the delete.
        std::string log = map_compiler_log(info_log(shader, false), source.modules);
        glDeleteShader(shader);
        return fail(GpuErrorKind::ShaderCompile,
                    fmt::format("pipeline `{}`, shader `{}` does not compile:\n{}", pipeline, module.label(), log));
    }
    return shader;
}
}  // namespace

// Works in three stages: check the descriptor against the limits, work out binding points and
// vertex extents, then build either the Vulkan pipeline or a GL program with its vertex array. The
// first two stages are common to both back ends, so a faulty descriptor gives the same error on
// either.
GpuResult<RenderPipeline> Device::create_render_pipeline(const RenderPipelineDescriptor& desc) {
    const DeviceLimits& lim = state_->limits;
    const std::string& name = desc.label;
    if (!desc.vertex || desc.vertex.stage() != ShaderStage::Vertex)
        return invalid(fmt::format("pipeline `{}` needs a vertex-stage module", name));
    if (desc.fragment) {
        if (!desc.fragment->module || desc.fragment->module.stage() != ShaderStage::Fragment)
            return invalid(fmt::format("pipeline `{}` needs a fragment-stage module", name));
        if (desc.fragment->targets.size() > lim.max_color_attachments)
            return fail(GpuErrorKind::Unsupported, fmt::format("pipeline `{}` has {} colour targets; {} supported", name,
                                                               desc.fragment->targets.size(), lim.max_color_attachments));
        for (const auto& t : desc.fragment->targets)
            if (is_depth_format(t.format)) return invalid(fmt::format("pipeline `{}` has a depth colour target", name));
    }
    if (desc.depth_stencil && !is_depth_format(desc.depth_stencil->format))
        return invalid(fmt::format("pipeline `{}`: depth state needs a depth format", name));
    if (desc.depth_stencil && !std::isfinite(desc.depth_stencil->bias.slope_scale))
        return invalid(fmt::format("pipeline `{}`: depth bias slope is not finite", name));
    if (desc.bind_group_layouts.size() > lim.max_bind_groups)
        return fail(GpuErrorKind::Unsupported, fmt::format("pipeline `{}` has {} bind groups; {} supported", name,
                                                           desc.bind_group_layouts.size(), lim.max_bind_groups));
    if (desc.vertex_buffers.size() > lim.max_vertex_buffers)
        return fail(GpuErrorKind::Unsupported, fmt::format("pipeline `{}` has {} vertex buffers; {} supported", name,
                                                           desc.vertex_buffers.size(), lim.max_vertex_buffers));

    auto state = std::make_shared<detail::PipelineState>();
    state->layouts = desc.bind_group_layouts;
    state->vertex_buffers = desc.vertex_buffers;
    state->primitive = desc.primitive;
    state->depth = desc.depth_stencil;
    // Without a fragment stage or without targets there is no colour target, and prepare_draw then
    // accepts the pipeline only in passes without a colour attachment.
    if (desc.fragment && !desc.fragment->targets.empty()) state->target = desc.fragment->targets.front();

    // Compact GL binding points per resource class, in group and binding order.
    GLuint next_ubo = 0, next_ssbo = 0, next_tex = 0;
    for (const BindGroupLayout& layout : desc.bind_group_layouts) {
        // Say group 0 has uniform 0, texture 1 and sampler 2, and group 1 has uniform 0 and
        // texture 1. The uniforms get points 0 and 1, the textures get units 0 and 1, and
        // `BINDING(1, 1)` turns into 1. Samplers get no number, so a shader that uses BINDING on a
        // sampler's entry is refused.
        auto& units = state->units.emplace_back();
        for (const auto& e : layout.entries()) {
            switch (e.type) {
                case BindingType::UniformBuffer: units[e.binding] = next_ubo++; break;
                case BindingType::StorageBuffer:
                case BindingType::ReadOnlyStorageBuffer: units[e.binding] = next_ssbo++; break;
                case BindingType::Texture: units[e.binding] = next_tex++; break;
                case BindingType::Sampler: break;  // combined with its texture
            }
        }
    }
    // The numbers run from 0 without gaps, so each counter is now both the size of its class and
    // one past its highest binding point.
    if (next_ubo > lim.max_uniform_buffers_per_pipeline || next_ssbo > lim.max_storage_buffers_per_pipeline ||
        next_tex > lim.max_sampled_textures_per_pipeline)
        return fail(GpuErrorKind::Unsupported,
                    fmt::format("pipeline `{}` binds {} uniform buffers, {} storage buffers and {} textures, more "
                                "than the device allows", name, next_ubo, next_ssbo, next_tex));
    // Holds `state` by reference, so it must not be called once `state` has moved into the
    // finished pipeline.
    const gl::BindingLookup lookup = [&state](std::uint32_t g, std::uint32_t b) -> std::optional<std::uint32_t> {
        if (g >= state->units.size()) return std::nullopt;
        auto it = state->units[g].find(b);
        if (it == state->units[g].end()) return std::nullopt;
        return it->second;
    };

    // Vertex input.
    std::vector<bool> location_used(lim.max_vertex_attributes, false);
    for (std::size_t slot = 0; slot < desc.vertex_buffers.size(); ++slot) {
        const auto& vb = desc.vertex_buffers[slot];
        if (vb.array_stride > 2048)
            return invalid(fmt::format("pipeline `{}`: vertex buffer {} stride {} exceeds 2048", name, slot, vb.array_stride));
        std::uint64_t extent = 0;
        for (const auto& a : vb.attributes) {
            // The range test comes first because it guards the index into `location_used`. That
            // vector spans all vertex buffers, so a location used by two buffers is refused as
            // well.
            if (a.shader_location >= lim.max_vertex_attributes || location_used[a.shader_location])
                return invalid(fmt::format("pipeline `{}`: vertex location {} is out of range or used twice", name,
                                           a.shader_location));
            location_used[a.shader_location] = true;
            const std::uint64_t end = a.offset + vertex_format_size(a.format);
            // With a stride of 0 every element reads the same bytes, so there is no stride an
            // attribute could overrun.
            if (a.offset > 2047 || (vb.array_stride != 0 && end > vb.array_stride))
                return invalid(fmt::format("pipeline `{}`: attribute at location {} lies outside its stride", name,
                                           a.shader_location));
            // The furthest byte counts: 12 bytes at offset 0 and 8 bytes at offset 16 give an
            // extent of 24, even with a stride of 32. The draw checks use it for the last element.
            extent = std::max(extent, end);
        }
        state->vertex_extent.push_back(extent);
    }

    if (state_->vk) {
        // Descriptor sets take group and binding as they are; what the shaders
        // bind must still be in the layouts, with the same message as on GL.
        const auto check = [&](const ShaderModule& m) -> GpuResult<void> {
            // The rewritten text is thrown away; only success or failure matters on this path.
            auto text = gl::rewrite_bindings(m.source_->text, m.source_->defs, lookup);
            if (!text)
                return fail(GpuErrorKind::ShaderCompile,
                            fmt::format("pipeline `{}`, shader `{}`: {}", name, m.label(), text.error()));
            return {};
        };
        if (auto r = check(desc.vertex); !r) return std::unexpected(r.error());
        if (desc.fragment)
            if (auto r = check(desc.fragment->module); !r) return std::unexpected(r.error());
        auto res = state_->vk->create_pipeline(desc, *desc.vertex.source_,
                                               desc.fragment ? desc.fragment->module.source_.get() : nullptr);
        if (!res) return std::unexpected(res.error());
        state->vk = std::move(*res);
        // The copied descriptor holds the shader modules and through them the shared source, so
        // recovery can build the pipeline again after the caller has dropped its modules.
        state->vk_desc = desc;
        detail::track(state_->vk_pipelines, state);
        RenderPipeline pipeline;
        pipeline.state_ = std::move(state);
        return pipeline;
    }
    // Errors of earlier unchecked calls are dropped, so that the check at the end reports only on
    // this pipeline.
    drain_gl_errors();
    auto vs = compile_stage(name, desc.vertex, *desc.vertex.source_, lookup);
    if (!vs) return std::unexpected(vs.error());
    GLuint fs = 0;
    if (desc.fragment) {
        auto compiled = compile_stage(name, desc.fragment->module, *desc.fragment->module.source_, lookup);
        if (!compiled) {
            // The vertex shader is not attached to a program yet and has no owner object, so it
            // has to be deleted by hand on this path.
            glDeleteShader(*vs);
            return std::unexpected(compiled.error());
        }
        fs = *compiled;
    }
    const GLuint program = glCreateProgram();
    // Owned from here on: a link failure or a later GL error frees the program when `state` goes.
    state->program = std::make_shared<GpuObject>(ObjectKind::Program, program, state_);
    glAttachShader(program, *vs);
    if (fs) glAttachShader(program, fs);
    glLinkProgram(program);
    // The linked program keeps its own code. GL only frees a deleted shader once it is detached,
    // so without this call the shaders would live as long as the program.
    glDetachShader(program, *vs);
    glDeleteShader(*vs);
    if (fs) {
        glDetachShader(program, fs);
        glDeleteShader(fs);
    }
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        return fail(GpuErrorKind::PipelineLink,
                    fmt::format("pipeline `{}` does not link:\n{}", name, info_log(program, true)));
    set_label(GL_PROGRAM, program, name);

    GLuint vao = 0;
    // The vertex array records formats, slots and step modes, which are fixed per pipeline. The
    // buffers are attached in prepare_draw.
    glCreateVertexArrays(1, &vao);
    state->vao = std::make_shared<GpuObject>(ObjectKind::VertexArray, vao, state_);
    for (std::size_t slot = 0; slot < desc.vertex_buffers.size(); ++slot) {
        const auto& vb = desc.vertex_buffers[slot];
        const auto binding = static_cast<GLuint>(slot);
        for (const auto& a : vb.attributes) {
            const AttribFormat f = gl_attrib(a.format);
            glEnableVertexArrayAttrib(vao, a.shader_location);
            if (f.integer)
                glVertexArrayAttribIFormat(vao, a.shader_location, f.components, f.type, static_cast<GLuint>(a.offset));
            else
                glVertexArrayAttribFormat(vao, a.shader_location, f.components, f.type,
                                          f.normalized ? GL_TRUE : GL_FALSE, static_cast<GLuint>(a.offset));
            glVertexArrayAttribBinding(vao, a.shader_location, binding);
        }
        // A divisor of 1 moves on by one element per instance, a divisor of 0 by one element per
        // vertex.
        glVertexArrayBindingDivisor(vao, binding, vb.step_mode == VertexStepMode::Instance ? 1 : 0);
    }
    if (auto r = check_gl(fmt::format("pipeline `{}` creation", name)); !r) return std::unexpected(r.error());
    RenderPipeline pipeline;
    pipeline.state_ = std::move(state);
    return pipeline;
}

// ---- timer queries ---------------------------------------------------------

GpuResult<TimerQuery> Device::create_timer_query() {
    if (!state_->features.timer_queries) return fail(GpuErrorKind::Unsupported, "this device has no timer queries");
    if (state_->vk) {
        auto res = state_->vk->create_query();
        if (!res) return std::unexpected(res.error());
        TimerQuery query;
        query.object_ = std::make_shared<GpuObject>(ObjectKind::Query, 0, state_);
        query.object_->vk = std::move(*res);
        query.object_->recipe = std::make_unique<detail::VkRecipe>();
        detail::track(state_->vk_objects, query.object_);
        return query;
    }
    GLuint name = 0;
    glCreateQueries(GL_TIME_ELAPSED, 1, &name);
    TimerQuery query;
    query.object_ = std::make_shared<GpuObject>(ObjectKind::Query, name, state_);
    if (auto r = check_gl("timer query creation"); !r) return std::unexpected(r.error());
    return query;
}

std::optional<std::uint64_t> Device::poll_timer_query(const TimerQuery& query) {
    // `used` keeps out queries that have measured nothing. GL refuses to report on a query that is
    // still running, so nothing is returned while a pass is open, whichever query that pass uses.
    if (!query || !query.object_->used || state_->pass_open) return std::nullopt;
    if (state_->vk) return state_->vk->query_result(*detail::vk_of<vulkan::QueryRes>(query.object_));
    GLint available = GL_FALSE;
    // Asking for availability first keeps the call from blocking, since reading GL_QUERY_RESULT
    // too early waits for the GPU.
    glGetQueryObjectiv(query.object_->name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available != GL_TRUE) return std::nullopt;
    GLuint64 ns = 0;
    glGetQueryObjectui64v(query.object_->name, GL_QUERY_RESULT, &ns);
    return static_cast<std::uint64_t>(ns);
}

// Follows the same rules as poll_timer_query but reports the lack of a result as an error. It does
// not wait either: NotReady means that a later call may succeed.
GpuResult<std::uint64_t> Device::timer_query_result(const TimerQuery& query) {
    if (!query) return invalid("null timer query");
    if (!query.object_->used || state_->pass_open)
        return fail(GpuErrorKind::NotReady, "the timer query has not measured a finished pass");
    if (state_->vk) {
        if (auto ns = state_->vk->query_result(*detail::vk_of<vulkan::QueryRes>(query.object_))) return *ns;
        return fail(GpuErrorKind::NotReady, "the timer query result is not available yet");
    }
    GLint available = GL_FALSE;
    glGetQueryObjectiv(query.object_->name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available != GL_TRUE) return fail(GpuErrorKind::NotReady, "the timer query result is not available yet");
    GLuint64 ns = 0;
    glGetQueryObjectui64v(query.object_->name, GL_QUERY_RESULT, &ns);
    return static_cast<std::uint64_t>(ns);
}

// ---- surface ---------------------------------------------------------------

std::pair<std::uint32_t, std::uint32_t> Device::surface_size() const {
    return {state_->surface_width, state_->surface_height};
}

const Texture& Device::surface_texture() const { return state_->surface; }

GpuResult<void> Device::resize_surface(std::uint32_t width, std::uint32_t height) {
    if (state_->pass_open) return invalid("the surface cannot change size during a render pass");
    // Makes it cheap to call this each frame with the window's size. The surface is tested too,
    // because the stored size starts at 0x0 before there is a texture.
    if (width == state_->surface_width && height == state_->surface_height && state_->surface) return {};
    auto texture = create_texture(TextureDescriptor{"surface", width, height, 1, surface_format(),
                                                    TextureUsage::RenderAttachment | TextureUsage::CopySrc |
                                                        TextureUsage::TextureBinding});
    // The old surface is replaced only once the new one exists, so a failure, for example a size
    // of 0x0, leaves the last surface and its size in place.
    if (!texture) return std::unexpected(texture.error());
    state_->surface = std::move(*texture);
    state_->surface_width = width;
    state_->surface_height = height;
    return {};
}

namespace {
// Finds or makes the framebuffer for a pair of attachments, where 0 means no attachment. Entries
// stay until one of their textures is destroyed, so frames that repeat their targets make no new
// ones. Passes render into mip level 0, the level attached here.
GpuResult<GLuint> framebuffer_for(detail::DeviceState& dev, GLuint color, GLuint depth) {
    auto key = std::pair(color, depth);
    if (auto it = dev.framebuffers.find(key); it != dev.framebuffers.end()) return it->second;
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    if (color) {
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, color, 0);
        glNamedFramebufferDrawBuffer(fbo, GL_COLOR_ATTACHMENT0);
    } else {
        // A new framebuffer draws to colour attachment 0 by default; GL_NONE states that a
        // depth-only pass writes no colour.
        glNamedFramebufferDrawBuffer(fbo, GL_NONE);
    }
    if (depth) glNamedFramebufferTexture(fbo, GL_DEPTH_ATTACHMENT, depth, 0);
    const GLenum status = glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &fbo);
        return fail(GpuErrorKind::Unsupported, fmt::format("render target is incomplete (0x{:04x})", status));
    }
    dev.framebuffers.emplace(key, fbo);
    return fbo;
}
}  // namespace

void Device::present() {
    auto& dev = *state_;
    if (dev.pass_open || !dev.surface) return;
    if (dev.vk) {
        // Headless, the frame's work goes to the GPU and the surface stays
        // readable; on a window it is also shown.
        dev.vk->present(*detail::vk_of<vulkan::ImageRes>(dev.surface.object_));
        // No pass is open at this point, so no recorded draw state refers to the resources that
        // recovery replaces.
        if (dev.vk->lost()) recover_lost_vulkan();
        return;
    }
    auto fbo = framebuffer_for(dev, dev.surface.object_->name, 0);
    if (!fbo) {
        engine::log::warn(LOG_TARGET, "[GPU] cannot present: {}", fbo.error().message());
        return;
    }
    auto [w, h] = dev.context.drawable_size ? dev.context.drawable_size()
                                            : std::pair<std::uint32_t, std::uint32_t>{dev.surface_width, dev.surface_height};
    const auto sw = static_cast<GLint>(dev.surface_width);
    const auto sh = static_cast<GLint>(dev.surface_height);
    // Capped at 65536 before the cast, because a larger value might not fit a signed GLint.
    const auto dw = static_cast<GLint>(std::min<std::uint32_t>(w, 1u << 16));
    const auto dh = static_cast<GLint>(std::min<std::uint32_t>(h, 1u << 16));
    // Row 0 of the surface is its top; the window's row 0 is its bottom. The
    // encoded bytes are copied as they are, whether or not the window's
    // buffer is sRGB-capable.
    glDisable(GL_FRAMEBUFFER_SRGB);
    // The destination runs from `dh` down to 0, which turns the image over: with both heights at
    // 100, surface row 0 goes to window row 99, the top one. If the window and the surface differ
    // in size, GL scales with linear filtering.
    glBlitNamedFramebuffer(*fbo, 0, 0, 0, sw, sh, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // The render passes count on sRGB encoding being on and do not switch it on themselves.
    glEnable(GL_FRAMEBUFFER_SRGB);
    if (dev.context.swap_buffers) dev.context.swap_buffers();
    // `present` has no way to return an error, so errors are dropped here instead of surfacing in
    // the next, unrelated check_gl.
    drain_gl_errors();
}

// ---- a lost Vulkan device --------------------------------------------------

// A new device on the same window takes over, and every live resource is made
// on it again from its recipe under the same handles: owners lose the frames
// in between and nothing else. All or nothing: a failure leaves the lost
// device in place, showing nothing, with one warning.
void Device::recover_lost_vulkan() {
    auto& dev = *state_;
    // The device stays lost after a failed attempt, so each later `present` comes back here; the
    // flag stops it from trying and warning again.
    if (dev.vk_unrecoverable) return;
    engine::log::warn(LOG_TARGET, "[GPU] the Vulkan device was lost; a new one takes over and every resource is "
                                  "uploaded again");
    const auto give_up = [&dev](const GpuError& error) {
        engine::log::warn(LOG_TARGET, "[GPU] the lost Vulkan device cannot be replaced ({}); frames are no longer shown",
                          error.message());
        dev.vk_unrecoverable = true;
    };
    // One surface and swapchain a window: the new device makes its own.
    dev.vk->release_window();
    auto made = vulkan::Context::create(dev.vk_validation, dev.vk_window ? &*dev.vk_window : nullptr);
    if (!made) return give_up(made.error());
    vulkan::Context& vk = **made;

    // Strong references for the whole recovery. The map below uses raw addresses as keys, so no
    // object may be freed, and its address reused, in the meantime.
    std::vector<std::shared_ptr<GpuObject>> objects;
    for (const auto& weak : dev.vk_objects)
        if (auto object = weak.lock(); object && object->recipe) objects.push_back(std::move(object));
    // New resources wait here and not in the handles, so that give_up can return at any step and
    // simply drop them.
    std::unordered_map<const GpuObject*, std::shared_ptr<void>> remade;
    for (const auto& object : objects) {
        const detail::VkRecipe& recipe = *object->recipe;
        GpuResult<std::shared_ptr<void>> res = std::shared_ptr<void>();
        switch (object->kind) {
            case ObjectKind::Buffer:
                if (auto b = vk.create_buffer(recipe.buffer.size, recipe.buffer.usage); !b) res = std::unexpected(b.error());
                else if (auto w = vk.write_buffer(**b, 0, std::as_bytes(std::span(recipe.contents))); !w)
                    res = std::unexpected(w.error());
                else res = std::shared_ptr<void>(std::move(*b));
                break;
            case ObjectKind::Texture: {
                auto t = vk.create_image(recipe.texture);
                if (!t) {
                    res = std::unexpected(t.error());
                    break;
                }
                const TextureDescriptor& d = recipe.texture;
                std::uint64_t at = 0;
                // Empty contents mean a render target, a depth texture or a texture that was never
                // written; those are created without an upload. Otherwise the copy spans all
                // levels, so each subspan is in range.
                for (std::uint32_t level = 0; level < d.mip_level_count && !recipe.contents.empty(); ++level) {
                    const std::uint64_t bytes = level_bytes(d, level);
                    if (auto w = vk.write_image(**t, level, 0, 0, level_extent(d.width, level), level_extent(d.height, level),
                                                std::span(recipe.contents).subspan(at, bytes));
                        !w) {
                        res = std::unexpected(w.error());
                        break;
                    }
                    at += bytes;
                }
                // An upload error stored by the loop must not be overwritten with success.
                if (res) res = std::shared_ptr<void>(std::move(*t));
                break;
            }
            case ObjectKind::Sampler:
                if (auto smp = vk.create_sampler(recipe.sampler); !smp) res = std::unexpected(smp.error());
                else res = std::shared_ptr<void>(std::move(*smp));
                break;
            case ObjectKind::Query:
                if (auto q = vk.create_query(); !q) res = std::unexpected(q.error());
                else res = std::shared_ptr<void>(std::move(*q));
                break;
            case ObjectKind::Program:
            case ObjectKind::VertexArray: break;
        }
        if (!res) return give_up(res.error());
        remade.emplace(object.get(), std::move(*res));
    }
    // Finds the new resource behind a handle that still holds the old one. Bind groups need this
    // because they are rebuilt before the handles move over.
    const auto remade_of = [&remade](const GpuObject* o) -> void* {
        if (!o) return nullptr;
        auto it = remade.find(o);
        return it != remade.end() ? it->second.get() : o->vk.get();
    };

    std::vector<std::pair<std::shared_ptr<detail::BindGroupState>, std::shared_ptr<vulkan::GroupRes>>> groups;
    for (const auto& weak : dev.vk_groups) {
        auto group = weak.lock();
        if (!group) continue;
        // Layout, offsets and sizes stay the same; only the Vulkan objects behind the entries
        // change.
        auto res = vk.create_group(group->layout, detail::DeviceState::group_entries(*group, remade_of));
        if (!res) return give_up(res.error());
        groups.emplace_back(std::move(group), std::move(*res));
    }
    std::vector<std::pair<std::shared_ptr<detail::PipelineState>, std::shared_ptr<vulkan::PipelineRes>>> pipelines;
    for (const auto& weak : dev.vk_pipelines) {
        auto pipeline = weak.lock();
        if (!pipeline || !pipeline->vk_desc) continue;
        const RenderPipelineDescriptor& d = *pipeline->vk_desc;
        // The descriptor passed the checks of create_render_pipeline when the pipeline was first
        // made, so only the Vulkan part is repeated.
        auto res = vk.create_pipeline(d, *d.vertex.source_, d.fragment ? d.fragment->module.source_.get() : nullptr);
        if (!res) return give_up(res.error());
        pipelines.emplace_back(std::move(pipeline), std::move(*res));
    }

    // Everything was made: the handles move over together.
    dev.vk_objects.clear();
    for (const auto& object : objects) {
        object->vk = std::move(remade.at(object.get()));
        // The new query has measured nothing. Without the reset, poll_timer_query would ask it for
        // a result.
        if (object->kind == ObjectKind::Query) object->used = false;
        dev.vk_objects.push_back(object);
    }
    dev.vk_groups.clear();
    for (auto& [group, res] : groups) {
        group->vk = std::move(res);
        dev.vk_groups.push_back(group);
    }
    dev.vk_pipelines.clear();
    for (auto& [pipeline, res] : pipelines) {
        pipeline->vk = std::move(res);
        dev.vk_pipelines.push_back(pipeline);
    }
    // The count is part of the old context, so it has to be added before that context is replaced.
    dev.vk_validation_before += dev.vk->validation_messages();
    // The swap comes last, when handles, groups and pipelines have already let go of what the old
    // device made.
    dev.vk = std::move(*made);
}

// ---- render passes ---------------------------------------------------------

const std::string& Buffer::label() const {
    // A reference needs an object that outlives the call, so a null buffer gets one shared empty
    // string. set_vertex_buffer and set_index_buffer use this when they report a null buffer.
    static const std::string none;
    return label_ ? *label_ : none;
}

// What the caller has set on the pass, whether or not it has reached the back end yet. The setters
// store handles and raise dirty flags; prepare_draw checks the whole and sends only the changes.
// The handles are strong, so a buffer that the caller drops after setting it lives on until it is
// replaced or the pass ends.
struct RenderPass::Bound {
    RenderPipeline pipeline;
    std::array<BindGroup, MAX_BIND_GROUPS> groups;
    // Indexed by slot. An empty optional marks a slot that was not set, and a draw is refused if
    // the pipeline uses it.
    std::vector<std::optional<std::pair<Buffer, std::uint64_t>>> vertex;
    std::optional<std::tuple<Buffer, IndexFormat, std::uint64_t>> index;
    std::optional<TextureFormat> color_format;
    std::optional<TextureFormat> depth_format;
    GLuint color_name = 0;
    GLuint depth_name = 0;
    // Serves only to compare addresses with the sampled textures; null means that the pass has no
    // such attachment.
    const GpuObject* color_object = nullptr;
    const GpuObject* depth_object = nullptr;
    // What changed since the last draw; a new pipeline rebinds everything
    // because binding points and the vertex array are per pipeline.
    bool pipeline_dirty = true;
    bool buffers_dirty = true;
    // Bit g stands for group g, so with four groups bits 0 to 3 are in use.
    std::uint32_t groups_dirty = 0;
};

// Checks the targets, clears what is to be cleared, starts the timer and returns a pass that has
// to end before another can begin. The checks and the framebuffer lookup come before `pass_open`
// is set, so a refused pass does not block the next one.
GpuResult<RenderPass> Device::begin_render_pass(const RenderPassDescriptor& desc) {
    auto& dev = *state_;
    if (dev.pass_open) return invalid(fmt::format("render pass `{}` begins while another pass is open", desc.label));
    if (!desc.color && !desc.depth) return invalid(fmt::format("render pass `{}` has no attachments", desc.label));
    std::uint32_t width = 0, height = 0;
    GLuint color_name = 0, depth_name = 0;
    const GpuObject* color_object = nullptr;
    const GpuObject* depth_object = nullptr;
    std::optional<TextureFormat> color_format, depth_format;
    if (desc.color) {
        // A colour attachment that names no texture draws into the surface.
        const Texture& target = desc.color->texture ? *desc.color->texture : dev.surface;
        if (!target) return invalid(fmt::format("render pass `{}` has a null colour target", desc.label));
        if (is_depth_format(target.format()) || !has_flag(target.descriptor().usage, TextureUsage::RenderAttachment))
            return invalid(fmt::format("render pass `{}`: `{}` is no colour render target", desc.label,
                                       target.descriptor().label));
        width = target.width();
        height = target.height();
        color_name = target.object_->name;
        color_object = target.object_.get();
        color_format = target.format();
    }
    if (desc.depth) {
        const Texture& depth = desc.depth->texture;
        if (!depth || !is_depth_format(depth.format()) ||
            !has_flag(depth.descriptor().usage, TextureUsage::RenderAttachment))
            return invalid(fmt::format("render pass `{}` has no usable depth target", desc.label));
        // Both attachments must have the same size, so the two assignments below only change
        // something in a depth-only pass.
        if (desc.color && (depth.width() != width || depth.height() != height))
            return invalid(fmt::format("render pass `{}`: depth target is {}x{}, colour target {}x{}", desc.label,
                                       depth.width(), depth.height(), width, height));
        width = depth.width();
        height = depth.height();
        depth_name = depth.object_->name;
        depth_object = depth.object_.get();
        depth_format = depth.format();
    }
    if (dev.vk) {
        vulkan::PassTarget target;
        if (desc.color) {
            target.color = detail::vk_of<vulkan::ImageRes>((desc.color->texture ? *desc.color->texture : dev.surface).object_);
            target.color_format = *color_format;
            target.color_load = desc.color->load;
            target.clear_color = desc.color->clear_value;
        }
        if (desc.depth) {
            target.depth = detail::vk_of<vulkan::ImageRes>(desc.depth->texture.object_);
            target.depth_format = *depth_format;
            target.depth_load = desc.depth->load;
            // A clear value that is NaN or infinite becomes 1.0, and other values are clamped to
            // 0..1. The GL path applies the same rule.
            target.clear_depth =
                std::isfinite(desc.depth->clear_value) ? std::clamp(desc.depth->clear_value, 0.0f, 1.0f) : 1.0f;
        }
        target.width = width;
        target.height = height;
        std::shared_ptr<GpuObject> timer;
        // Without timer support the pass runs untimed instead of failing, and it does not mark the
        // query as used.
        if (desc.timer && *desc.timer && dev.features.timer_queries) {
            timer = desc.timer->object_;
            target.timer = detail::vk_of<vulkan::QueryRes>(timer);
        }
        dev.vk->begin_pass(target);
        dev.pass_open = true;
        RenderPass pass(state_, width, height, std::move(timer));
        pass.bound_->color_format = color_format;
        pass.bound_->depth_format = depth_format;
        pass.bound_->color_object = color_object;
        pass.bound_->depth_object = depth_object;
        return pass;
    }
    auto fbo = framebuffer_for(dev, color_name, depth_name);
    if (!fbo) return std::unexpected(fbo.error());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, *fbo);
    // Scissor and viewport belong to the context, so settings from earlier work have to be undone.
    // An enabled scissor test would also limit the clears below to a part of the target.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glDepthRangef(0.0f, 1.0f);
    if (desc.color && desc.color->load == LoadOp::Clear) {
        // Clears obey the colour mask, and the last pipeline may have left channels switched off.
        // The new pass starts with `pipeline_dirty` set, so its first draw sets the pipeline's own
        // mask.
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const Color& c = desc.color->clear_value;
        const GLfloat rgba[4] = {static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g), static_cast<GLfloat>(c.b),
                                 static_cast<GLfloat>(c.a)};
        glClearNamedFramebufferfv(*fbo, GL_COLOR, 0, rgba);
    }
    if (desc.depth && desc.depth->load == LoadOp::Clear) {
        // Clears obey the depth mask as well: after a pipeline that does not write depth, the
        // clear would have no effect.
        glDepthMask(GL_TRUE);
        const GLfloat d = std::isfinite(desc.depth->clear_value) ? std::clamp(desc.depth->clear_value, 0.0f, 1.0f) : 1.0f;
        glClearNamedFramebufferfv(*fbo, GL_DEPTH, 0, &d);
    }
    std::shared_ptr<GpuObject> timer;
    if (desc.timer && *desc.timer && dev.features.timer_queries) {
        timer = desc.timer->object_;
        // GL allows one running GL_TIME_ELAPSED query at a time, which holds because passes do not
        // overlap. The clears were issued before this point and are not measured.
        glBeginQuery(GL_TIME_ELAPSED, timer->name);
    }
    dev.pass_open = true;
    RenderPass pass(state_, width, height, std::move(timer));
    pass.bound_->color_format = color_format;
    pass.bound_->depth_format = depth_format;
    pass.bound_->color_name = color_name;
    pass.bound_->depth_name = depth_name;
    pass.bound_->color_object = color_object;
    pass.bound_->depth_object = depth_object;
    return pass;
}

// Takes over the spare bookkeeping object if there is one; `exchange` removes it from the device
// so that it has a single owner. The initialiser of `bound_` reads `device_`, so `device_` must
// stay declared before it in the class.
RenderPass::RenderPass(std::shared_ptr<detail::DeviceState> device, std::uint32_t width, std::uint32_t height,
                       std::shared_ptr<detail::GpuObject> timer)
    : device_(std::move(device)), width_(width), height_(height), timer_(std::move(timer)),
      bound_(device_->spare_pass ? static_cast<Bound*>(std::exchange(device_->spare_pass, nullptr)) : new Bound) {
    bound_->vertex.reserve(16);  // every slot a pipeline can use: no growth while drawing
}

RenderPass::RenderPass(RenderPass&& other) noexcept
    : device_(std::move(other.device_)), width_(other.width_), height_(other.height_),
      timer_(std::move(other.timer_)), bound_(std::move(other.bound_)), ended_(other.ended_) {
    // Keeps the destructor of the moved-from object from ending the pass that now belongs to this
    // one.
    other.ended_ = true;
}

// A pass that goes out of scope without a call to end() is ended here, so `pass_open` does not
// stay set.
RenderPass::~RenderPass() { end(); }

void RenderPass::end() {
    if (ended_ || !device_) return;
    // Makes a second call do nothing, such as the one from the destructor after an explicit end().
    ended_ = true;
    if (device_->vk) {
        device_->vk->end_pass();
        if (timer_) timer_->used = true;
    } else {
        if (timer_) {
            glEndQuery(GL_TIME_ELAPSED);
            // The query counts as measured only from here on; until then poll_timer_query gives no
            // result for it.
            timer_->used = true;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }
    device_->pass_open = false;
    // The object is emptied before it is kept, because leftover handles would hold their resources
    // alive between passes. `clear` keeps the vector's memory, which the next pass then reuses. If
    // the device already has a spare, this object is freed together with the pass.
    if (!device_->spare_pass && bound_) {
        Bound& b = *bound_;
        b.pipeline = {};
        b.groups.fill({});
        b.vertex.clear();
        b.index.reset();
        b.color_format.reset();
        b.depth_format.reset();
        b.color_name = b.depth_name = 0;
        b.color_object = b.depth_object = nullptr;
        b.pipeline_dirty = b.buffers_dirty = true;
        b.groups_dirty = 0;
        device_->spare_pass = bound_.release();
        // A lambda without captures converts to the plain function pointer, and the cast restores
        // the type that `spare_pass` lost as void*.
        device_->drop_pass = [](void* p) { delete static_cast<Bound*>(p); };
    }
}

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
    if (ended_) return;
    // Setting the same pipeline again costs nothing; marking it dirty would bind its buffers and
    // groups once more.
    if (bound_->pipeline.state_ == pipeline.state_) return;
    bound_->pipeline = pipeline;
    bound_->pipeline_dirty = true;
}

GpuResult<void> RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group) {
    if (ended_) return invalid("the render pass has ended");
    if (index >= MAX_BIND_GROUPS) return invalid(fmt::format("bind group index {} is not below {}", index, MAX_BIND_GROUPS));
    // Only stores the handle. Whether the group fits is judged at draw time, because the pipeline
    // may be set afterwards.
    bound_->groups[index] = group;
    bound_->groups_dirty |= 1u << index;
    return {};
}

GpuResult<void> RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset) {
    if (ended_) return invalid("the render pass has ended");
    if (slot >= 16) return invalid(fmt::format("vertex buffer slot {} is out of range", slot));
    if (!buffer || !has_flag(buffer.usage(), BufferUsage::Vertex))
        return invalid(fmt::format("buffer `{}` is no vertex buffer", buffer.label()));
    if (offset > buffer.size()) return fail(GpuErrorKind::OutOfBounds, "vertex buffer offset past its end");
    // Slots may be set in any order: setting slot 2 first leaves 0 and 1 empty. The size stays
    // within the 16 elements reserved in the constructor, so this does not allocate.
    if (bound_->vertex.size() <= slot) bound_->vertex.resize(slot + 1);
    bound_->vertex[slot] = std::pair(buffer, offset);
    bound_->buffers_dirty = true;
    return {};
}

GpuResult<void> RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset) {
    if (ended_) return invalid("the render pass has ended");
    if (!buffer || !has_flag(buffer.usage(), BufferUsage::Index))
        return invalid(fmt::format("buffer `{}` is no index buffer", buffer.label()));
    // The offset must be a multiple of the index size: 6 is accepted for Uint16 and refused for
    // Uint32.
    const std::uint64_t align = format == IndexFormat::Uint16 ? 2 : 4;
    if (offset > buffer.size() || offset % align != 0)
        return invalid(fmt::format("index buffer offset {} is misaligned or past the end", offset));
    bound_->index = std::tuple(buffer, format, offset);
    bound_->buffers_dirty = true;
    return {};
}

// Goes to the back end at once instead of waiting for prepare_draw. On GL it lasts until it is set
// again or the next pass begins, which resets the viewport to the full target.
void RenderPass::set_viewport(const Viewport& v) {
    if (ended_) return;
    // The four values are clamped one by one to the side of the target, and NaN or infinity
    // becomes 0. In a target 800 wide, a width of 1000 becomes 800 and an x of -5 becomes 0.
    auto clamp_px = [](float value, std::uint32_t limit) {
        return std::isfinite(value) ? std::clamp(value, 0.0f, static_cast<float>(limit)) : 0.0f;
    };
    const float x = clamp_px(v.x, width_), y = clamp_px(v.y, height_);
    // The fallback differs for the two ends: a minimum that is not finite becomes 0 and such a
    // maximum becomes 1, which together give the full depth range.
    auto unit = [](float d, float fallback) { return std::isfinite(d) ? std::clamp(d, 0.0f, 1.0f) : fallback; };
    if (device_->vk) {
        device_->vk->set_viewport({x, y, clamp_px(v.width, width_), clamp_px(v.height, height_),
                                   unit(v.min_depth, 0.0f), unit(v.max_depth, 1.0f)},
                                  height_);
        return;
    }
    glViewportIndexedf(0, x, y, clamp_px(v.width, width_), clamp_px(v.height, height_));
    glDepthRangef(unit(v.min_depth, 0.0f), unit(v.max_depth, 1.0f));
}

void RenderPass::set_blend_constant(const Color& c) {
    if (ended_) return;
    if (device_->vk) {
        device_->vk->set_blend_constant(c);
        return;
    }
    glBlendColor(static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g), static_cast<GLfloat>(c.b),
                 static_cast<GLfloat>(c.a));
}

namespace {
// Program, vertex array and fixed-function state of a pipeline.
void apply_pipeline_state(const detail::PipelineState& p, bool has_clamp, bool clamp_is_ext, bool pass_has_depth) {
    glUseProgram(p.program->name);
    glBindVertexArray(p.vao->name);
    if (p.target && p.target->blend) {
        const BlendState& bs = *p.target->blend;
        glEnablei(GL_BLEND, 0);
        glBlendFuncSeparatei(0, gl_blend_factor(bs.color.src_factor), gl_blend_factor(bs.color.dst_factor),
                             gl_blend_factor(bs.alpha.src_factor), gl_blend_factor(bs.alpha.dst_factor));
        glBlendEquationSeparatei(0, gl_blend_op(bs.color.operation), gl_blend_op(bs.alpha.operation));
    } else {
        // GL state carries over from one pipeline to the next, so blending has to be switched off
        // explicitly.
        glDisablei(GL_BLEND, 0);
    }
    // Without a colour target all four channels are masked off.
    const ColorWrites mask = p.target ? p.target->write_mask : ColorWrites::None;
    glColorMaski(0, has_flag(mask, ColorWrites::Red), has_flag(mask, ColorWrites::Green),
                 has_flag(mask, ColorWrites::Blue), has_flag(mask, ColorWrites::Alpha));

    // Depth state needs both a pipeline and a pass with depth. prepare_draw lets a pipeline
    // without depth draw in a pass that has it; such a pipeline then neither tests nor writes
    // depth.
    if (p.depth && pass_has_depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(gl_compare(p.depth->depth_compare));
        glDepthMask(p.depth->depth_write_enabled ? GL_TRUE : GL_FALSE);
        const DepthBiasState& bias = p.depth->bias;
        if (bias.constant != 0 || bias.slope_scale != 0.0f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            glEnable(GL_POLYGON_OFFSET_POINT);
            const auto units = static_cast<GLfloat>(bias.constant);
            // If the device cannot clamp, or the clamp is 0 or not finite, the bias is applied
            // without a clamp.
            if (bias.clamp != 0.0f && std::isfinite(bias.clamp) && has_clamp) {
                if (clamp_is_ext)
                    glPolygonOffsetClampEXT(bias.slope_scale, units, bias.clamp);
                else
                    glPolygonOffsetClamp(bias.slope_scale, units, bias.clamp);
            } else {
                glPolygonOffset(bias.slope_scale, units);
            }
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
            glDisable(GL_POLYGON_OFFSET_POINT);
        }
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (p.primitive.cull_mode == CullMode::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(p.primitive.cull_mode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    glFrontFace(p.primitive.front_face == FrontFace::Ccw ? GL_CCW : GL_CW);
}
}  // namespace

// Runs before each draw: it validates the whole set of bindings and then sends what changed to the
// back end. The flags are cleared only after all of it succeeded, so the draw after a failed one
// goes through the checks again.
GpuResult<void> RenderPass::prepare_draw() {
    if (ended_) return invalid("the render pass has ended");
    Bound& b = *bound_;
    if (!b.pipeline) return invalid("draw without a pipeline");
    // Nothing changed since the last draw that passed the checks below.
    if (!b.pipeline_dirty && !b.buffers_dirty && b.groups_dirty == 0) return {};
    const detail::PipelineState& p = *b.pipeline.state_;
    const std::optional<TextureFormat> target_format =
        p.target ? std::optional(p.target->format) : std::nullopt;
    // Compared as optionals, so a missing target has to match too: a pipeline with a colour target
    // is refused in a depth-only pass, and one without is refused in a pass that has colour.
    if (target_format != b.color_format)
        return invalid("the pipeline's colour target does not match the render pass");
    // Looser than the colour rule: only a pipeline with depth state has to match, and one without
    // may draw in a pass that has a depth target.
    if ((p.depth ? std::optional(p.depth->format) : std::nullopt) != b.depth_format && p.depth)
        return invalid("the pipeline's depth format does not match the render pass");
    for (std::size_t g = 0; g < p.layouts.size(); ++g) {
        // Only the groups in the pipeline's layouts are looked at, so a group left at a higher
        // index by an earlier pipeline is ignored.
        if (!b.groups[g] || !b.groups[g].state_->layout.compatible_with(p.layouts[g]))
            return invalid(fmt::format("bind group {} is missing or does not match the pipeline layout", g));
    }
    for (std::size_t slot = 0; slot < p.vertex_buffers.size(); ++slot) {
        if (slot >= b.vertex.size() || !b.vertex[slot])
            return invalid(fmt::format("vertex buffer slot {} is not set", slot));
    }
    // Sampling a texture the pass renders into gives undefined results.
    for (std::size_t g = 0; g < p.layouts.size(); ++g) {
        for (const detail::BoundResource& r : b.groups[g].state_->resources) {
            if (r.type != BindingType::Texture) continue;
            const GpuObject* object = r.texture.object_.get();
            // Objects are compared rather than GL names, which are all 0 on Vulkan. A missing
            // attachment is null and cannot match, because create_bind_group refuses null
            // textures.
            if (object == b.color_object || object == b.depth_object)
                return invalid(fmt::format("texture `{}` is sampled while the pass renders into it",
                                           r.texture.descriptor().label));
        }
    }

    if (device_->vk) {
        vulkan::Context& vk = *device_->vk;
        // The pass's depth format goes along because it can be set while the pipeline itself has
        // no depth state.
        if (b.pipeline_dirty) vk.bind_pipeline(*p.vk, b.depth_format);
        if (b.pipeline_dirty || b.buffers_dirty) {
            for (std::size_t slot = 0; slot < p.vertex_buffers.size(); ++slot) {
                const auto& [buffer, offset] = *b.vertex[slot];
                vk.bind_vertex_buffer(static_cast<std::uint32_t>(slot), *detail::vk_of<vulkan::BufferRes>(buffer.object_),
                                      offset);
            }
            if (b.index) {
                const auto& [buffer, format, offset] = *b.index;
                vk.bind_index_buffer(*detail::vk_of<vulkan::BufferRes>(buffer.object_), format, offset);
            }
        }
        for (std::size_t g = 0; g < p.layouts.size(); ++g) {
            // A group is bound again if its bit is set or the pipeline changed. With the same
            // pipeline and `groups_dirty` at binary 0100, only group 2 is bound.
            if (!b.pipeline_dirty && (b.groups_dirty & (1u << g)) == 0) continue;
            vk.bind_group(*p.vk, static_cast<std::uint32_t>(g), *b.groups[g].state_->vk);
        }
        b.pipeline_dirty = false;
        b.buffers_dirty = false;
        b.groups_dirty = 0;
        return {};
    }
    const GLuint vao = p.vao->name;
    if (b.pipeline_dirty)
        apply_pipeline_state(p, device_->features.depth_bias_clamp, device_->clamp_is_ext, b.depth_format.has_value());
    if (b.pipeline_dirty || b.buffers_dirty) {
        for (std::size_t slot = 0; slot < p.vertex_buffers.size(); ++slot) {
            const auto& [buffer, offset] = *b.vertex[slot];
            // Buffers are attached to the pipeline's own vertex array, so a change of pipeline
            // attaches them again even if the caller set no new ones. The stride comes from the
            // pipeline, the offset from set_vertex_buffer.
            glVertexArrayVertexBuffer(vao, static_cast<GLuint>(slot), buffer.object_->name,
                                      static_cast<GLintptr>(offset),
                                      static_cast<GLsizei>(p.vertex_buffers[slot].array_stride));
        }
        // The index buffer is part of the vertex array as well; 0 detaches one that an earlier
        // pass may have left there.
        glVertexArrayElementBuffer(vao, b.index ? std::get<0>(*b.index).object_->name : 0);
    }

    for (std::size_t g = 0; g < p.layouts.size(); ++g) {
        if (!b.pipeline_dirty && (b.groups_dirty & (1u << g)) == 0) continue;
        for (const detail::BoundResource& r : b.groups[g].state_->resources) {
            // Sampler entries were given no unit and drop out here; a sampler is bound together
            // with its texture below.
            auto unit_it = p.units[g].find(r.binding);
            if (unit_it == p.units[g].end()) continue;
            const GLuint unit = unit_it->second;
            switch (r.type) {
                case BindingType::UniformBuffer:
                    glBindBufferRange(GL_UNIFORM_BUFFER, unit, r.buffer.object_->name, static_cast<GLintptr>(r.offset),
                                      static_cast<GLsizeiptr>(r.size));
                    break;
                case BindingType::StorageBuffer:
                case BindingType::ReadOnlyStorageBuffer:
                    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, unit, r.buffer.object_->name,
                                      static_cast<GLintptr>(r.offset), static_cast<GLsizeiptr>(r.size));
                    break;
                case BindingType::Texture:
                    glBindTextureUnit(unit, r.texture.object_->name);
                    // With sampler 0 GL uses the texture's own filters, set to nearest in
                    // create_texture. It also removes a sampler that an earlier group left on this
                    // unit.
                    glBindSampler(unit, r.sampler ? r.sampler.object_->name : 0);
                    break;
                case BindingType::Sampler: break;
            }
        }
    }

    b.pipeline_dirty = false;
    b.buffers_dirty = false;
    b.groups_dirty = 0;
    return {};
}

namespace {
// Bytes the last element of a buffer reads for `count` elements from `first`.
bool buffer_covers(std::uint64_t buffer_size, std::uint64_t offset, std::uint64_t stride, std::uint64_t extent,
                   std::uint64_t first, std::uint64_t count) {
    // Nothing is read, whatever the offset. The return also keeps `first + count - 1` from
    // wrapping when both are 0.
    if (count == 0) return true;
    const std::uint64_t last = first + count - 1;  // both below 2^32: no wrap
    // The last element counts with its extent and not with a full stride: stride 16, extent 12 and
    // 3 elements from 0 need 2 * 16 + 12 = 44 bytes, not 48. A buffer that ends right after the
    // last attribute is therefore accepted.
    const std::uint64_t end = offset + last * stride + extent;
    return end <= buffer_size;
}
}  // namespace

GpuResult<void> RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                                 std::uint32_t first_instance) {
    if (auto r = prepare_draw(); !r) return r;
    const detail::PipelineState& p = *bound_->pipeline.state_;
    // Checked on each draw, because the counts can change while the bindings stay the same. A
    // per-instance buffer is measured by the instance range, the others by the vertex range.
    for (std::size_t slot = 0; slot < p.vertex_buffers.size(); ++slot) {
        const auto& vb = p.vertex_buffers[slot];
        const auto& [buffer, offset] = *bound_->vertex[slot];
        const bool per_instance = vb.step_mode == VertexStepMode::Instance;
        if (!buffer_covers(buffer.size(), offset, vb.array_stride, p.vertex_extent[slot],
                           per_instance ? first_instance : first_vertex, per_instance ? instance_count : vertex_count))
            return fail(GpuErrorKind::OutOfBounds, fmt::format("draw reads past the end of vertex buffer `{}`", buffer.label()));
    }
    // Comes after the checks, so an empty draw with wrong bindings still reports its error.
    if (vertex_count == 0 || instance_count == 0) return {};
    if (device_->vk) {
        device_->vk->draw(vertex_count, instance_count, first_vertex, first_instance);
        return {};
    }
    // GL takes the first vertex and the counts as signed 32-bit values; the limit of INT32_MAX
    // keeps larger ones from turning negative.
    glDrawArraysInstancedBaseInstance(gl_topology(p.primitive.topology), static_cast<GLint>(std::min<std::uint32_t>(first_vertex, INT32_MAX)),
                                      static_cast<GLsizei>(std::min<std::uint32_t>(vertex_count, INT32_MAX)),
                                      static_cast<GLsizei>(std::min<std::uint32_t>(instance_count, INT32_MAX)), first_instance);
    return {};
}

GpuResult<void> RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count,
                                         std::uint32_t first_index, std::int32_t base_vertex,
                                         std::uint32_t first_instance) {
    if (auto r = prepare_draw(); !r) return r;
    // Tested here and not in prepare_draw, because a draw without indices needs no index buffer.
    if (!bound_->index) return invalid("indexed draw without an index buffer");
    const auto& [buffer, format, offset] = *bound_->index;
    const std::uint64_t index_size = format == IndexFormat::Uint16 ? 2 : 4;
    // For indices the stride and the extent are both the index size. Uint16 with offset 4, first
    // index 6 and 3 indices ends at 4 + 8 * 2 + 2 = 22 bytes.
    if (!buffer_covers(buffer.size(), offset, index_size, index_size, first_index, index_count))
        return fail(GpuErrorKind::OutOfBounds, fmt::format("draw reads past the end of index buffer `{}`", buffer.label()));
    const detail::PipelineState& p = *bound_->pipeline.state_;
    for (std::size_t slot = 0; slot < p.vertex_buffers.size(); ++slot) {
        const auto& vb = p.vertex_buffers[slot];
        // How far a per-vertex buffer is read depends on the index values and `base_vertex`, so
        // the counts can measure only the per-instance buffers.
        if (vb.step_mode != VertexStepMode::Instance) continue;
        const auto& [vbuf, voff] = *bound_->vertex[slot];
        if (!buffer_covers(vbuf.size(), voff, vb.array_stride, p.vertex_extent[slot], first_instance, instance_count))
            return fail(GpuErrorKind::OutOfBounds, fmt::format("draw reads past the end of vertex buffer `{}`", vbuf.label()));
    }
    if (index_count == 0 || instance_count == 0) return {};
    if (device_->vk) {
        device_->vk->draw_indexed(index_count, instance_count, first_index, base_vertex, first_instance);
        return {};
    }
    // GL takes the start as a byte position in the bound index buffer, passed as a pointer. Offset
    // 4 with first index 6 in Uint16 gives 4 + 6 * 2 = 16.
    const std::uint64_t byte_offset = offset + std::uint64_t{first_index} * index_size;
    glDrawElementsInstancedBaseVertexBaseInstance(
        gl_topology(p.primitive.topology), static_cast<GLsizei>(std::min<std::uint32_t>(index_count, INT32_MAX)),
        format == IndexFormat::Uint16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(byte_offset)),
        static_cast<GLsizei>(std::min<std::uint32_t>(instance_count, INT32_MAX)), base_vertex, first_instance);
    return {};
}

}  // namespace engine::gpu
