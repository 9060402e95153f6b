#include "engine/render/render.hpp"

#include "engine/ecs/query.hpp"
#include "engine/log/log.hpp"
#include "engine/render/gizmos.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"
#include "shaders.hpp"

#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace engine {

namespace {

constexpr const char* TARGET = "engine::render";
constexpr std::uint32_t MAX_LIGHTS = 8;
// Per instance: the world matrix at locations 8 to 11, the instance vec4 at 12.
struct InstanceData {
    glm::mat4 model{1.0f};
    glm::vec4 data{1.0f};
};
constexpr std::uint32_t INSTANCE_LOCATION = 8;
constexpr std::uint32_t INSTANCE_LOCATIONS = 5;
constexpr std::uint32_t INSTANCE_STRIDE = sizeof(InstanceData);

struct GpuLight {
    glm::vec4 position_type{0.0f};
    glm::vec4 direction_range{0.0f};
    glm::vec4 color{0.0f};
    glm::vec4 spot{0.0f};
};

struct ViewUniform {
    glm::mat4 clip_from_world{1.0f};
    glm::mat4 world_from_view{1.0f};
    glm::mat4 view_from_world{1.0f};
    glm::mat4 clip_from_view{1.0f};
    glm::vec4 world_position{0.0f};
    glm::vec4 right{0.0f};
    glm::vec4 up{0.0f};
    glm::vec4 time{0.0f};
    glm::vec4 fog_color{0.0f};
    glm::vec4 fog_params{0.0f};
    glm::vec4 ambient{0.0f};
    glm::ivec4 light_count{0};
    GpuLight lights[MAX_LIGHTS];
};
static_assert(sizeof(ViewUniform) == 4 * 64 + 8 * 16 + MAX_LIGHTS * 64, "std140 layout of the View block");

// The vertex layout meshes share: the attributes (ascending by id) with the
// locations they were given, and the topology.
struct MeshLayout {
    gpu::PrimitiveTopology topology = gpu::PrimitiveTopology::TriangleList;
    std::vector<MaterialPipelineKey::Attribute> attributes;
    std::uint32_t mask = 0;  // engine attribute ids
    bool fits = true;        // every program attribute found a free location
};

struct GpuMesh {
    std::vector<std::pair<std::uint32_t, gpu::Buffer>> vertex;  // by attribute id, ascending
    std::uint32_t layout = 0;                                   // into RenderState::layouts
    std::optional<gpu::Buffer> index;
    std::uint32_t count = 0;
    gpu::PrimitiveTopology topology = gpu::PrimitiveTopology::TriangleList;
    std::uint64_t triangles = 0;
    std::optional<Aabb> aabb;
};

struct GpuImage {
    gpu::Texture texture;
    gpu::Sampler sampler;
    std::uint64_t generation = 0;
    bool target = false;
};

struct GpuStorage {
    gpu::Buffer buffer;
    std::uint64_t size = 0;
    std::uint64_t generation = 0;
};

// What of a material value decides its pipeline; values with equal state
// share one entry (and their pipelines).
struct PipelineState {
    AlphaMode alpha_mode = AlphaMode::Opaque;
    gpu::CullMode cull_mode = gpu::CullMode::Back;
    gpu::DepthBiasState depth_bias;
    bool depth_write = true;
    std::vector<gpu::ShaderDef> shader_defs;
    SpecializationBytes specialization;

    bool same(const MaterialProperties& p, const SpecializationBytes& spec) const {
        return alpha_mode == p.alpha_mode && cull_mode == p.cull_mode && depth_bias.constant == p.depth_bias.constant &&
               depth_bias.slope_scale == p.depth_bias.slope_scale && depth_bias.clamp == p.depth_bias.clamp &&
               depth_write == p.depth_write && specialization == spec &&
               std::equal(shader_defs.begin(), shader_defs.end(), p.shader_defs.begin(), p.shader_defs.end(),
                          [](const gpu::ShaderDef& a, const gpu::ShaderDef& b) {
                              return a.name == b.name && a.value == b.value;
                          });
    }
};

struct PreparedMaterial {
    std::map<std::uint32_t, gpu::Buffer> uniforms;
    gpu::BindGroup group;
    std::map<std::uint32_t, std::optional<AssetId<Image>>> textures;
    std::map<std::uint32_t, std::optional<AssetId<ShaderStorageBuffer>>> storage;
    std::vector<std::uint64_t> bound_generations;
    std::uint64_t checked_epoch = 0;  // RenderState::resource_epoch when the generations were last compared
    MaterialProperties properties;
    std::uint32_t state = 0;  // into MaterialType::states
    bool needs_bind = true;
};

struct MaterialType {
    detail::MaterialTypeHooks hooks;
    gpu::BindGroupLayout layout;
    bool layout_made = false;
    std::unordered_map<std::uint64_t, PreparedMaterial> materials;
    std::vector<PipelineState> states;
    bool warned_size = false;
};

// The pipeline cache's key: small numbers, hashed, compared exactly.
struct PipelineKey {
    std::uint32_t type = 0;
    std::uint32_t state = 0;
    std::uint32_t layout = 0;
    gpu::TextureFormat format = gpu::TextureFormat::Rgba8UnormSrgb;
    bool mirrored = false;
    bool operator==(const PipelineKey&) const = default;
};

struct PipelineKeyHash {
    std::size_t operator()(const PipelineKey& k) const {
        std::uint64_t h = k.type;
        h = h * 0x9e3779b97f4a7c15ull + k.state;
        h = h * 0x9e3779b97f4a7c15ull + k.layout;
        h = h * 0x9e3779b97f4a7c15ull + (static_cast<std::uint64_t>(k.format) << 1 | (k.mirrored ? 1u : 0u));
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

struct Item {
    const GpuMesh* mesh;
    std::uint32_t type;
    std::uint64_t material_key;
    const PreparedMaterial* material;
    glm::mat4 model;
    glm::vec4 data;  // MeshInstanceData
    bool mirrored;
    float depth;  // view-space distance along the view direction
};

struct Batch {
    std::size_t first = 0;  // into the instance list
    std::size_t count = 0;
    const Item* item = nullptr;
    float depth = 0.0f;
};

struct CameraView {
    Entity entity;
    Camera camera;
    Projection projection;
    GlobalTransform transform;
    RenderLayers layers;
    std::optional<DistanceFog> fog;
    std::optional<AmbientLight> ambient;
    std::uint64_t target_key = 0;  // 0 = window
};

}  // namespace

// Renderer state kept across frames.
struct RenderState {
    std::optional<gpu::Device> device;
    bool failed = false;
    bool has_window = false;
    gpu::ShaderComposer composer;
    std::vector<MaterialType> types;
    std::unordered_map<AssetId<Mesh>, GpuMesh> meshes;
    std::vector<MeshLayout> layouts;
    std::unordered_map<AssetId<Image>, GpuImage> images;
    GpuImage fallback;
    std::unordered_map<AssetId<ShaderStorageBuffer>, GpuStorage> storage;
    GpuStorage fallback_storage;
    std::uint64_t next_generation = 1;
    // Bumped whenever an image or storage buffer on the GPU changes, so
    // materials compare what they bound only then.
    std::uint64_t resource_epoch = 1;
    gpu::BindGroupLayout view_layout;
    gpu::Buffer view_buffer;
    gpu::BindGroup view_group;
    gpu::Buffer instance_buffer;
    std::uint64_t instance_capacity = 0;
    std::unordered_map<PipelineKey, std::optional<gpu::RenderPipeline>, PipelineKeyHash> pipelines;
    std::map<std::uint64_t, gpu::Texture> depth_targets;
    std::vector<ScreenshotRequest> screenshots;
    std::vector<gpu::TimerQuery> timers;
    std::size_t timer_cursor = 0;
    std::vector<Entity> was_visible;
    std::map<AssetId<Image>, std::uint64_t> target_keys;  // image -> its depth buffer's key
    std::uint64_t next_target_key = 1;                      // 0 is the window
    struct ProjectionSize {
        glm::vec2 size{0.0f};
        Tick written = 0;
        bool valid = false;
    };
    std::unordered_map<Entity, ProjectionSize> projection_sizes;
    gpu::Backends backends = gpu::Backends{gpu::Backend::Gl};
    gpu::Buffer gizmo_buffer;
    std::uint64_t gizmo_capacity = 0;
    std::uint32_t gizmo_vertices = 0;
    std::map<int, std::optional<gpu::RenderPipeline>> gizmo_pipelines;  // by target format
    std::vector<WindowOverlay> overlays;

