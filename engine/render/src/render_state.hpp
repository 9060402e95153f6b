#pragma once
// The renderer's own state and the stages of its frame (one source file
// each): extract (device, asset uploads), prepare (materials, pipelines,
// instance data), scene items (the drawable entities, kept between frames),
// queue (cameras, culling, sorting, batching) and draw (passes, overlays,
// screenshots, present).

#include "engine/render/render.hpp"

#include "engine/ecs/query.hpp"
#include "engine/log/log.hpp"
#include "engine/render/backdrop.hpp"
#include "engine/render/gizmos.hpp"
#include "engine/render/material_binder.hpp"
#include "shaders.hpp"

#include <glm/glm.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::render_internal {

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

    bool same(const MaterialProperties& p, const SpecializationBytes& key_bytes) const {
        return alpha_mode == p.alpha_mode && cull_mode == p.cull_mode && depth_bias.constant == p.depth_bias.constant &&
               depth_bias.slope_scale == p.depth_bias.slope_scale && depth_bias.clamp == p.depth_bias.clamp &&
               depth_write == p.depth_write && specialization == key_bytes &&
               std::equal(shader_defs.begin(), shader_defs.end(), p.shader_defs.begin(), p.shader_defs.end(),
                          [](const gpu::ShaderDef& a, const gpu::ShaderDef& b) {
                              return a.name == b.name && a.value == b.value;
                          });
    }
};

struct PreparedMaterial {
    detail::MaterialBindings bindings;
    MaterialProperties properties;
    bool backdrop = false;  // its shader defs name BACKDROP_SHADER_DEF
    std::uint32_t state = 0;  // into MaterialType::states
};

struct MaterialType {
    detail::MaterialTypeHooks hooks;
    detail::MaterialBinder binder;
    std::unordered_map<std::uint64_t, PreparedMaterial> materials;
    std::vector<PipelineState> states;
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
    std::uint32_t order = 0;  // in collection order: breaks depth ties
    std::uint32_t group = 0;  // equal groups (mesh, material, winding) batch together
};

// An item a camera sees, with its distance along the view direction.
struct Queued {
    const Item* item = nullptr;
    float depth = 0.0f;
    std::uint32_t order = 0;  // the item's collection order
};

struct Batch {
    std::size_t first = 0;  // into the instance list
    std::size_t count = 0;
    const Item* item = nullptr;
    float depth = 0.0f;
};

struct CameraView {
    Entity entity;
    std::string_view pass;  // the pass's diagnostics name
    Camera camera;
    Projection projection;
    GlobalTransform transform;
    RenderLayers layers;
    std::optional<DistanceFog> fog;
    std::optional<AmbientLight> ambient;
    std::uint64_t target_key = 0;  // 0 = window
    std::uint32_t sequence = 0;    // in query order
};


// A drawable mesh entity as last collected.
struct SceneItem {
    Item item;
    RenderLayers layers;
    std::optional<Aabb> box;
    Entity entity;
};

// A component storage the items depend on: where its removals were read up
// to, and how many it held then.
struct StorageWatch {
    StorageBase* storage = nullptr;
    // Structural: any change to a mesh entity's component re-collects the
    // items. Otherwise a change refreshes the entity's items in place.
    bool structural = false;
    bool counted = false;  // its size is checked against adds and removals
    std::uint64_t removed_cursor = 0;
    std::size_t size = 0;
};

// The drawable items, kept between frames and sorted by batch group, so a
// scene that does not change is neither collected nor sorted again.
struct SceneItems {
    std::vector<SceneItem> entries;
    // Entity index -> its first entry + 1; next_of: the entity's next entry + 1.
    std::vector<std::uint32_t> first_of, next_of;
    std::vector<StorageWatch> watches;
    // Scratch of the sort: the keys of the entries, then the entries moved.
    struct SortKey {
        std::uint32_t type;
        std::uint32_t order;  // also the entry's index before sorting
        std::uint64_t material_key;
        const GpuMesh* mesh;
        bool mirrored;
    };
    std::vector<SortKey> keys;
    std::vector<SceneItem> scratch;
    std::size_t type_count = 0;
    bool valid = false;
    Tick seen = 0;             // the change tick the entries reflect
    std::uint64_t version = 0;  // bumped whenever an entry changes
    bool rebuilt = false;       // this frame

    // The entry indices of e (by first_of/next_of), or none.
    std::uint32_t first(Entity e) const {
        if (e.index >= first_of.size()) return 0;
        std::uint32_t f = first_of[e.index];
        return f != 0 && entries[f - 1].entity == e ? f : 0;
    }
};

// What a view's queued lists were made from: equal next frame, they stand.
struct QueuedFor {
    bool valid = false;
    Entity entity;
    glm::mat4 clip_from_world{1.0f};
    glm::mat4 world_from_view{1.0f};
    RenderLayers layers;
    bool invert = false;
    bool operator==(const QueuedFor&) const = default;
};

// The queue's counters of the frame the lists were made in.
struct QueueCounts {
    std::uint64_t culled = 0, opaque = 0, mask = 0, transparent = 0;
};

// One camera's part of the frame: its view, its culled and sorted items and
// its batches (instances at global offsets into Frame::instances).
struct ViewPhases {
    CameraView cam;
    ViewUniform uniform;
    std::optional<gpu::Texture> color;  // none: the window surface
    gpu::TextureFormat format = gpu::TextureFormat::Bgra8UnormSrgb;
    std::uint32_t width = 0, height = 0;
    gpu::Viewport viewport;
    std::vector<Queued> opaque, backdrop, transparent;
    std::vector<Batch> opaque_batches, backdrop_batches, transparent_batches;
    QueuedFor queued_for;
};

