// Drawing the UI onto the primary window, after every 3D camera.
//
// Each frame the visible nodes are walked in stacking order and turned into
// quads: background, border ring, image (stretched or nine-sliced), material
// quad, then the text's glyphs. Quads are cut to their node's clip on the CPU
// (the UI is axis-aligned), so drawing clips exactly where picking clips.
// Consecutive quads with the same texture share one draw call; quads without
// a texture join whatever batch is open.
//
// Colour: UI colours are sRGB-encoded. They are decoded to linear on the CPU,
// images are sampled from sRGB textures (decoded by the GPU) and the window
// surface is sRGB, so the hardware encodes on write: an opaque colour comes
// out exactly as written (0.5 reads back as 128). Blending then happens in
// linear light, not on the encoded values; a half-transparent black over
// white gives linear 0.5 (encoded 188), where blending encoded values would
// give 128. The cost is slightly lighter translucent panels than a
// gamma-space blender draws; the gain is one pass straight onto the 3D
// picture with no intermediate target.

#include "engine/ui/ui.hpp"

#include "engine/core/num.hpp"
#include "engine/ecs/query.hpp"
#include "engine/log/log.hpp"
#include "engine/render/render.hpp"
#include "text_support.hpp"
#include "ui_shaders.hpp"

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

// Turns laid-out nodes into vertices and draws them in one render pass through a window overlay
// callback. draw_ui runs the frame: it gathers nodes, prepares materials, feeds rectangles to
// QuadBuilder, uploads atlases and vertices, then replays the recorded commands. UiDrawState is
// the world resource that holds the GPU objects, caches and per-frame scratch that these steps
// share. The order matters: glyph uv can only be normalised after all glyphs are packed, and
// commands hold pointers into the atlas cache until the pass ends. Material types enter through
// register_ui_material_type.
constexpr const char* TARGET = "engine::ui";
// Large but finite, so a node without a clip goes through the same cutting arithmetic as a clipped
// one and no infinities enter it.
constexpr float NO_CLIP = 1.0e9f;
constexpr float NO_SHAPE = 1.0e7f;  // half size of the box glyphs belong to: never cut by it
// Counted in frames that reach the counter in draw_ui, not in time. An entry last used in frame 10
// survives frame 310, where the difference is exactly 300, and goes in frame 311.
constexpr std::uint64_t ATLAS_KEEP_FRAMES = 300;

// One corner of a quad. Position, uv and local differ between the six vertices of a quad; the
// other fields are repeated on each of them, so quads with different shapes, colours and clips can
// share one draw call.
struct UiVertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local;
    glm::vec2 half;
    glm::vec4 radius;
    glm::vec4 border;
    glm::vec4 clip;
    glm::vec4 flags;  // x: samples the texture, y: shaped by radius or border ring
};
// The fields add up to 28 floats, or 112 bytes. The check fails the build if padding or a new
// field changes the stride that vertex_layout describes to the GPU.
static_assert(sizeof(UiVertex) == 28 * 4);