    RenderState() {
        for (const auto& [name, source] : detail::ENGINE_MODULES) (void)composer.add_module(name, std::string(source));
    }
};

namespace {

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

glm::vec4 to_vec4(const gpu::Color& c) {
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a)};
}

std::span<const std::byte> as_bytes_of(const void* p, std::size_t n) {
    return {static_cast<const std::byte*>(p), n};
}

bool init_device(World& world, RenderState& rs) {
    if (rs.device) return true;
    if (rs.failed) return false;
    gpu::DeviceDescriptor desc;
    desc.backends = rs.backends;
    gpu::GpuResult<gpu::Device> dev = std::unexpected(gpu::GpuError{gpu::GpuErrorKind::NoContext, "no context"});
    if (const auto* gl = world.get_resource<PrimaryGlContext>()) {
        if (gl->context.make_current && gl->context.make_current()) {
            auto size = gl->context.drawable_size ? gl->context.drawable_size() : std::pair<std::uint32_t, std::uint32_t>{1280, 720};
            desc.surface_width = std::max(size.first, 1u);
            desc.surface_height = std::max(size.second, 1u);
            dev = gpu::Device::create_with_context(desc, gl->context);
            rs.has_window = true;
        }
    } else {
        desc.surface_width = 16;
        desc.surface_height = 16;
        dev = gpu::Device::create_headless(desc);
    }
    if (!dev) {
        log::error(TARGET, "[RENDER] no GPU device: {}", dev.error().message());
        rs.failed = true;
        return false;
    }
    rs.device.emplace(std::move(*dev));
    auto& d = *rs.device;
    const auto& f = d.features();
    world.insert_resource(RenderCapabilities{f.vertex_storage_buffers, d.limits().max_storage_buffer_binding_size,
                                             d.limits().max_texture_dimension_2d});
    world.insert_resource(RenderAdapter{d.adapter_info(), d.limits()});
    auto layout = d.create_bind_group_layout(
        {"view", {{0, gpu::ShaderStages::VertexFragment, gpu::BindingType::UniformBuffer, sizeof(ViewUniform)}}});
    auto buffer = d.create_buffer({"view", sizeof(ViewUniform), gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    std::array<std::uint8_t, 4> white{255, 255, 255, 255};
    auto tex = d.create_texture_with_data({"fallback white", 1, 1, 1, gpu::TextureFormat::Rgba8UnormSrgb,
                                           gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst},
                                          white);
    auto sampler = d.create_sampler({});
    if (!layout || !buffer || !tex || !sampler) {
        log::error(TARGET, "[RENDER] cannot create the renderer's base resources");
        rs.device.reset();
        rs.failed = true;
        return false;
    }
    rs.view_layout = *layout;
    rs.view_buffer = *buffer;
    auto group = d.create_bind_group({"view", rs.view_layout, {{0, gpu::BufferBinding{rs.view_buffer}}}});
    if (!group) {
        rs.device.reset();
        rs.failed = true;
        return false;
    }
    rs.view_group = *group;
    rs.fallback = GpuImage{*tex, *sampler, 0, false};
    std::array<std::byte, 16> zeros{};
    auto zero_buffer = d.create_buffer_init("fallback storage", gpu::BufferUsage::Storage, zeros);
    if (zero_buffer) rs.fallback_storage = GpuStorage{*zero_buffer, zeros.size(), 0};
    if (f.timer_queries)
        for (int i = 0; i < 3; ++i)
            if (auto q = d.create_timer_query()) rs.timers.push_back(*q);
    return true;
}

// Engine attributes keep the location of their id; program attributes take
// the lowest locations that neither those nor the instance data use.
MeshLayout layout_of(const std::vector<const Mesh::Attribute*>& attrs, gpu::PrimitiveTopology topology,
                     std::uint32_t max_locations) {
    MeshLayout l;
    l.topology = topology;
    std::vector<bool> used(std::max<std::uint32_t>(max_locations, INSTANCE_LOCATION + INSTANCE_LOCATIONS), false);
    for (std::uint32_t i = 0; i < INSTANCE_LOCATIONS; ++i) used[INSTANCE_LOCATION + i] = true;
    for (const auto* a : attrs)
        if (mesh_attribute::is_engine(a->attribute.id)) {
            used[a->attribute.id] = true;
            l.mask |= 1u << a->attribute.id;
        }
    std::uint32_t next = 0;
    for (const auto* a : attrs) {
        MaterialPipelineKey::Attribute k{a->attribute.id, a->attribute.format, a->name, a->attribute.id};
        if (!mesh_attribute::is_engine(a->attribute.id)) {
            while (next < used.size() && used[next]) ++next;
            if (next >= max_locations) l.fits = false;
            k.location = next++;
        }
        l.attributes.push_back(std::move(k));
    }
    return l;
}

std::uint32_t intern_layout(RenderState& rs, MeshLayout layout) {
    auto same = [&](const MeshLayout& l) {
        return l.topology == layout.topology &&
               std::equal(l.attributes.begin(), l.attributes.end(), layout.attributes.begin(),
                          layout.attributes.end(), [](const auto& a, const auto& b) {
                              return a.id == b.id && a.format == b.format && a.name == b.name;
                          });
    };
    auto it = std::find_if(rs.layouts.begin(), rs.layouts.end(), same);
    if (it != rs.layouts.end()) return static_cast<std::uint32_t>(it - rs.layouts.begin());
    rs.layouts.push_back(std::move(layout));
    return static_cast<std::uint32_t>(rs.layouts.size() - 1);
}

std::optional<GpuMesh> upload_mesh(RenderState& rs, const Mesh& mesh) {
    auto& d = *rs.device;
    if (auto why = mesh.validate(); !why.empty()) {
        log::warn(TARGET, "[RENDER] mesh not drawn: {}", why);
        return std::nullopt;
    }
    GpuMesh g;
    std::vector<const Mesh::Attribute*> attrs;
    for (const auto& a : mesh.attributes()) attrs.push_back(&a);
    std::sort(attrs.begin(), attrs.end(), [](auto* a, auto* b) { return a->attribute.id < b->attribute.id; });
    for (const auto* a : attrs) {
        if (a->data.empty()) return std::nullopt;
        auto b = d.create_buffer_init(fmt::format("mesh attribute {}", a->attribute.id), gpu::BufferUsage::Vertex,
                                      a->data);
        if (!b) return std::nullopt;
        g.vertex.emplace_back(a->attribute.id, *b);
    }
    if (const auto& idx = mesh.indices(); idx && !idx->empty()) {
        auto b = d.create_buffer_init("mesh indices", gpu::BufferUsage::Index, std::as_bytes(std::span(*idx)));
        if (!b) return std::nullopt;
        g.index = *b;
        g.count = static_cast<std::uint32_t>(std::min<std::size_t>(idx->size(), UINT32_MAX));
    } else {
        g.count = static_cast<std::uint32_t>(std::min<std::size_t>(mesh.vertex_count(), UINT32_MAX));
    }
    g.topology = mesh.topology() == MeshTopology::TriangleStrip ? gpu::PrimitiveTopology::TriangleStrip
                                                                 : gpu::PrimitiveTopology::TriangleList;
    auto layout = layout_of(attrs, g.topology, d.limits().max_vertex_attributes);
    if (!layout.fits) {
        log::warn(TARGET, "[RENDER] mesh not drawn: {} attributes leave no free vertex location ({} on this device)",
                  attrs.size(), d.limits().max_vertex_attributes);
        return std::nullopt;
    }
    g.layout = intern_layout(rs, std::move(layout));
    g.triangles = mesh.triangle_count();
    g.aabb = mesh.compute_aabb();
    return g;
}

void extract_meshes(World& world, RenderState& rs, RenderStats& stats) {
    auto* meshes = world.get_resource_mut_untracked<Assets<Mesh>>();
    if (!meshes) return;
    meshes->update();
    for (const auto& ev : meshes->drain_events()) {
        if (ev.kind == AssetEventKind::Modified) ++stats.modified_assets["mesh"];
        if (ev.kind == AssetEventKind::Removed) {
            rs.meshes.erase(ev.id);
            continue;
        }
        if (ev.kind != AssetEventKind::Added && ev.kind != AssetEventKind::Modified) continue;
        const Mesh* m = meshes->get(ev.id);
        if (!m) continue;
        if (auto g = upload_mesh(rs, *m))
            rs.meshes[ev.id] = std::move(*g);
        else
            rs.meshes.erase(ev.id);
    }
}

std::optional<GpuImage> upload_image(gpu::Device& d, const Image& img, const gpu::SamplerDescriptor& fallback_sampler,
                                     const GpuImage* previous) {
    gpu::TextureDescriptor desc;
    desc.label = img.render_target ? "render target" : "image";
    desc.width = img.width;
    desc.height = img.height;
    desc.format = img.render_target ? gpu::TextureFormat::Rgba8UnormSrgb : img.format;
    desc.mip_level_count = img.render_target ? 1 : img.mip_level_count;
    desc.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst | gpu::TextureUsage::CopySrc;
    if (img.render_target) desc.usage = desc.usage | gpu::TextureUsage::RenderAttachment;
    auto expected = img.expected_size();
    if (expected == 0 || (!img.render_target && expected != img.data.size())) {
        log::warn(TARGET, "[RENDER] image {}x{} with {} mip levels has {} bytes, expected {}", img.width, img.height,
                  img.mip_level_count, img.data.size(), expected);
        return std::nullopt;
    }
    // Same shape: write the pixels into the texture that is already bound.
    if (previous && !img.render_target && previous->texture.width() == desc.width &&
        previous->texture.height() == desc.height && previous->texture.format() == desc.format &&
        previous->texture.descriptor().mip_level_count == desc.mip_level_count) {
        std::uint64_t at = 0;
        std::uint32_t w = desc.width, h = desc.height;
        for (std::uint32_t level = 0; level < desc.mip_level_count; ++level) {
            std::uint64_t n = std::uint64_t{w} * h * gpu::bytes_per_texel(desc.format);
            if (!d.write_texture(previous->texture, level, 0, 0, w, h, std::span(img.data).subspan(at, n))) break;
            at += n;
            w = std::max(w / 2, 1u);
            h = std::max(h / 2, 1u);
        }
        return *previous;
    }
    auto tex = img.render_target ? d.create_texture(desc) : d.create_texture_with_data(desc, img.data);
    if (!tex) {
        log::warn(TARGET, "[RENDER] image upload failed: {}", tex.error().message());
        return std::nullopt;
    }
    auto sampler = d.create_sampler(img.sampler.value_or(fallback_sampler));
    if (!sampler) return std::nullopt;
    return GpuImage{*tex, *sampler, 0, img.render_target};
}

void extract_images(World& world, RenderState& rs, RenderStats& stats) {
    auto* images = world.get_resource_mut_untracked<Assets<Image>>();
    if (!images) return;
    images->update();
    gpu::SamplerDescriptor fallback;
    if (const auto* s = world.get_resource<DefaultImageSampler>()) fallback = s->descriptor;
    std::vector<AssetId<Image>> drop_pixels;
    for (const auto& ev : images->drain_events()) {
        if (ev.kind == AssetEventKind::Modified) {
            // Our own dropping of the CPU copy: the GPU texture stays as it is.
            const Image* img = images->get(ev.id);
            if (img && img->render_world_only && img->data.empty() && rs.images.contains(ev.id)) continue;
            ++stats.modified_assets["image"];
        }
        if (ev.kind == AssetEventKind::Removed) {
            if (rs.images.erase(ev.id)) ++rs.resource_epoch;
            // A removed render target takes its depth buffer with it.
            if (auto k = rs.target_keys.find(ev.id); k != rs.target_keys.end()) rs.depth_targets.erase(k->second);
            continue;
        }
        if (ev.kind != AssetEventKind::Added && ev.kind != AssetEventKind::Modified) continue;
        const Image* img = images->get(ev.id);
        if (!img) continue;
        auto it = rs.images.find(ev.id);
        auto g = upload_image(*rs.device, *img, fallback, it == rs.images.end() ? nullptr : &it->second);
        if (!g) {
            if (rs.images.erase(ev.id)) ++rs.resource_epoch;
            continue;
        }
        bool same = it != rs.images.end() && it->second.texture.same_as(g->texture);
        if (!same) {
            g->generation = rs.next_generation++;
            ++rs.resource_epoch;
        }
        rs.images[ev.id] = std::move(*g);
        if (img->render_world_only && !img->render_target) drop_pixels.push_back(ev.id);
    }
    for (auto id : drop_pixels)
        if (Image* img = images->get_mut(id)) {
            img->data.clear();
            img->data.shrink_to_fit();
        }
}

void extract_storage(World& world, RenderState& rs, RenderStats& stats) {
    auto* buffers = world.get_resource_mut_untracked<Assets<ShaderStorageBuffer>>();
    if (!buffers) return;
    buffers->update();
    auto limit = rs.device->limits().max_storage_buffer_binding_size;
    for (const auto& ev : buffers->drain_events()) {
        if (ev.kind == AssetEventKind::Modified) ++stats.modified_assets["storage buffer"];
        if (ev.kind == AssetEventKind::Removed) {
            if (rs.storage.erase(ev.id)) ++rs.resource_epoch;
            continue;
        }
        if (ev.kind != AssetEventKind::Added && ev.kind != AssetEventKind::Modified) continue;
        const ShaderStorageBuffer* b = buffers->get(ev.id);
        if (!b) continue;
        if (b->data.empty() || (limit > 0 && b->data.size() > limit)) {
            log::warn(TARGET, "[RENDER] storage buffer of {} bytes refused (limit {})", b->data.size(), limit);
            if (rs.storage.erase(ev.id)) ++rs.resource_epoch;
            continue;
        }
        auto it = rs.storage.find(ev.id);
        if (it != rs.storage.end() && it->second.size == b->data.size()) {
            (void)rs.device->write_buffer(it->second.buffer, 0, b->data);
            continue;
        }
        auto made = rs.device->create_buffer_init("storage", gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst,
                                                  b->data);
        if (!made) {
            log::warn(TARGET, "[RENDER] storage buffer: {}", made.error().message());
            continue;
        }
        rs.storage[ev.id] = GpuStorage{*made, b->data.size(), rs.next_generation++};
        ++rs.resource_epoch;
    }
}

const GpuStorage& storage_or_fallback(const RenderState& rs, const std::optional<AssetId<ShaderStorageBuffer>>& id) {
    if (id)
        if (auto it = rs.storage.find(*id); it != rs.storage.end()) return it->second;
    return rs.fallback_storage;
}

void ensure_layout(RenderState& rs, MaterialType& t) {
    if (t.layout_made) return;
    gpu::BindGroupLayoutDescriptor desc{t.hooks.info.name, {}};
    for (const auto& b : t.hooks.info.bindings) {
        gpu::BindGroupLayoutEntry e{b.binding, b.visibility, gpu::BindingType::UniformBuffer};
        switch (b.kind) {
            case MaterialBinding::Kind::Uniform: e.min_binding_size = b.size; break;
            case MaterialBinding::Kind::Texture:
                e.type = gpu::BindingType::Texture;
                e.sample_type = b.sample_type;
                break;
            case MaterialBinding::Kind::Sampler:
                e.type = gpu::BindingType::Sampler;
                e.sampler_type = b.filtering ? gpu::SamplerBindingType::Filtering : gpu::SamplerBindingType::NonFiltering;
                break;
            case MaterialBinding::Kind::StorageBuffer: e.type = gpu::BindingType::ReadOnlyStorageBuffer; break;
        }
        desc.entries.push_back(e);
    }
    auto layout = rs.device->create_bind_group_layout(desc);
    if (!layout) {
        log::error(TARGET, "[RENDER] material {}: {}", t.hooks.info.name, layout.error().message());
        return;
    }
    t.layout = *layout;
    t.layout_made = true;
    for (const auto& [name, source] : t.hooks.info.modules)
        if (auto r = rs.composer.add_module(name, source); !r)
            log::error(TARGET, "[RENDER] material {}: {}", t.hooks.info.name, r.error().message());
}

const GpuImage& image_or_fallback(const RenderState& rs, const std::optional<AssetId<Image>>& id) {
    if (id)
        if (auto it = rs.images.find(*id); it != rs.images.end()) return it->second;
    return rs.fallback;
}

std::uint32_t intern_state(MaterialType& t, const MaterialProperties& p, const SpecializationBytes& spec) {
    for (std::size_t i = 0; i < t.states.size(); ++i)
        if (t.states[i].same(p, spec)) return static_cast<std::uint32_t>(i);
    t.states.push_back({p.alpha_mode, p.cull_mode, p.depth_bias, p.depth_write, p.shader_defs, spec});
    return static_cast<std::uint32_t>(t.states.size() - 1);
}

void extract_materials(World& world, RenderState& rs, RenderStats& stats) {
    std::vector<std::pair<std::uint64_t, std::optional<detail::MaterialData>>> changed;
    for (auto& t : rs.types) {
        ensure_layout(rs, t);
        if (!t.layout_made) continue;
        changed.clear();
        t.hooks.changed(world, changed);
        for (auto& [key, data] : changed) {
            if (!data) {
                t.materials.erase(key);
                continue;
            }
            ++stats.modified_assets[t.hooks.info.name];
            auto& pm = t.materials[key];
            const auto& values = data->values;
            for (const auto& b : t.hooks.info.bindings) {
                if (b.kind == MaterialBinding::Kind::Uniform) {
                    std::vector<std::byte> bytes;
                    for (const auto& [at, u] : values.uniforms())
                        if (at == b.binding) bytes = u;
                    if (bytes.size() != b.size && !t.warned_size) {
                        log::warn(TARGET, "[RENDER] material {} wrote {} bytes for the {}-byte block at binding {}",
                                  t.hooks.info.name, bytes.size(), b.size, b.binding);
                        t.warned_size = true;
                    }
                    bytes.resize(std::max<std::uint64_t>(b.size, 16));
                    auto it = pm.uniforms.find(b.binding);
                    if (it == pm.uniforms.end()) {
                        auto buf = rs.device->create_buffer_init(
                            t.hooks.info.name, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst, bytes);
                        if (buf) pm.uniforms[b.binding] = *buf;
                        pm.needs_bind = true;
                    } else {
                        // Values only: the bind group stays.
                        (void)rs.device->write_buffer(it->second, 0, bytes);
                    }
                } else if (b.kind == MaterialBinding::Kind::Texture) {
                    std::optional<AssetId<Image>> id;
                    for (const auto& [at, tex] : values.textures())
                        if (at == b.binding) id = tex;
                    if (!pm.textures.contains(b.binding) || pm.textures[b.binding] != id) pm.needs_bind = true;
                    pm.textures[b.binding] = id;
                } else if (b.kind == MaterialBinding::Kind::StorageBuffer) {
                    std::optional<AssetId<ShaderStorageBuffer>> id;
                    for (const auto& [at, buf] : values.storage())
                        if (at == b.binding) id = buf;
                    if (!pm.storage.contains(b.binding) || pm.storage[b.binding] != id) pm.needs_bind = true;
                    pm.storage[b.binding] = id;
                }
            }
            pm.properties = std::move(data->properties);
            pm.state = intern_state(t, pm.properties, data->specialization);
        }
        // Rebind when a texture or buffer behind the group was replaced. Only
        // after such a change are the generations compared, in place.
        for (auto& [key, pm] : t.materials) {
            if (pm.checked_epoch != rs.resource_epoch) {
                pm.checked_epoch = rs.resource_epoch;
                std::size_t i = 0;
                auto check = [&](std::uint64_t generation) {
                    if (i >= pm.bound_generations.size() || pm.bound_generations[i] != generation)
                        pm.needs_bind = true;
                    ++i;
                };
                for (const auto& [at, tex] : pm.textures) check(image_or_fallback(rs, tex).generation);
                for (const auto& [at, b] : pm.storage) check(storage_or_fallback(rs, b).generation);
                if (i != pm.bound_generations.size()) pm.needs_bind = true;
            }
            if (!pm.needs_bind) continue;
            gpu::BindGroupDescriptor desc{t.hooks.info.name, t.layout, {}};
            bool waiting = false;
            for (const auto& b : t.hooks.info.bindings) {
                switch (b.kind) {
                    case MaterialBinding::Kind::Uniform:
                        if (auto it = pm.uniforms.find(b.binding); it != pm.uniforms.end())
                            desc.entries.push_back({b.binding, gpu::BufferBinding{it->second}});
                        else
                            waiting = true;
                        break;
                    case MaterialBinding::Kind::Texture: {
                        const auto& img = image_or_fallback(rs, pm.textures[b.binding]);
                        if (b.required && &img == &rs.fallback) waiting = true;
                        desc.entries.push_back({b.binding, img.texture});
                        break;
                    }
                    case MaterialBinding::Kind::Sampler: {
                        auto it = pm.textures.find(b.texture_binding);
                        const auto& img = image_or_fallback(rs, it == pm.textures.end() ? std::nullopt : it->second);
                        desc.entries.push_back({b.binding, img.sampler});
                        break;
                    }
                    case MaterialBinding::Kind::StorageBuffer:
                        desc.entries.push_back(
                            {b.binding, gpu::BufferBinding{storage_or_fallback(rs, pm.storage[b.binding]).buffer}});
                        break;
                }
            }
            if (waiting) {
                pm.group = {};  // not drawn until everything it binds is on the GPU
                continue;
            }
            auto g = rs.device->create_bind_group(desc);
            if (!g) {
                log::warn(TARGET, "[RENDER] material {}: {}", t.hooks.info.name, g.error().message());
                continue;
            }
            pm.group = *g;
            pm.bound_generations.clear();
            for (const auto& [at, tex] : pm.textures) pm.bound_generations.push_back(image_or_fallback(rs, tex).generation);
            for (const auto& [at, b] : pm.storage) pm.bound_generations.push_back(storage_or_fallback(rs, b).generation);
            pm.checked_epoch = rs.resource_epoch;
            pm.needs_bind = false;
        }
    }
}

std::optional<gpu::BlendState> blend_for(AlphaMode m) {
    switch (m) {
        case AlphaMode::Blend: return gpu::BlendState::alpha_blending();
        case AlphaMode::Add: return gpu::BlendState::additive();
        case AlphaMode::Multiply: return gpu::BlendState::multiply();
        case AlphaMode::Premultiplied: return gpu::BlendState::premultiplied_alpha_blending();
        default: return std::nullopt;
    }
}

const char* alpha_def(AlphaMode m) {
    switch (m) {
        case AlphaMode::Opaque: return "ALPHA_OPAQUE";
        case AlphaMode::Mask: return "ALPHA_MASK";
        case AlphaMode::Blend: return "ALPHA_BLEND";
        case AlphaMode::Add: return "ALPHA_ADD";
        case AlphaMode::Multiply: return "ALPHA_MULTIPLY";
        case AlphaMode::Premultiplied: return "ALPHA_PREMULTIPLIED";
    }
    return "ALPHA_OPAQUE";
}

const gpu::RenderPipeline* pipeline_for(RenderState& rs, std::uint32_t type_index, const GpuMesh& mesh,
                                        std::uint32_t state_index, bool mirrored, gpu::TextureFormat format) {
    const PipelineKey cache_key{type_index, state_index, mesh.layout, format, mirrored};
    if (auto it = rs.pipelines.find(cache_key); it != rs.pipelines.end()) return it->second ? &*it->second : nullptr;

    auto& t = rs.types[type_index];
    const auto& state = t.states[state_index];
    const auto& layout = rs.layouts[mesh.layout];
    MaterialPipelineKey key{layout.mask, layout.attributes, state.alpha_mode, state.cull_mode, mirrored, format,
                            state.shader_defs};
    std::vector<gpu::ShaderDef> defs = state.shader_defs;
    const std::pair<std::uint32_t, const char*> attr_defs[] = {
        {mesh_attribute::NORMAL.id, "VERTEX_NORMALS"}, {mesh_attribute::UV_0.id, "VERTEX_UVS"},
        {mesh_attribute::TANGENT.id, "VERTEX_TANGENTS"}, {mesh_attribute::COLOR.id, "VERTEX_COLORS"},
        {mesh_attribute::JOINT_INDEX.id, "VERTEX_JOINT_INDICES"}, {mesh_attribute::JOINT_WEIGHT.id, "VERTEX_JOINT_WEIGHTS"}};
    for (const auto& [id, name] : attr_defs)
        if (layout.mask & (1u << id)) defs.push_back({name, ""});
    for (const auto& a : layout.attributes)
        if (!mesh_attribute::is_engine(a.id)) defs.push_back({a.name, std::to_string(a.location)});
    defs.push_back({alpha_def(state.alpha_mode), ""});
    defs.push_back({"VIEW_BIND_GROUP", "0"});
    defs.push_back({"MATERIAL_BIND_GROUP", "1"});

    auto fail = [&](const std::string& why) -> const gpu::RenderPipeline* {
        log::error(TARGET, "[RENDER] material {}: {}", t.hooks.info.name, why);
        rs.pipelines[cache_key] = std::nullopt;
        return nullptr;
    };
    auto vs = rs.composer.compose(t.hooks.info.vertex_module, defs);
    if (!vs) return fail(vs.error().message());
    auto fs = rs.composer.compose(t.hooks.info.fragment_module, defs);
    if (!fs) return fail(fs.error().message());
    auto vm = rs.device->create_shader_module({t.hooks.info.name, gpu::ShaderStage::Vertex, std::move(*vs)});
    auto fm = rs.device->create_shader_module({t.hooks.info.name, gpu::ShaderStage::Fragment, std::move(*fs)});
    if (!vm || !fm) return fail("shader module");

    gpu::RenderPipelineDescriptor d;
    d.label = t.hooks.info.name;
    d.bind_group_layouts = {rs.view_layout, t.layout};
    d.vertex = *vm;
    for (const auto& a : layout.attributes)
        d.vertex_buffers.push_back({gpu::vertex_format_size(a.format), gpu::VertexStepMode::Vertex,
                                    {{a.format, 0, a.location}}});
    gpu::VertexBufferLayout inst{INSTANCE_STRIDE, gpu::VertexStepMode::Instance, {}};
    for (std::uint32_t c = 0; c < INSTANCE_LOCATIONS; ++c)
        inst.attributes.push_back({gpu::VertexFormat::Float32x4, c * 16ull, INSTANCE_LOCATION + c});
    d.vertex_buffers.push_back(inst);
    d.fragment = gpu::FragmentState{*fm, {gpu::ColorTargetState(format, blend_for(state.alpha_mode))}};
    d.primitive.topology = layout.topology;
    d.primitive.cull_mode = state.cull_mode;
    d.primitive.front_face = mirrored ? gpu::FrontFace::Cw : gpu::FrontFace::Ccw;
    gpu::DepthStencilState depth;
    depth.format = gpu::TextureFormat::Depth32Float;
    depth.depth_write_enabled = state.depth_write && !is_transparent(state.alpha_mode);
    depth.depth_compare = gpu::CompareFunction::LessEqual;
    depth.bias = state.depth_bias;
    d.depth_stencil = depth;
    if (t.hooks.specialize) t.hooks.specialize(d, key, state.specialization);
    auto p = rs.device->create_render_pipeline(d);
    if (!p) return fail(p.error().message());
    auto& slot = rs.pipelines[cache_key];
    slot = *p;
    return &*slot;
}

std::array<glm::vec4, 6> frustum_planes(const glm::mat4& m) {
    glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r2, r3 - r2};
}

bool aabb_visible(const std::array<glm::vec4, 6>& planes, const glm::mat4& model, const Aabb& box) {
    glm::vec3 c = glm::vec3(model * glm::vec4(box.center, 1.0f));
    glm::vec3 ax = glm::vec3(model[0]) * box.half_extents.x;
    glm::vec3 ay = glm::vec3(model[1]) * box.half_extents.y;
    glm::vec3 az = glm::vec3(model[2]) * box.half_extents.z;
    for (const auto& p : planes) {
        glm::vec3 n(p);
        float r = std::abs(glm::dot(n, ax)) + std::abs(glm::dot(n, ay)) + std::abs(glm::dot(n, az));
        if (glm::dot(n, c) + p.w < -r) return false;
    }
    return true;
}

void fill_lights(World& world, const CameraView& cam, ViewUniform& u) {
    std::uint32_t n = 0;
    auto on_layers = [&](Entity e) {
        const auto* l = world.get<RenderLayers>(e);
        return (l ? *l : RenderLayers()).intersects(cam.layers);
    };
    auto push = [&](glm::vec3 pos, float type, glm::vec3 dir, float range, const gpu::Color& c, float intensity,
                    glm::vec2 spot) {
        if (n >= MAX_LIGHTS) return;
        auto& l = u.lights[n++];
        l.position_type = glm::vec4(pos, type);
        l.direction_range = glm::vec4(dir, range);
        l.color = glm::vec4(glm::vec3(to_vec4(c)) * intensity, 0.0f);
        l.spot = glm::vec4(spot, 0.0f, 0.0f);
    };
    for (auto [e, l, g] : query<Entity, const DirectionalLight&, const GlobalTransform&>(world))
        if (on_layers(e)) push({}, 0.0f, g.forward(), 0.0f, l.color, l.illuminance, {});
    for (auto [e, l, g] : query<Entity, const PointLight&, const GlobalTransform&>(world))
        if (on_layers(e)) push(g.translation(), 1.0f, {}, l.range, l.color, l.intensity, {});
    for (auto [e, l, g] : query<Entity, const SpotLight&, const GlobalTransform&>(world))
        if (on_layers(e))
            push(g.translation(), 2.0f, g.forward(), l.range, l.color, l.intensity,
                 {std::cos(l.inner_angle), std::cos(l.outer_angle)});
    u.light_count = glm::ivec4(static_cast<int>(n), 0, 0, 0);
    AmbientLight ambient;
    if (cam.ambient)
        ambient = *cam.ambient;
    else if (const auto* a = world.get_resource<AmbientLight>())
        ambient = *a;
    u.ambient = glm::vec4(glm::vec3(to_vec4(ambient.color)) * ambient.brightness, 0.0f);
}

gpu::Texture* depth_for(RenderState& rs, std::uint64_t key, std::uint32_t w, std::uint32_t h) {
    auto it = rs.depth_targets.find(key);
    if (it != rs.depth_targets.end() && it->second.width() == w && it->second.height() == h) return &it->second;
    auto t = rs.device->create_texture({"depth", w, h, 1, gpu::TextureFormat::Depth32Float,
                                        gpu::TextureUsage::RenderAttachment});
    if (!t) return nullptr;
    rs.depth_targets[key] = *t;
    return &rs.depth_targets[key];
}

bool ensure_instances(RenderState& rs, std::uint64_t bytes) {
    if (bytes <= rs.instance_capacity && rs.instance_buffer) return true;
    std::uint64_t cap = std::max<std::uint64_t>(rs.instance_capacity * 2, std::max<std::uint64_t>(bytes, 64 * 1024));
    auto b = rs.device->create_buffer({"instances", cap, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    if (!b) return false;
    rs.instance_buffer = *b;
    rs.instance_capacity = cap;
    return true;
}

struct FrameItems {
    std::vector<Item> items;
    std::vector<RenderLayers> layers;
    std::vector<std::optional<Aabb>> boxes;
    std::vector<Entity> entities;
};

FrameItems collect_items(World& world, RenderState& rs) {
    FrameItems out;
    std::vector<detail::MaterialEntity> ents;
    for (std::uint32_t ti = 0; ti < rs.types.size(); ++ti) {
        auto& t = rs.types[ti];
        ents.clear();
        t.hooks.entities(world, ents);
        for (const auto& me : ents) {
            auto mit = rs.meshes.find(me.mesh);
            if (mit == rs.meshes.end()) continue;
            auto pit = t.materials.find(me.material);
            if (pit == t.materials.end() || !pit->second.group) continue;
            const auto* g = world.get<GlobalTransform>(me.entity);
            if (!g) continue;
            if (const auto* v = world.get<InheritedVisibility>(me.entity); v && !v->visible) continue;
            const auto* layers = world.get<RenderLayers>(me.entity);
            std::optional<Aabb> box;
            if (!world.has<NoFrustumCulling>(me.entity)) {
                if (const auto* a = world.get<Aabb>(me.entity)) {
                    box = *a;
                } else if (mit->second.aabb) {
                    box = mit->second.aabb;
                    if (!world.has<NoAutoAabb>(me.entity)) world.insert(me.entity, *box);
                }
            }
            const auto* data = world.get<MeshInstanceData>(me.entity);
            out.items.push_back(Item{&mit->second, ti, me.material, &pit->second, g->matrix,
                                     data ? data->value : glm::vec4(1.0f), g->mirrors(), 0.0f});
            out.layers.push_back(layers ? *layers : RenderLayers());
            out.boxes.push_back(box);
            out.entities.push_back(me.entity);
        }
    }
    return out;
}

StorageBase& w_projection_storage(World& world) { return world.storage<Projection>(); }

std::vector<CameraView> collect_cameras(World& world, RenderState& rs) {
    std::erase_if(rs.projection_sizes, [&](const auto& kv) { return !world.is_alive(kv.first); });
    std::vector<CameraView> cams;
    auto* images = world.get_resource<Assets<Image>>();
    std::optional<std::pair<std::uint32_t, std::uint32_t>> window_size;
    if (rs.has_window) window_size = rs.device->surface_size();
    for (auto [e, cam, proj, g] : query<Entity, const Camera&, Mut<Projection>, const GlobalTransform&>(world)) {
        if (!cam.is_active) continue;
        CameraView v{e, cam, {}, g, {}, {}, {}, 0};
        std::uint32_t w = 0, h = 0;
        if (cam.target.image) {
            auto id = cam.target.image->id();
            const Image* img = images ? images->get(id) : nullptr;
            if (!img || !img->render_target || !rs.images.contains(id)) continue;
            w = img->width;
            h = img->height;
            v.target_key = rs.target_keys.try_emplace(id, rs.next_target_key).first->second;
            if (v.target_key == rs.next_target_key) ++rs.next_target_key;
        } else {
            if (!window_size) continue;  // no window to draw to
            w = window_size->first;
            h = window_size->second;
        }
        float vw = static_cast<float>(cam.viewport ? cam.viewport->size.x : w);
        float vh = static_cast<float>(cam.viewport ? cam.viewport->size.y : h);
        // The resize hook runs when the size changes or the projection was written.
        auto& storage = w_projection_storage(world);
        Tick written = storage.changed_at(storage.find(e));
        auto& seen = rs.projection_sizes[e];
        if (seen.size != glm::vec2(vw, vh) || seen.written != written || !seen.valid) {
            proj.bypass_change_detection().update(vw, vh);
            seen = {glm::vec2(vw, vh), written, true};
        }
        v.projection = proj.get();
        if (const auto* l = world.get<RenderLayers>(e)) v.layers = *l;
        if (const auto* f = world.get<DistanceFog>(e)) v.fog = *f;
        if (const auto* a = world.get<AmbientLight>(e)) v.ambient = *a;
        cams.push_back(std::move(v));
    }
    // Order across targets first: a camera drawing into an image (a
    // reflection, a portrait) must finish before a higher-order camera samples
    // it in the same frame.
    std::stable_sort(cams.begin(), cams.end(), [](const CameraView& a, const CameraView& b) {
        if (a.camera.order != b.camera.order) return a.camera.order < b.camera.order;
        return a.target_key < b.target_key;
    });
    return cams;
}

std::vector<std::uint8_t> bgra_to_rgba(std::vector<std::uint8_t> px) {
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) std::swap(px[i], px[i + 2]);
    return px;
}

void upload_gizmos(World& world, RenderState& rs) {
    rs.gizmo_vertices = 0;
    auto* g = world.get_resource_mut_untracked<Gizmos>();
    if (!g || g->vertices().empty()) return;
    std::vector<float> data;
    data.reserve(g->vertices().size() * 7);
    for (const auto& v : g->vertices())
        data.insert(data.end(), {v.position.x, v.position.y, v.position.z, v.color.r, v.color.g, v.color.b, v.color.a});
    std::uint64_t bytes = data.size() * sizeof(float);
    if (bytes > rs.gizmo_capacity || !rs.gizmo_buffer) {
        std::uint64_t cap = std::max<std::uint64_t>(bytes, rs.gizmo_capacity * 2);
        auto b = rs.device->create_buffer({"gizmos", cap, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
        if (!b) return;
        rs.gizmo_buffer = *b;
        rs.gizmo_capacity = cap;
    }
    if (!rs.device->write_buffer(rs.gizmo_buffer, 0, std::as_bytes(std::span(data)))) return;
    rs.gizmo_vertices = static_cast<std::uint32_t>(std::min<std::size_t>(g->vertices().size(), UINT32_MAX));
}

const gpu::RenderPipeline* gizmo_pipeline(RenderState& rs, gpu::TextureFormat format) {
    auto key = static_cast<int>(format);
    if (auto it = rs.gizmo_pipelines.find(key); it != rs.gizmo_pipelines.end())
        return it->second ? &*it->second : nullptr;
    auto& slot = rs.gizmo_pipelines[key];
    auto vs = rs.composer.compose("engine::gizmo_vertex");
    auto fs = rs.composer.compose("engine::gizmo_fragment");
    if (!vs || !fs) return nullptr;
    auto vm = rs.device->create_shader_module({"gizmos", gpu::ShaderStage::Vertex, std::move(*vs)});
    auto fm = rs.device->create_shader_module({"gizmos", gpu::ShaderStage::Fragment, std::move(*fs)});
    if (!vm || !fm) return nullptr;
    gpu::RenderPipelineDescriptor d;
    d.label = "gizmos";
    d.bind_group_layouts = {rs.view_layout};
    d.vertex = *vm;
    d.vertex_buffers = {{28, gpu::VertexStepMode::Vertex,
                         {{gpu::VertexFormat::Float32x3, 0, 0}, {gpu::VertexFormat::Float32x4, 12, 1}}}};
    d.fragment = gpu::FragmentState{*fm, {gpu::ColorTargetState(format, gpu::BlendState::alpha_blending())}};
    d.primitive.topology = gpu::PrimitiveTopology::LineList;
    gpu::DepthStencilState depth;
    depth.depth_write_enabled = false;
    depth.depth_compare = gpu::CompareFunction::LessEqual;
    d.depth_stencil = depth;
    auto p = rs.device->create_render_pipeline(d);
    if (!p) {
        log::error(TARGET, "[RENDER] gizmo pipeline: {}", p.error().message());
        return nullptr;
    }
    slot = *p;
    return &*slot;
}

void draw_camera(World& world, RenderState& rs, const CameraView& cam, FrameItems& frame,
                 std::vector<bool>& seen, RenderStats& stats) {
    auto& d = *rs.device;
    auto t0 = std::chrono::steady_clock::now();
    gpu::TextureFormat format = d.surface_format();
    std::optional<gpu::Texture> color;
    std::uint32_t tw = 0, th = 0;
    if (cam.camera.target.image) {
        const auto& img = rs.images.at(cam.camera.target.image->id());
        color = img.texture;
        format = img.texture.format();
        tw = img.texture.width();
        th = img.texture.height();
    } else {
        auto [w, h] = d.surface_size();
        tw = w;
        th = h;
    }
    gpu::Viewport vp{0, 0, static_cast<float>(tw), static_cast<float>(th), 0, 1};
    if (cam.camera.viewport) {
        const auto& v = *cam.camera.viewport;
        vp = {static_cast<float>(v.position.x), static_cast<float>(v.position.y), static_cast<float>(v.size.x),
              static_cast<float>(v.size.y), 0, 1};
    }

    ViewUniform u;
    u.clip_from_view = cam.projection.clip_from_view();
    u.world_from_view = cam.transform.matrix;
    u.view_from_world = glm::inverse(cam.transform.matrix);
    u.clip_from_world = u.clip_from_view * u.view_from_world;
    u.world_position = glm::vec4(cam.transform.translation(), 1.0f);
    u.right = glm::vec4(cam.transform.right(), 0.0f);
    u.up = glm::vec4(cam.transform.up(), 0.0f);
    if (const auto* time = world.get_resource<Time<>>()) u.time = glm::vec4(time->elapsed_secs(), time->delta_secs(), 0, 0);
    if (cam.fog) {
        u.fog_color = to_vec4(cam.fog->color);
        u.fog_params = glm::vec4(cam.fog->start, cam.fog->end, 1.0f, 0.0f);
    }
    fill_lights(world, cam, u);

    // Cull, then group equal mesh/material/pipeline state into batches.
    auto planes = frustum_planes(u.clip_from_world);
    glm::vec3 eye = cam.transform.translation();
    glm::vec3 fwd = cam.transform.forward();
    std::vector<const Item*> opaque, transparent;
    std::vector<float> depth_of(frame.items.size());
    for (std::size_t i = 0; i < frame.items.size(); ++i) {
        Item& it = frame.items[i];
        if (!frame.layers[i].intersects(cam.layers)) continue;
        if (frame.boxes[i] && !aabb_visible(planes, it.model, *frame.boxes[i])) {
            ++stats.culled_items;
            continue;
        }
        seen[i] = true;
        auto mode = it.material->properties.alpha_mode;
        if (mode == AlphaMode::Mask) ++stats.mask_items;
        if (is_transparent(mode)) {
            ++stats.transparent_items;
            transparent.push_back(&it);
        } else {
            if (mode == AlphaMode::Opaque) ++stats.opaque_items;
            opaque.push_back(&it);
        }
        it.depth = glm::dot(glm::vec3(it.model[3]) - eye, fwd);
    }
    bool invert = cam.camera.invert_culling;
    auto same_batch = [invert](const Item* a, const Item* b) {
        return a->mesh == b->mesh && a->type == b->type && a->material_key == b->material_key &&
               (a->mirrored != invert) == (b->mirrored != invert);
    };
    auto batch_order = [](const Item* a, const Item* b) {
        if (a->type != b->type) return a->type < b->type;
        if (a->material_key != b->material_key) return a->material_key < b->material_key;
        if (a->mesh != b->mesh) return std::less<const GpuMesh*>{}(a->mesh, b->mesh);
        if (a->mirrored != b->mirrored) return a->mirrored < b->mirrored;
        return a->depth < b->depth;
    };
    std::sort(opaque.begin(), opaque.end(), batch_order);
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const Item* a, const Item* b) { return a->depth > b->depth; });

    std::vector<InstanceData> instances;
    instances.reserve(opaque.size() + transparent.size());
    std::vector<Batch> opaque_batches, transparent_batches;
    auto build = [&](const std::vector<const Item*>& list, std::vector<Batch>& out) {
        for (const Item* it : list) {
            if (!out.empty() && same_batch(out.back().item, it)) {
                ++out.back().count;
                out.back().depth = std::min(out.back().depth, it->depth);
            } else {
                out.push_back({instances.size(), 1, it, it->depth});
            }
            instances.push_back({it->model, it->data});
        }
    };
    build(opaque, opaque_batches);
    build(transparent, transparent_batches);
    // Opaque batches front to back, so nearer batches fill depth first.
    std::stable_sort(opaque_batches.begin(), opaque_batches.end(),
                     [](const Batch& a, const Batch& b) { return a.depth < b.depth; });
    stats.queue_ms += ms_since(t0);

    auto t1 = std::chrono::steady_clock::now();
    (void)d.write_buffer(rs.view_buffer, 0, as_bytes_of(&u, sizeof u));
    if (!instances.empty()) {
        if (!ensure_instances(rs, instances.size() * std::uint64_t{INSTANCE_STRIDE})) return;
        (void)d.write_buffer(rs.instance_buffer, 0, as_bytes_of(instances.data(), instances.size() * INSTANCE_STRIDE));
    }
    auto* depth = depth_for(rs, cam.target_key, tw, th);
    if (!depth) return;
    gpu::RenderPassDescriptor pd;
    pd.label = "camera";
    gpu::ColorAttachment ca;
    ca.texture = color;
    switch (cam.camera.clear_color.kind) {
        case ClearColorConfig::Kind::None: ca.load = gpu::LoadOp::Load; break;
        case ClearColorConfig::Kind::Custom: ca.clear_value = cam.camera.clear_color.color; break;
        case ClearColorConfig::Kind::Default:
            if (const auto* cc = world.get_resource<ClearColor>()) ca.clear_value = cc->color;
            break;
    }
    pd.color = ca;
    pd.depth = gpu::DepthAttachment{*depth, gpu::LoadOp::Clear, 1.0f};
    if (!rs.timers.empty()) pd.timer = rs.timers[rs.timer_cursor % rs.timers.size()];
    auto pass = d.begin_render_pass(pd);
    if (!pass) {
        log::warn(TARGET, "[RENDER] camera pass: {}", pass.error().message());
        return;
    }
    pass->set_viewport(vp);
    auto draw_batches = [&](const std::vector<Batch>& batches) {
        for (const auto& b : batches) {
            const Item& it = *b.item;
            bool mirrored = it.mirrored != invert;
            const auto* pipeline = pipeline_for(rs, it.type, *it.mesh, it.material->state, mirrored, format);
            if (!pipeline) continue;
            pass->set_pipeline(*pipeline);
            (void)pass->set_bind_group(0, rs.view_group);
            (void)pass->set_bind_group(1, it.material->group);
            std::uint32_t slot = 0;
            for (const auto& [id, buf] : it.mesh->vertex) (void)pass->set_vertex_buffer(slot++, buf);
            (void)pass->set_vertex_buffer(slot, rs.instance_buffer, b.first * std::uint64_t{INSTANCE_STRIDE});
            auto n = static_cast<std::uint32_t>(b.count);
            gpu::GpuResult<void> r;
            if (it.mesh->index) {
                (void)pass->set_index_buffer(*it.mesh->index, gpu::IndexFormat::Uint32);
                r = pass->draw_indexed(it.mesh->count, n);
            } else {
                r = pass->draw(it.mesh->count, n);
            }
            if (!r) {
                log::warn(TARGET, "[RENDER] draw failed: {}", r.error().message());
                continue;
            }
            ++stats.draw_calls;
            stats.triangles += it.mesh->triangles * b.count;
        }
    };
    draw_batches(opaque_batches);
    draw_batches(transparent_batches);
    const auto* gizmos = world.get_resource<Gizmos>();
    if (rs.gizmo_vertices > 0 && gizmos && gizmos->layers.intersects(cam.layers))
        if (const auto* gp = gizmo_pipeline(rs, format)) {
            pass->set_pipeline(*gp);
            (void)pass->set_bind_group(0, rs.view_group);
            (void)pass->set_vertex_buffer(0, rs.gizmo_buffer);
            if (pass->draw(rs.gizmo_vertices)) ++stats.draw_calls;
        }
    pass->end();
    stats.draw_ms += ms_since(t1);
}

void render_frame(World& world) {
    auto* rs = world.get_resource_mut_untracked<RenderState>();
    if (!rs || !init_device(world, *rs)) return;
    auto& d = *rs->device;
    if (!d.make_current()) return;
    RenderStats stats;
    if (const auto* prev = world.get_resource<RenderStats>()) stats.frames = prev->frames;
    ++stats.frames;
    if (rs->has_window)
        for (const auto& w : query<const Window&, With<PrimaryWindow>>(world)) {
            auto [sw, sh] = d.surface_size();
            if (sw != w.physical_width() || sh != w.physical_height())
                (void)d.resize_surface(std::max(w.physical_width(), 1u), std::max(w.physical_height(), 1u));
        }

    auto t0 = std::chrono::steady_clock::now();
    extract_meshes(world, *rs, stats);
    extract_images(world, *rs, stats);
    extract_storage(world, *rs, stats);
    extract_materials(world, *rs, stats);
    stats.extract_ms = ms_since(t0);

    auto t1 = std::chrono::steady_clock::now();
    FrameItems frame = collect_items(world, *rs);
    auto cams = collect_cameras(world, *rs);
    stats.queue_ms = ms_since(t1);
    upload_gizmos(world, *rs);
    std::vector<bool> seen(frame.items.size(), false);
    bool drew_window = false;
    for (const auto& cam : cams) {
        draw_camera(world, *rs, cam, frame, seen, stats);
        drew_window = drew_window || cam.target_key == 0;
    }
    // Entities no longer collected (hidden, despawned meshes) drop out too.
    std::vector<Entity> visible;
    for (std::size_t i = 0; i < frame.entities.size(); ++i)
        if (seen[i]) visible.push_back(frame.entities[i]);
    std::sort(visible.begin(), visible.end());
    for (Entity e : rs->was_visible)
        if (!std::binary_search(visible.begin(), visible.end(), e))
            if (auto v = world.get_mut<ViewVisibility>(e)) v.set_if_neq(ViewVisibility{false});
    for (Entity e : visible)
        if (auto v = world.get_mut<ViewVisibility>(e)) v.set_if_neq(ViewVisibility{true});
    rs->was_visible = std::move(visible);

    if (!rs->timers.empty()) {
        auto& q = rs->timers[(rs->timer_cursor + 1) % rs->timers.size()];
        if (auto ns = d.timer_query_result(q)) stats.gpu_ms = static_cast<double>(*ns) / 1e6;
        ++rs->timer_cursor;
    }
    if (rs->has_window && !rs->overlays.empty()) {
        auto [sw, sh] = d.surface_size();
        gpu::Color clear;
        if (const auto* cc = world.get_resource<ClearColor>()) clear = cc->color;
        RenderState* state = rs;
        WindowOverlayContext ctx{d,    rs->composer, sw, sh, d.surface_format(), drew_window, clear, stats,
                                 [state](AssetId<Image> id) -> std::optional<GpuImageView> {
                                     auto it = state->images.find(id);
                                     if (it == state->images.end()) return std::nullopt;
                                     return GpuImageView{it->second.texture, it->second.sampler,
                                                         it->second.generation};
                                 }};
        // An overlay may add another; run over a copy of the list.
        auto overlays = rs->overlays;
        for (auto& overlay : overlays)
            if (overlay && overlay(world, ctx)) {
                drew_window = true;
                ctx.window_drawn = true;
            }
    }
    if (rs->has_window) {
        if (!rs->screenshots.empty()) {
            auto px = d.read_texture(d.surface_texture());
            auto [w, h] = d.surface_size();
            auto requests = std::exchange(rs->screenshots, {});
            for (auto& r : requests) {
                if (!px) break;
                Image img = Image::from_rgba8(w, h, d.surface_format() == gpu::TextureFormat::Bgra8UnormSrgb
                                                        ? bgra_to_rgba(*px)
                                                        : *px);
                if (r.on_captured) r.on_captured(std::move(img));
            }
        }
        if (drew_window) d.present();
    } else if (!rs->screenshots.empty()) {
        log::warn(TARGET, "[RENDER] screenshot requested without a window");
        rs->screenshots.clear();
    }
    if (auto* g = world.get_resource_mut_untracked<Gizmos>()) g->clear();
    world.insert_resource(std::move(stats));
}

}  // namespace

namespace detail {
void register_material_type(App& app, MaterialTypeHooks hooks) {
    auto& rs = app.world().init_resource<RenderState>();
    rs.types.push_back(MaterialType{std::move(hooks), {}, false, {}, {}, false});
}
}  // namespace detail

MaterialInfo StandardMaterial::info() {
    MaterialInfo i;
    i.name = "engine::StandardMaterial";
    i.fragment_module = "engine::standard_material";
    i.bindings = {MaterialBinding::uniform(0, 5 * 16), MaterialBinding::texture(1), MaterialBinding::sampler(2)};
    return i;
}

void StandardMaterial::bind(MaterialValues& values) const {
    std::vector<std::byte> out;
    append_bytes(out, base_color);
    append_bytes(out, glm::vec4(emissive, 0.0f));
    // Rows of the affine part: uv' = (row0 · (u,v,1), row1 · (u,v,1)).
    append_bytes(out, glm::vec4(uv_transform[0][0], uv_transform[1][0], uv_transform[2][0], 0.0f));
    append_bytes(out, glm::vec4(uv_transform[0][1], uv_transform[1][1], uv_transform[2][1], 0.0f));
    append_bytes(out, glm::vec4(unlit ? 1.0f : 0.0f, fog_enabled ? 1.0f : 0.0f, alpha_cutoff, 0.0f));
    values.uniform_bytes(0, out);
    values.texture(1, base_color_texture);
}

MaterialProperties StandardMaterial::properties() const {
    MaterialProperties p;
    p.alpha_mode = alpha_mode;
    p.alpha_cutoff = alpha_cutoff;
    p.cull_mode = cull_mode.value_or(double_sided ? gpu::CullMode::None : gpu::CullMode::Back);
    p.depth_bias = depth_bias;
    return p;
}

void request_screenshot(World& world, std::function<void(Image)> on_captured) {
    world.init_resource<RenderState>().screenshots.push_back({std::move(on_captured)});
}

std::vector<std::uint8_t> read_back_image(World& world, AssetId<Image> image) {
    auto* rs = world.get_resource_mut_untracked<RenderState>();
    if (!rs || !rs->device) return {};
    auto it = rs->images.find(image);
    if (it == rs->images.end()) return {};
    auto px = rs->device->read_texture(it->second.texture);
    return px ? std::move(*px) : std::vector<std::uint8_t>{};
}

void add_window_overlay(App& app, WindowOverlay overlay) {
    app.world().init_resource<RenderState>().overlays.push_back(std::move(overlay));
}

void add_shader_module(World& world, std::string name, std::string source) {
    auto& rs = world.init_resource<RenderState>();
    if (auto r = rs.composer.add_module(name, std::move(source)); !r)
        log::error(TARGET, "[RENDER] shader module {}: {}", name, r.error().message());
    rs.pipelines.clear();
}

void RenderPlugin::build(App& app) {
    app.world().init_resource<RenderState>().backends = backends;
    app.init_resource<RenderState>()
        .init_resource<Assets<Mesh>>()
        .init_resource<Assets<Image>>()
        .init_resource<Assets<ShaderStorageBuffer>>()
        .init_resource<DefaultImageSampler>()
        .init_resource<ClearColor>()
        .init_resource<AmbientLight>()
        .init_resource<RenderStats>()
        .init_resource<Gizmos>()
        .add_plugins(MaterialPlugin<StandardMaterial>{})
        .add_systems(Last, system(render_frame).in_set<RenderSystems>());
}

}  // namespace engine