// What the stages of one frame hand each other. Vectors keep their capacity
// from frame to frame: a steady scene allocates nothing here.
struct Frame {
    bool active = false;  // the device is ready this frame
    RenderStats stats;
    std::vector<ViewPhases> views;
    std::size_t view_count = 0;
    std::vector<InstanceData> instances;
    // Per scene entry: seen by a camera this frame, and the frame before the
    // lists were last made.
    std::vector<bool> seen, seen_before;
    // Entity index -> the entity and the frame it was last marked visible.
    std::vector<std::pair<Entity, std::uint64_t>> visible_mark;
    // The views' lists, batches and instances were made again this frame
    // (otherwise last frame's stand, with their counts).
    bool requeued = false;
    std::uint64_t queued_version = 0;
    std::size_t queued_views = 0;
    QueueCounts queued_counts;
    std::vector<detail::MaterialEntity> material_entities;
    bool drew_window = false;
    std::chrono::steady_clock::time_point started;
};

// One GPU timer per pass, three frames deep so results are read when ready.
struct PassTimer {
    std::string cpu_path, gpu_path;
    std::array<gpu::TimerQuery, 3> queries;
    std::array<bool, 3> pending{};
};

// Renderer state kept across frames.
struct RenderState {
    Frame frame;
    SceneItems scene;
    // Meshes or materials came, went or changed what is drawn: the items are
    // collected again. A material's alpha mode changing requeues the views.
    bool items_stale = true;
    bool views_stale = true;
    std::vector<const GpuMesh*> rewritten_meshes;  // this frame, in place
    std::vector<CameraView> cameras;  // scratch of the queue stage
    std::vector<std::pair<std::uint64_t, std::optional<detail::MaterialData>>> changed_materials;
    std::uint64_t frame_index = 0;
    std::map<std::string, PassTimer, std::less<>> pass_timers;
    std::unordered_map<Entity, std::string> pass_names;  // cameras'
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
    // One uniform block per view of the frame, in two sets taken by turns
    // from frame to frame: writing a view's block never touches a buffer that
    // an earlier, still unfinished pass reads, which a software driver would
    // otherwise wait out before every camera.
    struct ViewSlot {
        gpu::Buffer buffer;
        gpu::BindGroup group;
    };
    std::vector<ViewSlot> view_slots;
    gpu::Buffer instance_buffer;
    std::uint64_t instance_capacity = 0;
    // New lists go to the other of two buffers, so the upload does not wait
    // for the passes of the frame before that still read the current one.
    gpu::Buffer spare_instance_buffer;
    std::uint64_t spare_instance_capacity = 0;
    std::unordered_map<PipelineKey, std::optional<gpu::RenderPipeline>, PipelineKeyHash> pipelines;
    std::map<std::uint64_t, gpu::Texture> depth_targets;
    std::vector<ScreenshotRequest> screenshots;
    std::vector<Entity> shot_entities;  // scratch
    std::vector<Entity> was_visible;  // before the entries were collected again
    std::map<AssetId<Image>, std::uint64_t> target_keys;  // image -> its depth buffer's key
    std::uint64_t next_target_key = 1;                      // 0 is the window
    struct ProjectionSize {
        glm::vec2 size{0.0f};
        Tick written = 0;
        bool valid = false;
    };
    std::unordered_map<Entity, ProjectionSize> projection_sizes;
    // Per KeepLastImage camera: the target texture it last drew into.
    struct KeptImage {
        AssetId<Image> image;
        std::uint64_t generation = 0;
    };
    std::unordered_map<Entity, KeptImage> kept_images;
    // Read positions in the asset event messages.
    std::uint64_t mesh_events = 0, image_events = 0, storage_events = 0;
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


double ms_since(std::chrono::steady_clock::time_point t);
glm::vec4 to_vec4(const gpu::Color& c);
std::span<const std::byte> as_bytes_of(const void* p, std::size_t n);

// extract.cpp
bool init_device(World& world, RenderState& rs);
void extract_meshes(World& world, RenderState& rs, RenderStats& stats);
void extract_images(World& world, RenderState& rs, RenderStats& stats);
void extract_storage(World& world, RenderState& rs, RenderStats& stats);
std::vector<std::uint8_t> bgra_to_rgba(std::vector<std::uint8_t> px);

// prepare.cpp
detail::MaterialResources material_resources(const RenderState& rs);
void prepare_materials(World& world, RenderState& rs, RenderStats& stats);
const gpu::RenderPipeline* pipeline_for(RenderState& rs, std::uint32_t type_index, const GpuMesh& mesh,
                                        std::uint32_t state_index, bool mirrored, gpu::TextureFormat format);
const gpu::RenderPipeline* gizmo_pipeline(RenderState& rs, gpu::TextureFormat format);
bool upload_instances(RenderState& rs);
void upload_gizmos(World& world, RenderState& rs);

// scene_items.cpp
void collect_items(World& world, RenderState& rs);
// ViewVisibility of the entries whose seen flag changed this frame.
void update_view_visibility(World& world, RenderState& rs);

// queue.cpp
void collect_views(World& world, RenderState& rs);
void queue_views(World& world, RenderState& rs);
void sort_views(RenderState& rs);

// draw.cpp
void draw_views(World& world, RenderState& rs);
void draw_overlays(World& world, RenderState& rs);
void finish_window(World& world, RenderState& rs);
// A GPU timer for the named pass this frame, when the device has them.
std::optional<gpu::TimerQuery> begin_pass_timer(RenderState& rs, std::string_view pass);
void record_pass_cpu(World& world, RenderState& rs, std::string_view pass, double ms);
void collect_pass_timers(World& world, RenderState& rs);

}  // namespace engine::render_internal