// Decodes one sRGB channel to linear light: 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
// The first test is written as a negation so that NaN gives 0 as well as zero and negative input;
// values from 1 up saturate at 1.
float linear_channel(double c) {
    if (!(c > 0.0)) return 0.0f;
    if (c >= 1.0) return 1.0f;
    return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

// Alpha is a blend fraction, not an encoded colour, so it is clamped but not decoded. A NaN or
// infinite alpha becomes 0, which makes the quad invisible.
glm::vec4 linear_color(const gpu::Color& c) {
    float a = std::isfinite(c.a) ? std::clamp(static_cast<float>(c.a), 0.0f, 1.0f) : 0.0f;
    return {linear_channel(c.r), linear_channel(c.g), linear_channel(c.b), a};
}

// The GPU copy of one glyph atlas, for one face at one pixel size. Width and height are those of
// the last successful upload, and upload_atlas compares them with the CPU atlas to see whether it
// has grown.
struct AtlasTexture {
    std::shared_ptr<text::FontFace> face;  // keeps the key's address from being reused
    gpu::Texture texture;
    gpu::BindGroup group;
    std::uint32_t width = 0, height = 0;
    std::uint64_t last_used = 0;
    bool warned = false;  // an upload failed and was reported
};

// A cached bind group for one image, with the generation and texture it was built from.
// image_group rebuilds it when either no longer matches what the context reports.
struct ImageGroup {
    std::uint64_t generation = 0;
    gpu::Texture texture;
    gpu::BindGroup group;
    std::uint64_t last_used = 0;
};

struct PreparedUiMaterial {
    detail::MaterialBindings bindings;
    AlphaMode alpha_mode = AlphaMode::Blend;
};

// One registered material type. Its position in UiDrawState::types is its identity: Source::type
// and the entity lookup in draw_ui store that index, so entries must not be reordered or removed
// while commands refer to them.
struct UiMaterialType {
    detail::UiMaterialTypeHooks hooks;
    detail::MaterialBinder binder;
    std::unordered_map<std::uint64_t, PreparedUiMaterial> materials;
    // An empty optional records a build that failed, so the same mode is not compiled and reported
    // again each frame.
    std::map<int, std::optional<gpu::RenderPipeline>> pipelines;  // by alpha mode
};

// Where a batch's texture comes from. Quads without a texture fit any.
struct Source {
    // The kind decides which of the other fields count. The rest must keep their defaults, because
    // the defaulted equality compares all of them and a stray value would split a batch.
    enum class Kind : std::uint8_t { None, Image, Atlas, Material };
    Kind kind = Kind::None;
    AssetId<Image> image;
    AtlasTexture* atlas = nullptr;
    std::uint32_t type = 0;
    std::uint64_t material = 0;
    bool operator==(const Source&) const = default;
};

// A run of consecutive vertices in UiDrawState::quads drawn with one source. Both numbers count
// vertices, so two quads at the very start give first 0 and count 12.
struct Command {
    Source source;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

}  // namespace

namespace detail {

// Everything drawing keeps between frames. The GPU objects belong to the device in `device`;
// init_state rebuilds or drops them when the context brings another one.
struct UiDrawState {
    bool ready = false;
    // Once set, init_state gives up straight away, so a failed setup is reported once and not
    // every frame.
    bool failed = false;
    const gpu::Device* device = nullptr;
    gpu::BindGroupLayout view_layout;
    gpu::BindGroupLayout texture_layout;
    gpu::Buffer view_buffer;
    gpu::BindGroup view_group;
    gpu::Texture white;
    gpu::Sampler white_sampler;
    gpu::BindGroup white_group;
    gpu::Sampler atlas_sampler;
    std::optional<gpu::RenderPipeline> pipeline;
    bool pipeline_tried = false;
    gpu::Buffer vertices;
    std::uint64_t vertex_capacity = 0;
    // The frame's quads go to the other of two buffers, and the target size
    // is written only when it changes: neither write then waits for the
    // frame before, whose pass may still read the current buffers.
    gpu::Buffer spare_vertices;
    std::uint64_t spare_vertex_capacity = 0;
    std::optional<glm::vec4> written_view;
    std::unordered_map<AssetId<Image>, ImageGroup> image_groups;
    std::map<std::pair<const text::FontFace*, std::int32_t>, AtlasTexture> atlases;
    std::vector<UiMaterialType> types;
    // Refilled for each material type by its `changed` hook. A key without data means the material
    // is gone and its prepared form is erased.
    std::vector<std::pair<std::uint64_t, std::optional<detail::UiMaterialData>>> changed;
    std::uint64_t frame = 0;
    // Scratch kept across frames to spare allocations.
    std::vector<UiVertex> quads;
    std::vector<Command> commands;
};

}  // namespace detail

namespace {

using detail::UiDrawState;

// Creates the objects that all UI drawing shares, once per device. False means nothing can be
// drawn. The results are collected in locals and stored only when every one exists, so the state
// is not left half built.
bool init_state(UiDrawState& s, WindowOverlayContext& ctx) {
    if (s.ready && s.device == &ctx.device) return true;
    if (s.failed) return false;
    auto& d = ctx.device;
    // The modules must be known to the composer before make_pipeline composes the UI's vertex and
    // fragment shaders by name.
    for (const auto& [name, source] : detail::UI_MODULES)
        if (auto r = ctx.composer.add_module(name, std::string(source)); !r) {
            log::error(TARGET, "[UI] shader module {}: {}", name, r.error().message());
            s.failed = true;
            return false;
        }
    auto view_layout = d.create_bind_group_layout(
        {"ui view", {{0, gpu::ShaderStages::VertexFragment, gpu::BindingType::UniformBuffer, 16}}});
    gpu::BindGroupLayoutEntry tex{0, gpu::ShaderStages::Fragment, gpu::BindingType::Texture};
    gpu::BindGroupLayoutEntry smp{1, gpu::ShaderStages::Fragment, gpu::BindingType::Sampler};
    auto texture_layout = d.create_bind_group_layout({"ui texture", {tex, smp}});
    auto view_buffer =
        d.create_buffer({"ui view", 16, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    // A single white texel fills the texture slot of batches that have no texture, because the
    // pipeline's layout requires a bound group there.
    std::array<std::uint8_t, 4> white{255, 255, 255, 255};
    auto white_tex = d.create_texture_with_data(
        {"ui white", 1, 1, 1, gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureUsage::TextureBinding}, white);
    auto white_sampler = d.create_sampler({});
    auto atlas_sampler = d.create_sampler({.label = "ui glyphs"});
    if (!view_layout || !texture_layout || !view_buffer || !white_tex || !white_sampler || !atlas_sampler) {
        log::error(TARGET, "[UI] cannot create the UI's GPU resources; the UI is not drawn");
        s.failed = true;
        return false;
    }
    auto view_group = d.create_bind_group({"ui view", *view_layout, {{0, gpu::BufferBinding{*view_buffer}}}});
    auto white_group =
        d.create_bind_group({"ui white", *texture_layout, {{0, *white_tex}, {1, *white_sampler}}});
    if (!view_group || !white_group) {
        log::error(TARGET, "[UI] cannot create the UI's bind groups; the UI is not drawn");
        s.failed = true;
        return false;
    }
    s.view_layout = *view_layout;
    s.texture_layout = *texture_layout;
    s.view_buffer = *view_buffer;
    s.view_group = *view_group;
    s.white = *white_tex;
    s.white_sampler = *white_sampler;
    s.white_group = *white_group;
    s.atlas_sampler = *atlas_sampler;
    // From here on, everything made with an earlier device is dropped: pipelines, image groups,
    // atlases, material bindings and vertex buffers. They are rebuilt on demand. Resetting
    // pipeline_tried also gives the main pipeline a new attempt on this device.
    s.pipeline.reset();
    s.pipeline_tried = false;
    s.image_groups.clear();
    s.atlases.clear();
    for (auto& t : s.types) {
        t.binder.reset();
        t.materials.clear();
        t.pipelines.clear();
    }
    s.vertices = {};
    s.vertex_capacity = 0;
    s.spare_vertices = {};
    s.spare_vertex_capacity = 0;
    // The new view buffer has no contents yet, so forgetting the last written size forces draw_ui
    // to write it, even if the window has not changed.
    s.written_view.reset();
    s.device = &ctx.device;
    s.ready = true;
    return true;
}

// No blend state means the fragment replaces the window's pixel, which is what Opaque and Mask
// use. The return after the switch covers values outside the enumerators.
std::optional<gpu::BlendState> blend_for(AlphaMode m) {
    switch (m) {
        case AlphaMode::Opaque:
        case AlphaMode::Mask:
            return std::nullopt;
        case AlphaMode::Blend:
            return gpu::BlendState::alpha_blending();
        case AlphaMode::Add:
            return gpu::BlendState::additive();
        case AlphaMode::Multiply:
            return gpu::BlendState::multiply();
        case AlphaMode::Premultiplied:
            return gpu::BlendState::premultiplied_alpha_blending();
        case AlphaMode::Lighten:
            return gpu::BlendState::lighten();
    }
    return gpu::BlendState::alpha_blending();
}

// The last number of each entry is the shader location. Locations, formats and offsets must stay
// in step with UiVertex and with the inputs of the UI vertex shader.
gpu::VertexBufferLayout vertex_layout() {
    using F = gpu::VertexFormat;
    return {sizeof(UiVertex),
            gpu::VertexStepMode::Vertex,
            {{F::Float32x2, offsetof(UiVertex, position), 0},
             {F::Float32x2, offsetof(UiVertex, uv), 1},
             {F::Float32x4, offsetof(UiVertex, color), 2},
             {F::Float32x2, offsetof(UiVertex, local), 3},
             {F::Float32x2, offsetof(UiVertex, half), 4},
             {F::Float32x4, offsetof(UiVertex, radius), 5},
             {F::Float32x4, offsetof(UiVertex, border), 6},
             {F::Float32x4, offsetof(UiVertex, clip), 7},
             {F::Float32x4, offsetof(UiVertex, flags), 8}}};
}

// Builds the UI's own pipeline as well as those of materials. All share the vertex shader, the
// vertex layout and the view group at index 0; only the fragment module, the group at index 1 and
// the blending vary. Each failure is logged under the label and gives an empty result, which the
// callers cache.
std::optional<gpu::RenderPipeline> make_pipeline(UiDrawState& s, WindowOverlayContext& ctx,
                                                 const std::string& label, const std::string& fragment_module,
                                                 const gpu::BindGroupLayout& group1, AlphaMode mode) {
    auto vs = ctx.composer.compose("engine::ui_vertex");
    if (!vs) {
        log::warn(TARGET, "[UI] {}: {}", label, vs.error().message());
        return std::nullopt;
    }
    auto fs = ctx.composer.compose(fragment_module);
    if (!fs) {
        log::warn(TARGET, "[UI] {}: {}", label, fs.error().message());
        return std::nullopt;
    }
    auto vm = ctx.device.create_shader_module({label, gpu::ShaderStage::Vertex, std::move(*vs)});
    auto fm = ctx.device.create_shader_module({label, gpu::ShaderStage::Fragment, std::move(*fs)});
    if (!vm || !fm) {
        log::warn(TARGET, "[UI] {}: {}", label, (!vm ? vm.error() : fm.error()).message());
        return std::nullopt;
    }
    gpu::RenderPipelineDescriptor d;
    d.label = label;
    d.bind_group_layouts = {s.view_layout, group1};
    d.vertex = *vm;
    d.vertex_buffers = {vertex_layout()};
    d.fragment = gpu::FragmentState{*fm, {gpu::ColorTargetState(ctx.format, blend_for(mode))}};
    // A node with a negative scale is still drawn, since QuadBuilder reorders the corners, and no
    // winding has to be kept for culling.
    d.primitive.cull_mode = gpu::CullMode::None;
    auto p = ctx.device.create_render_pipeline(d);
    if (!p) {
        log::warn(TARGET, "[UI] {}: {}", label, p.error().message());
        return std::nullopt;
    }
    return *p;
}

// Built on first use and remembered even when it fails, so null is a lasting answer until
// init_state resets the flag for another device.
const gpu::RenderPipeline* main_pipeline(UiDrawState& s, WindowOverlayContext& ctx) {
    if (!s.pipeline_tried) {
        s.pipeline_tried = true;
        s.pipeline = make_pipeline(s, ctx, "ui", "engine::ui_fragment", s.texture_layout, AlphaMode::Blend);
    }
    return s.pipeline ? &*s.pipeline : nullptr;
}

// Compiles a pipeline the first time a type is drawn with a given alpha mode. Materials of one
// type that use the same mode share it. The binder's layout must be ready; draw_ui ensures this by
// emitting material quads only when it is.
const gpu::RenderPipeline* material_pipeline(UiDrawState& s, WindowOverlayContext& ctx, UiMaterialType& t,
                                             AlphaMode mode) {
    auto key = static_cast<int>(mode);
    if (auto it = t.pipelines.find(key); it != t.pipelines.end()) return it->second ? &*it->second : nullptr;
    auto& slot = t.pipelines[key];
    slot = make_pipeline(s, ctx, t.hooks.info.name, t.hooks.info.fragment_module, t.binder.layout(), mode);
    return slot ? &*slot : nullptr;
}

// ---- UI materials ------------------------------------------------------------

// The same preparation as mesh materials: uniforms written in place,
// textures and storage buffers bound, groups rebuilt when they change.
void extract_materials(World& world, UiDrawState& s, WindowOverlayContext& ctx) {
    for (auto& t : s.types) {
        s.changed.clear();
        t.hooks.changed(world, s.changed);
        if (!t.binder.ensure_layout(ctx.device, ctx.composer, t.hooks.info.modules)) continue;
        for (auto& [key, data] : s.changed) {
            if (!data) {
                t.materials.erase(key);
                continue;
            }
            auto& pm = t.materials[key];
            t.binder.update(ctx.device, pm.bindings, data->values);
            pm.alpha_mode = data->alpha_mode;
        }
        // Runs for every prepared material, not just the changed ones, since a texture it refers
        // to can become available or be replaced without the material itself changing.
        for (auto& [key, pm] : t.materials) t.binder.bind(ctx.device, pm.bindings, ctx.resources);
    }
}

// ---- quads -------------------------------------------------------------------

// A rectangle of a node in node-centred physical pixels with the texture uv
// at its two corners, plus what the fragment stage needs to shape it.
struct QuadSpec {
    glm::vec2 min, max;        // node-centred
    glm::vec2 uv_min, uv_max;  // at min and max
    glm::vec4 color;
    glm::vec2 shape_centre{0.0f};  // node-centred centre of the shaping box
    glm::vec2 half{NO_SHAPE};
    glm::vec4 radius{0.0f};
    glm::vec4 border{0.0f};
    bool textured = false;
    bool snap = false;  // round the window position to whole pixels (glyphs)
};

// Appends quads to the frame's vertex list and keeps the command list in step. Call set_node
// before the first add for each node: add reads the stored transform, clip and alignment. The
// transform is kept as a pointer and must outlive those calls.
class QuadBuilder {
  public:
    QuadBuilder(UiDrawState& s) : s_(s) {}

    void set_node(const UiGlobalTransform& t, const std::optional<UiClipRect>& clip) {
        t_ = &t;
        if (clip)
            clip_ = *clip;
        else
            clip_ = UiClipRect{glm::vec2(-NO_CLIP), glm::vec2(NO_CLIP)};
        // True when the matrix has no rotation or shear, only scale and translation. Only then
        // does a quad stay a rectangle along the window axes, so that cutting it with min and max
        // is exact.
        axis_aligned_ = t.matrix[0][1] == 0.0f && t.matrix[1][0] == 0.0f;
    }

    // Transforms, mirrors, snaps and clips one rectangle, then writes it as two triangles. It
    // returns early for a rectangle that is empty or lies outside the clip, before push_command is
    // called, so a rejected quad opens no batch.
    void add(const QuadSpec& q, const Source& source) {
        // The negated comparisons also reject NaN sizes, which would pass a plain test for zero or
        // less.
        if (!(q.max.x > q.min.x && q.max.y > q.min.y) || clip_.empty()) return;
        glm::vec2 p0 = t_->transform_point(q.min), p1 = t_->transform_point(q.max);
        glm::vec2 uv0 = q.uv_min, uv1 = q.uv_max;
        glm::vec2 l0 = q.min - q.shape_centre, l1 = q.max - q.shape_centre;
        // Negative scales mirror the quad; keep p0 the window minimum.
        for (int a = 0; a < 2; ++a)
            if (p0[a] > p1[a]) {
                // Uv and shape coordinates are swapped along with the position, so each corner
                // keeps its own values. With a scale of -1 in x the left window edge gets the
                // right edge's uv, and the picture appears mirrored.
                std::swap(p0[a], p1[a]);
                std::swap(uv0[a], uv1[a]);
                std::swap(l0[a], l1[a]);
            }
        if (!(p1.x > p0.x && p1.y > p0.y)) return;  // collapsed by the transform (or not finite)
        // Both corners move by the same amount, so the glyph keeps its size. Rounding each corner
        // by itself could stretch it by a pixel: 10.4 to 18.6 would become 10 to 19.
        if (q.snap) {
            glm::vec2 r = glm::round(p0) - p0;
            p0 += r;
            p1 += r;
        }
        if (axis_aligned_) {
            // Cut to the clip, moving uv and shape coordinates along.
            glm::vec2 c0 = glm::max(p0, clip_.min), c1 = glm::min(p1, clip_.max);
            if (!(c1.x > c0.x && c1.y > c0.y)) return;
            glm::vec2 span = p1 - p0;
            // The fractions of the quad's span that remain visible. For a quad from 0 to 100 with
            // a clip starting at 25, f0.x is 0.25: a uv of 0 to 1 then starts at 0.25, and local
            // starts at -25 instead of -50. As `half` is left alone, rounded corners stay where
            // the whole node has them.
            glm::vec2 f0 = (c0 - p0) / span, f1 = (c1 - p0) / span;
            glm::vec2 nuv0 = uv0 + (uv1 - uv0) * f0, nuv1 = uv0 + (uv1 - uv0) * f1;
            glm::vec2 nl0 = l0 + (l1 - l0) * f0, nl1 = l0 + (l1 - l0) * f1;
            p0 = c0;
            p1 = c1;
            uv0 = nuv0;
            uv1 = nuv1;
            l0 = nl0;
            l1 = nl1;
        }
        // Must come before the vertices are appended, because a new command takes the current
        // vertex count as its first index.
        push_command(source);
        UiVertex v{};
        v.color = q.color;
        v.half = q.half;
        v.radius = q.radius;
        v.border = q.border;
        v.clip = glm::vec4(clip_.min, clip_.max);
        // Flat rectangles and glyphs have neither radius nor border, so their second flag stays 0.
        bool shaped = glm::any(glm::greaterThan(q.radius, glm::vec4(0.0f))) ||
                      glm::any(glm::greaterThan(q.border, glm::vec4(0.0f)));
        v.flags = glm::vec4(q.textured ? 1.0f : 0.0f, shaped ? 1.0f : 0.0f, 0.0f, 0.0f);
        auto corner = [&](int cx, int cy) {
            UiVertex c = v;
            c.position = {cx ? p1.x : p0.x, cy ? p1.y : p0.y};
            c.uv = {cx ? uv1.x : uv0.x, cy ? uv1.y : uv0.y};
            c.local = {cx ? l1.x : l0.x, cy ? l1.y : l0.y};
            s_.quads.push_back(c);
        };
        // Two triangles without an index buffer: top left, top right, bottom right, then top left,
        // bottom right, bottom left. The count of 6 added below must match.
        corner(0, 0);
        corner(1, 0);
        corner(1, 1);
        corner(0, 0);
        corner(1, 1);
        corner(0, 1);
        s_.commands.back().count += 6;
    }

  private:
    // Makes the last command one that can hold a quad of this source. For a background, image A, a
    // border and glyphs, the background opens a batch without a texture, A claims it, the border
    // joins, and the glyphs open a second batch. Only the last command is ever extended, which
    // preserves stacking order.
    void push_command(const Source& source) {
        auto first = static_cast<std::uint32_t>(s_.quads.size());
        if (!s_.commands.empty()) {
            auto& last = s_.commands.back();
            // A material batch has its own pipeline, so quads without a texture cannot join it or
            // be claimed by it. Only the identical material continues such a batch.
            bool last_material = last.source.kind == Source::Kind::Material;
            bool material = source.kind == Source::Kind::Material;
            if (!last_material && !material) {
                if (source.kind == Source::Kind::None || last.source == source) return;
                if (last.source.kind == Source::Kind::None) {
                    last.source = source;
                    return;
                }
            } else if (last.source == source) {
                return;
            }
        }
        s_.commands.push_back({source, first, 0});
    }

    UiDrawState& s_;
    const UiGlobalTransform* t_ = nullptr;
    UiClipRect clip_;
    bool axis_aligned_ = true;
};

// The pieces of a nine-slice (or one piece when stretched), in node-centred
// coordinates with uv in image pixels.
void add_image(QuadBuilder& qb, const ImageNode& image, const ComputedNode& node, glm::vec2 texture_size,
               const QuadSpec& base, const Source& source) {
    // Without a rect the whole texture is used. Both are in image pixels; `flip` divides by the
    // texture size at the end.
    ImageRect rect = image.rect.value_or(ImageRect{glm::vec2(0.0f), texture_size});
    glm::vec2 half = node.size * 0.5f;
    auto flip = [&](glm::vec2 p) {
        // Mirrors a coordinate within the rect, not within the texture: in a rect from 10 to 30, x
        // = 10 becomes 30 and x = 14 becomes 26. Applied to both corners, this reverses the
        // sampling direction while the quad stays in place.
        if (image.flip_x) p.x = rect.min.x + rect.max.x - p.x;
        if (image.flip_y) p.y = rect.min.y + rect.max.y - p.y;
        return p / texture_size;
    };
    if (image.image_mode == NodeImageMode::Stretch) {
        QuadSpec q = base;
        q.min = -half;
        q.max = half;
        q.uv_min = flip(rect.min);
        q.uv_max = flip(rect.max);
        qb.add(q, source);
        return;
    }
    const auto& sl = image.slicer;
    glm::vec2 src = glm::max(rect.size(), glm::vec2(0.0f));
    // A negative, NaN or infinite border counts as no border, so it cannot spoil the proportional
    // fit below.
    auto finite_pos = [](float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; };
    float l = finite_pos(sl.left), r = finite_pos(sl.right), t = finite_pos(sl.top),
          b = finite_pos(sl.bottom);
    // Two opposite borders longer than `room` share it in proportion.
    auto fit = [](float& a, float& c, float room) {
        // With borders of 30 and 10 in a room of 20, k is 0.5 and they become 15 and 5. The second
        // condition avoids dividing by zero when both are 0.
        if (a + c > room && a + c > 0) {
            float k = room / (a + c);
            a *= k;
            c *= k;
        }
    };
    // Borders wider than the source share it.
    fit(l, r, src.x);
    fit(t, b, src.y);
    // One image pixel of border covers one logical pixel on screen. An inverse scale factor of 0.5
    // gives a scale of 2, so a border of 8 image pixels is 16 physical pixels wide. A factor of
    // zero or less falls back to 1.
    float scale = node.inverse_scale_factor > 0.0f ? 1.0f / node.inverse_scale_factor : 1.0f;
    glm::vec2 size = node.size;
    float tl = l * scale, tr = r * scale, tt = t * scale, tb = b * scale;
    // Corners shrink evenly when the node is smaller than two of them.
    fit(tl, tr, size.x);
    fit(tt, tb, size.y);
    // Four cut positions along each axis bound three columns and three rows. A node 100 wide with
    // borders of 16 gets -50, -34, 34 and 50. The source cuts follow the same pattern, so the
    // corners keep their proportions and only the middle stretches.
    const float dx[4] = {-half.x, -half.x + tl, half.x - tr, half.x};
    const float dy[4] = {-half.y, -half.y + tt, half.y - tb, half.y};
    const float sx[4] = {rect.min.x, rect.min.x + l, rect.max.x - r, rect.max.x};
    const float sy[4] = {rect.min.y, rect.min.y + t, rect.max.y - b, rect.max.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !sl.draw_center) continue;
            // Each piece inherits the shaping box of the whole node from `base`, so a border
            // radius rounds the node's outer corners and not those of each piece. Pieces of zero
            // width or height are dropped by add.
            QuadSpec q = base;
            q.min = {dx[i], dy[j]};
            q.max = {dx[i + 1], dy[j + 1]};
            q.uv_min = flip({sx[i], sy[j]});
            q.uv_max = flip({sx[i + 1], sy[j + 1]});
            qb.add(q, source);
        }
}

// Finds or creates the cache entry and marks it as used in this frame. Entries of a std::map do
// not move when others are inserted, so commands can hold the returned pointer while more atlases
// are added.
AtlasTexture* atlas_texture(UiDrawState& s, const std::shared_ptr<text::FontFace>& face,
                            std::int32_t pixel_size) {
    auto& a = s.atlases[{face.get(), pixel_size}];
    if (!a.face) a.face = face;
    a.last_used = s.frame;
    return &a;
}

// Uploads a used atlas that changed; false when it has no texture to draw with.
bool upload_atlas(UiDrawState& s, WindowOverlayContext& ctx, text::FontAtlasSet& set, AtlasTexture& a,
                  std::int32_t pixel_size) {
    auto& atlas = set.atlas(a.face, pixel_size);
    bool resized = !a.texture || a.width != atlas.width() || a.height != atlas.height();
    // An atlas with the same size and no new glyphs costs nothing here.
    if (!resized && !atlas.dirty()) return true;
    auto rgba = atlas.to_rgba();
    if (resized) {
        // Coverage in alpha under white, not sRGB-decoded: it is a fraction.
        auto tex = ctx.device.create_texture_with_data(
            {"ui glyphs", atlas.width(), atlas.height(), 1, gpu::TextureFormat::Rgba8Unorm,
             gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst},
            rgba);
        if (!tex) {
            if (!std::exchange(a.warned, true))
                log::warn(TARGET, "[UI] glyph atlas {}x{}: {}", atlas.width(), atlas.height(),
                          tex.error().message());
            return false;
        }
        auto group =
            ctx.device.create_bind_group({"ui glyphs", s.texture_layout, {{0, *tex}, {1, s.atlas_sampler}}});
        if (!group) return false;
        // The texture, group and size are replaced together, and only after both objects were
        // created, so the recorded size always describes the texture held.
        a.texture = *tex;
        a.group = *group;
        a.width = atlas.width();
        a.height = atlas.height();
    } else if (auto r = ctx.device.write_texture(a.texture, 0, 0, 0, a.width, a.height, rgba); !r) {
        if (!std::exchange(a.warned, true))
            log::warn(TARGET, "[UI] glyph atlas upload: {}", r.error().message());
        return false;
    }
    // Reached only after a successful upload. A failed one leaves the atlas dirty, so the next
    // frame that uses it tries again, while `warned` keeps the log to one message.
    atlas.clear_dirty();
    return true;
}

// Returns null when the context has no GPU image for the id or the group cannot be created; the
// caller then skips that batch.
const gpu::BindGroup* image_group(UiDrawState& s, WindowOverlayContext& ctx, AssetId<Image> id) {
    auto view = ctx.image(id);
    if (!view) return nullptr;
    auto& g = s.image_groups[id];
    g.last_used = s.frame;
    if (!g.group || g.generation != view->generation || !g.texture.same_as(view->texture)) {
        auto group = ctx.device.create_bind_group(
            {"ui image", s.texture_layout, {{0, view->texture}, {1, view->sampler}}});
        if (!group) return nullptr;
        g.group = *group;
        g.generation = view->generation;
        g.texture = view->texture;
    }
    return &g.group;
}

// Makes the current vertex buffer hold at least `bytes`. It at least doubles on growth, starting
// from 64 KiB: 100 quads need 600 * 112 = 67200 bytes, and the next growth allocates at least
// 134400. Old contents are not copied, because draw_ui rewrites all vertices.
bool ensure_vertices(UiDrawState& s, WindowOverlayContext& ctx, std::uint64_t bytes) {
    if (bytes <= s.vertex_capacity && s.vertices) return true;
    std::uint64_t cap =
        std::max<std::uint64_t>(s.vertex_capacity * 2, std::max<std::uint64_t>(bytes, 64 * 1024));
    auto b =
        ctx.device.create_buffer({"ui vertices", cap, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    if (!b) {
        log::warn(TARGET, "[UI] vertex buffer of {} bytes: {}", cap, b.error().message());
        return false;
    }
    s.vertices = *b;
    s.vertex_capacity = cap;
    return true;
}

// Borrows pointers to the world's components for the length of one draw_ui call, so that sorting
// moves small records and not the components.
struct NodeRef {
    std::uint32_t stack;
    Entity entity;
    const ComputedNode* node;
    const UiGlobalTransform* transform;
};

// Draws one frame of the UI. The result tells the caller whether the pass ran: false when there is
// nothing to draw or a needed GPU step failed.
bool draw_ui(World& world, WindowOverlayContext& ctx) {
    auto* sp = world.get_resource_mut_untracked<UiDrawState>();
    if (!sp) return false;
    auto& s = *sp;
    std::vector<NodeRef> nodes;
    for (auto [e, node, transform] : query<Entity, const ComputedNode&, const UiGlobalTransform&>(world))
        if (node.visible && node.size.x > 0.0f && node.size.y > 0.0f)
            nodes.push_back({node.stack_index, e, &node, &transform});
    // With material types registered the work goes on even without nodes, so that
    // extract_materials still takes in their changes.
    if (nodes.empty() && s.types.empty()) return false;
    if (!init_state(s, ctx)) return false;
    const auto started = std::chrono::steady_clock::now();
    ++s.frame;
    extract_materials(world, s, ctx);
    if (nodes.empty()) return false;
    // Lower stack indices are drawn first and so end up underneath. The sort is stable, so nodes
    // with equal indices keep the order the query gave them.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const NodeRef& a, const NodeRef& b) { return a.stack < b.stack; });

    std::unordered_map<Entity, std::pair<std::uint32_t, std::uint64_t>> material_of;
    {
        std::vector<std::pair<Entity, std::uint64_t>> ents;
        for (std::uint32_t ti = 0; ti < s.types.size(); ++ti) {
            ents.clear();
            s.types[ti].hooks.entities(world, ents);
            // Maps an entity to its type index and material key. If an entity has materials of
            // several types, the one registered last wins.
            for (const auto& [e, key] : ents) material_of[e] = {ti, key};
        }
    }

    auto* atlas_set = world.get_resource_mut_untracked<text::FontAtlasSet>();
    const auto* images = world.get_resource<Assets<Image>>();
    s.quads.clear();
    s.commands.clear();
    QuadBuilder qb(s);
    std::vector<std::pair<AtlasTexture*, std::int32_t>> used_atlases;
    for (const auto& n : nodes) {
        const ComputedNode& node = *n.node;
        const auto* clip = world.get<CalculatedClip>(n.entity);
        // A node without CalculatedClip is passed on as unclipped.
        qb.set_node(*n.transform, clip ? std::optional<UiClipRect>(clip->clip) : std::nullopt);
        glm::vec2 half = node.size * 0.5f;
        // Coordinates are centred on the node, so a node of 200 by 80 spans -100 to 100 and -40 to
        // 40. The same half size serves as the shaping box for everything but the glyphs.
        QuadSpec box;
        box.min = -half;
        box.max = half;
        box.half = half;
        box.radius = node.border_radius;

        if (const auto* bg = world.get<BackgroundColor>(n.entity); bg && bg->color.a > 0.0) {
            QuadSpec q = box;
            q.color = linear_color(bg->color);
            qb.add(q, {});
        }
        if (const auto* bc = world.get<BorderColor>(n.entity);
            bc && bc->color.a > 0.0 && glm::any(glm::greaterThan(node.border, glm::vec4(0.0f)))) {
            QuadSpec q = box;
            q.color = linear_color(bc->color);
            // A nonzero border on the quad is what turns a filled box into a ring. Negative widths
            // are raised to 0 so that only real borders take part.
            q.border = glm::max(node.border, glm::vec4(0.0f));
            qb.add(q, {});
        }
        if (const auto* img = world.get<ImageNode>(n.entity); img && img->color.a > 0.0) {
            auto id = img->image.id();
            // Not loaded yet: nothing rather than a white flash.
            bool loaded = images && images->contains(id);
            if (loaded)
                if (auto view = ctx.image(id)) {
                    glm::vec2 tex_size(static_cast<float>(view->texture.width()),
                                       static_cast<float>(view->texture.height()));
                    QuadSpec q = box;
                    q.color = linear_color(img->color);
                    q.textured = true;
                    Source src;
                    src.kind = Source::Kind::Image;
                    src.image = id;
                    add_image(qb, *img, node, tex_size, q, src);
                }
        }
        if (auto m = material_of.find(n.entity); m != material_of.end()) {
            auto& t = s.types[m->second.first];
            auto pm = t.materials.find(m->second.second);
            // A material whose layout or bind group is not ready yet is left out, and the node's
            // other parts are still drawn.
            if (t.binder.ready() && pm != t.materials.end() && pm->second.bindings.group) {
                QuadSpec q = box;
                q.color = glm::vec4(1.0f);
                // The uv spans the whole node from 0 to 1, so a material's shader can place its
                // effect without knowing the node's size.
                q.uv_min = glm::vec2(0.0f);
                q.uv_max = glm::vec2(1.0f);
                Source src;
                src.kind = Source::Kind::Material;
                src.type = m->second.first;
                src.material = m->second.second;
                qb.add(q, src);
            }
        }
        const auto* text = world.get<Text>(n.entity);
        const auto* layout = world.get<ComputedTextLayout>(n.entity);
        if (text && layout && atlas_set && text->color.a > 0.0 && !layout->layout.glyphs.empty()) {
            // The content box's top left: x of border and padding is the left side, z the top. For
            // a node of 100 by 40 with a border of 1 and padding of 8, the origin is (-41, -11).
            glm::vec2 origin =
                -half + glm::vec2(node.border.x + node.padding.x, node.border.z + node.padding.z);
            glm::vec4 color = linear_color(text->color);
            for (const auto& g : layout->layout.glyphs) {
                if (g.face >= layout->faces.size() || !layout->faces[g.face]) continue;
                const auto& face = layout->faces[g.face];
                auto& atlas = atlas_set->atlas(face, layout->pixel_size);
                // Glyphs without pixels, such as a space, produce no quad.
                auto ag = atlas.glyph(g.glyph);
                if (!ag || ag->width == 0 || ag->height == 0) continue;
                AtlasTexture* at = atlas_texture(s, face, layout->pixel_size);
                // Text runs usually stay in one atlas, so comparing with the last entry avoids
                // most repeats; the sort and unique after the loop remove the rest.
                if (used_atlases.empty() || used_atlases.back().first != at)
                    used_atlases.emplace_back(at, layout->pixel_size);
                QuadSpec q;
                // The baseline is rounded before the glyph's offset is applied, so all glyphs of a
                // line sit on the same pixel row. `top` is measured upwards from the baseline:
                // with a baseline of 20 and a top of 11, the quad starts 9 pixels below the
                // origin.
                q.min = origin + glm::vec2(std::round(g.x) + static_cast<float>(ag->left),
                                           std::round(g.baseline) - static_cast<float>(ag->top));
                q.max = q.min + glm::vec2(static_cast<float>(ag->width), static_cast<float>(ag->height));
                // Atlas pixels for now; divided by the atlas size once every
                // glyph of the frame is packed (the atlas may grow).
                q.uv_min = glm::vec2(static_cast<float>(ag->x), static_cast<float>(ag->y));
                q.uv_max =
                    q.uv_min + glm::vec2(static_cast<float>(ag->width), static_cast<float>(ag->height));
                q.color = color;
                q.textured = true;
                q.snap = true;
                Source src;
                src.kind = Source::Kind::Atlas;
                src.atlas = at;
                qb.add(q, src);
            }
        }
    }

    // Glyph atlases: upload what changed, then normalise the glyphs' uv.
    std::sort(used_atlases.begin(), used_atlases.end());
    // Removing neighbours that are equal works only on the sorted list. After this, each used
    // atlas is uploaded once.
    used_atlases.erase(std::unique(used_atlases.begin(), used_atlases.end()), used_atlases.end());
    std::vector<AtlasTexture*> broken;
    for (auto& [at, px] : used_atlases)
        if (!upload_atlas(s, ctx, *atlas_set, *at, px)) broken.push_back(at);
    for (auto& c : s.commands) {
        if (c.source.kind != Source::Kind::Atlas) continue;
        // Runs after the uploads, because upload_atlas sets the width and height of a new or grown
        // atlas. Pixel 64 in an atlas 256 wide becomes 0.25. The lower bound of 1 avoids dividing
        // by zero when the first upload failed.
        glm::vec2 inv(1.0f / static_cast<float>(std::max(c.source.atlas->width, 1u)),
                      1.0f / static_cast<float>(std::max(c.source.atlas->height, 1u)));
        // Covers quads without a texture that joined the batch too; their uv is not sampled, so
        // scaling it has no effect.
        for (std::uint32_t i = c.first; i < c.first + c.count; ++i) s.quads[i].uv *= inv;
    }
    // Entries used in this frame carry the current frame number and are kept, so the atlas
    // pointers in the commands stay valid for the pass below.
    std::erase_if(s.atlases,
                  [&](const auto& kv) { return s.frame - kv.second.last_used > ATLAS_KEEP_FRAMES; });
    // A group not used this frame goes at once when its image left the GPU or
    // has another texture now: it alone would keep the old texture alive.
    std::erase_if(s.image_groups, [&](const auto& kv) {
        const ImageGroup& g = kv.second;
        if (g.last_used == s.frame) return false;
        if (s.frame - g.last_used > ATLAS_KEEP_FRAMES) return true;
        const auto view = ctx.image(kv.first);
        return !view || !g.texture.same_as(view->texture);
    });

    const gpu::RenderPipeline* pipeline = main_pipeline(s, ctx);
    if (!s.quads.empty()) {
        std::uint64_t bytes = s.quads.size() * std::uint64_t{sizeof(UiVertex)};
        // Buffer and capacity must change places together, since ensure_vertices decides from the
        // capacity whether the buffer now current is large enough.
        std::swap(s.vertices, s.spare_vertices);
        std::swap(s.vertex_capacity, s.spare_vertex_capacity);
        if (!ensure_vertices(s, ctx, bytes)) return false;
        if (!ctx.device.write_buffer(s.vertices, 0, std::as_bytes(std::span(s.quads)))) return false;
    }
    glm::vec4 view(static_cast<float>(ctx.width), static_cast<float>(ctx.height), 0.0f, 0.0f);
    // An empty written_view also compares as different, so the size is written on the first frame
    // and again after a failed write.
    if (s.written_view != view) {
        if (ctx.device.write_buffer(s.view_buffer, 0, std::as_bytes(std::span(&view, 1))))
            s.written_view = view;
        else
            s.written_view.reset();
    }

    gpu::RenderPassDescriptor pd;
    pd.label = "ui";
    gpu::ColorAttachment ca;
    // Keeps the picture when something was already drawn to the window; otherwise this pass is the
    // first and clears it. That is also why the pass runs when no quad survived clipping.
    ca.load = ctx.window_drawn ? gpu::LoadOp::Load : gpu::LoadOp::Clear;
    ca.clear_value = ctx.clear_color;
    pd.color = ca;
    if (ctx.begin_pass) pd.timer = ctx.begin_pass("ui");
    auto pass = ctx.device.begin_render_pass(pd);
    if (!pass) {
        log::warn(TARGET, "[UI] pass: {}", pass.error().message());
        return false;
    }
    pass->set_viewport({0, 0, static_cast<float>(ctx.width), static_cast<float>(ctx.height), 0, 1});
    for (const auto& c : s.commands) {
        if (c.count == 0) continue;
        // The defaults suit a batch without a texture: the UI pipeline with the white texel. The
        // switch replaces them where a source needs something else.
        const gpu::RenderPipeline* p = pipeline;
        const gpu::BindGroup* group = &s.white_group;
        switch (c.source.kind) {
            case Source::Kind::None:
                break;
            case Source::Kind::Image:
                group = image_group(s, ctx, c.source.image);
                break;
            case Source::Kind::Atlas:
                // An atlas whose upload failed this frame is skipped, as its texture may be absent
                // or lack the glyphs just packed.
                group = std::find(broken.begin(), broken.end(), c.source.atlas) == broken.end()
                            ? &c.source.atlas->group
                            : nullptr;
                break;
            case Source::Kind::Material: {
                auto& t = s.types[c.source.type];
                // The key must exist, or `at` throws. It does, because the quad was only emitted
                // after finding it and materials are erased only in extract_materials, earlier in
                // the frame.
                auto& pm = t.materials.at(c.source.material);
                p = material_pipeline(s, ctx, t, pm.alpha_mode);
                group = &pm.bindings.group;
                break;
            }
        }
        // A batch without a pipeline or bind group is left out, and the others are still drawn.
        if (!p || !group || !*group) continue;
        pass->set_pipeline(*p);
        (void)pass->set_bind_group(0, s.view_group);
        (void)pass->set_bind_group(1, *group);
        (void)pass->set_vertex_buffer(0, s.vertices);
        if (auto r = pass->draw(c.count, 1, c.first); !r) {
            log::warn(TARGET, "[UI] draw failed: {}", r.error().message());
            continue;
        }
        ++ctx.stats.draw_calls;
        ctx.stats.triangles += c.count / 3;
    }
    pass->end();
    // Reports CPU milliseconds since just after init_state, so material preparation, quad building
    // and uploads count as well as recording the pass.
    if (ctx.end_pass) ctx.end_pass("ui", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    return true;
}

}  // namespace

namespace detail {

// Adds a material type to the drawing state, creating the state if needed, so it can be called
// before or after build_ui_draw.
void register_ui_material_type(App& app, UiMaterialTypeHooks hooks) {
    auto& s = app.world().init_resource<UiDrawState>();
    UiMaterialType t;
    // The binder is built from the hooks' info before the hooks are moved into the type; the other
    // way round it would read a moved-from object.
    t.binder = MaterialBinder(hooks.info.name, hooks.info.bindings, TARGET, "[UI]");
    t.hooks = std::move(hooks);
    s.types.push_back(std::move(t));
}

// Appends to `out` without clearing it. An entity that has materials of two types appears twice,
// and without a drawing state nothing is added.
void ui_material_entities(World& world, std::vector<Entity>& out) {
    auto* s = world.get_resource_mut_untracked<UiDrawState>();
    if (!s) return;
    std::vector<std::pair<Entity, std::uint64_t>> ents;
    for (auto& t : s->types) {
        ents.clear();
        t.hooks.entities(world, ents);
        for (const auto& [e, key] : ents) out.push_back(e);
    }
}

// Ensures the state exists, then registers draw_ui as the window overlay, which looks the state up
// in the world on every call.
void build_ui_draw(App& app) {
    app.init_resource<UiDrawState>();
    add_window_overlay(app, draw_ui);
}

}  // namespace detail

}  // namespace engine
