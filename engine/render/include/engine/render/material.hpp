#pragma once
// Materials. A material type describes its shaders and its bind-group
// layout once (`static MaterialInfo info()`); each value hands the renderer
// what sits at each binding (`bind`). Rewriting uniform values is a queue
// write into the same buffer; only textures or storage buffers changing
// rebuild the bind group.
//
//   struct Glow {
//       glm::vec4 color;
//       static engine::MaterialInfo info();  // shaders, bindings (group 1)
//       void bind(engine::MaterialValues& v) const { v.uniform(0, color); v.texture(1, image); }
//       engine::MaterialProperties properties() const;
//   };
//   app.add_plugins(engine::MaterialPlugin<Glow>{});

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/query.hpp"
#include "engine/gpu/device.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"

#include <glm/glm.hpp>

#include <array>
#include <concepts>
#include <cstring>
#include <span>
#include <type_traits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Bytes a material reads as a read-only storage buffer (pose palettes).
// Rewriting the bytes at the same size is a queue write into the same buffer.
struct ShaderStorageBuffer {
    std::vector<std::byte> data;
};

// Blend: alpha blending; Add: colour × alpha added; Multiply: destination ×
// colour; Premultiplied: colour already multiplied by alpha; Mask: alpha
// below the cutoff is discarded, the rest is opaque; Lighten: the light Add
// would add, but only where it is brighter than the destination, channel by
// channel (the destination's alpha stays), so layers of it over one spot
// never show more than the brightest. Shaders see ALPHA_ADD for Lighten as
// well as ALPHA_LIGHTEN: its light is made as Add's is.
enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend, Add, Multiply, Premultiplied, Lighten };

inline bool is_transparent(AlphaMode m) { return m != AlphaMode::Opaque && m != AlphaMode::Mask; }
// Whether the mode gives light (adds or lightens) rather than covering.
inline bool gives_light(AlphaMode m) { return m == AlphaMode::Add || m == AlphaMode::Lighten; }

struct MaterialProperties {
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;
    gpu::CullMode cull_mode = gpu::CullMode::Back;
    gpu::DepthBiasState depth_bias;
    bool depth_write = true;  // transparent modes never write depth
    // Extra shader defs for this value (one pipeline per distinct set).
    std::vector<gpu::ShaderDef> shader_defs;
};

// One entry of a material's bind group (group 1 in its shaders).
struct MaterialBinding {
    enum class Kind : std::uint8_t { Uniform, Texture, Sampler, StorageBuffer };
    std::uint32_t binding = 0;
    Kind kind = Kind::Uniform;
    gpu::ShaderStages visibility = gpu::ShaderStages::VertexFragment;
    // Uniform: the block's size in bytes (std140).
    std::uint64_t size = 0;
    // Texture: UnfilterableFloat for textures read with texel loads.
    gpu::TextureSampleType sample_type = gpu::TextureSampleType::Float;
    // Texture: absent or not yet on the GPU makes the material wait (its
    // meshes are not drawn) instead of binding the 1x1 white fallback image.
    bool required = false;
    // Sampler: the texture binding whose image's sampler this is (the GL
    // back end pairs a sampler with the texture right before it).
    std::uint32_t texture_binding = 0;
    bool filtering = true;

    static MaterialBinding uniform(std::uint32_t b, std::uint64_t size) {
        MaterialBinding m;
        m.binding = b;
        m.size = size;
        return m;
    }
    static MaterialBinding texture(std::uint32_t b, bool required = false,
                                   gpu::TextureSampleType type = gpu::TextureSampleType::Float) {
        MaterialBinding m;
        m.binding = b;
        m.kind = Kind::Texture;
        m.required = required;
        m.sample_type = type;
        return m;
    }
    // The sampler of the image bound at binding b - 1.
    static MaterialBinding sampler(std::uint32_t b, bool filtering = true) {
        MaterialBinding m;
        m.binding = b;
        m.kind = Kind::Sampler;
        m.texture_binding = b > 0 ? b - 1 : 0;
        m.filtering = filtering;
        return m;
    }
    // Read-only; check RenderCapabilities before relying on it in the vertex stage.
    static MaterialBinding storage(std::uint32_t b) {
        MaterialBinding m;
        m.binding = b;
        m.kind = Kind::StorageBuffer;
        return m;
    }
};

struct MaterialInfo {
    std::string name;
    // Module names in the renderer's composer; the vertex module defaults to
    // the engine's mesh vertex shader.
    std::string vertex_module = "engine::mesh_vertex";
    std::string fragment_module;
    // Modules this material brings (name, GLSL source).
    std::vector<std::pair<std::string, std::string>> modules;
    std::vector<MaterialBinding> bindings;
};

// What one material value binds, by binding number.
class MaterialValues {
  public:
    void uniform_bytes(std::uint32_t binding, std::span<const std::byte> bytes) {
        uniforms_.emplace_back(binding, std::vector<std::byte>(bytes.begin(), bytes.end()));
    }
    template <class T>
    void uniform(std::uint32_t binding, const T& block) {
        static_assert(std::is_trivially_copyable_v<T>);
        uniform_bytes(binding, std::as_bytes(std::span(&block, 1)));
    }
    void texture(std::uint32_t binding, const std::optional<Handle<Image>>& image) {
        textures_.emplace_back(binding, image ? std::optional<AssetId<Image>>(image->id()) : std::nullopt);
    }
    void storage(std::uint32_t binding, const std::optional<Handle<ShaderStorageBuffer>>& buffer) {
        storage_.emplace_back(binding,
                              buffer ? std::optional<AssetId<ShaderStorageBuffer>>(buffer->id()) : std::nullopt);
    }

    const std::vector<std::pair<std::uint32_t, std::vector<std::byte>>>& uniforms() const { return uniforms_; }
    const std::vector<std::pair<std::uint32_t, std::optional<AssetId<Image>>>>& textures() const { return textures_; }
    const std::vector<std::pair<std::uint32_t, std::optional<AssetId<ShaderStorageBuffer>>>>& storage() const {
        return storage_;
    }

  private:
    std::vector<std::pair<std::uint32_t, std::vector<std::byte>>> uniforms_;
    std::vector<std::pair<std::uint32_t, std::optional<AssetId<Image>>>> textures_;
    std::vector<std::pair<std::uint32_t, std::optional<AssetId<ShaderStorageBuffer>>>> storage_;
};

// What a pipeline is specialised for.
struct MaterialPipelineKey {
    std::uint32_t attribute_mask = 0;  // bit n: the mesh has engine attribute id n
    // Every attribute of the mesh, ascending by id, with its vertex location.
    struct Attribute {
        std::uint32_t id = 0;
        gpu::VertexFormat format = gpu::VertexFormat::Float32x3;
        std::string name;
        std::uint32_t location = 0;
    };
    std::vector<Attribute> attributes;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    gpu::CullMode cull_mode = gpu::CullMode::Back;
    bool mirrored = false;  // negative-determinant world matrix or inverted culling
    gpu::TextureFormat target_format = gpu::TextureFormat::Rgba8UnormSrgb;
    std::vector<gpu::ShaderDef> shader_defs;
};

// A material's own pipeline key, as bytes (at most 32): values with equal
// keys share pipelines, and `specialize` gets the typed key back. A material
// opts in with a key type and two functions:
//
//   struct Effect {
//       std::uint8_t blend_key = 0;
//       using SpecializationKey = std::uint8_t;
//       SpecializationKey specialization_key() const { return blend_key; }
//       static void specialize(gpu::RenderPipelineDescriptor& d, const MaterialPipelineKey& k,
//                              SpecializationKey key);
//   };
struct SpecializationBytes {
    std::array<std::byte, 32> bytes{};
    std::uint8_t size = 0;
    bool operator==(const SpecializationBytes&) const = default;
};

namespace detail {

struct MaterialData {
    MaterialValues values;
    MaterialProperties properties;
    SpecializationBytes specialization;
};

struct MaterialEntity {
    Entity entity;
    AssetId<Mesh> mesh;
    std::uint64_t material = 0;
};

// What the renderer needs of one material type, without knowing the type.
struct MaterialTypeHooks {
    MaterialInfo info;
    // (key, data); absent data = the material is gone.
    std::function<void(World&, std::vector<std::pair<std::uint64_t, std::optional<MaterialData>>>&)> changed;
    std::function<void(World&, std::vector<MaterialEntity>&)> entities;
    // The storage of the type's MeshMaterial3d: the renderer reads its change
    // ticks and removals to keep last frame's items when nothing moved.
    std::function<StorageBase&(World&)> storage;
    std::function<void(gpu::RenderPipelineDescriptor&, const MaterialPipelineKey&, const SpecializationBytes&)>
        specialize;
};

void register_material_type(App& app, MaterialTypeHooks hooks);

// Small stable keys for the assets of one material type, and the drain of
// their asset events into (key, data) changes (absent data: the material is
// gone). Mesh and UI materials share it.
template <class M>
struct MaterialKeys {
    std::map<AssetId<M>, std::uint64_t> ids;
    std::uint64_t next = 1;
    std::uint64_t events = 0;  // read position in the AssetEvent<M> messages

    std::uint64_t key(AssetId<M> id) {
        auto [it, fresh] = ids.try_emplace(id, next);
        if (fresh) ++next;
        return it->second;
    }
    std::optional<std::uint64_t> find(AssetId<M> id) const {
        auto it = ids.find(id);
        return it == ids.end() ? std::nullopt : std::optional<std::uint64_t>(it->second);
    }
    template <class Data, class Make>
    void drain(World& world, std::vector<std::pair<std::uint64_t, std::optional<Data>>>& out, Make&& make) {
        const auto* assets = world.get_resource<Assets<M>>();
        if (!assets) return;
        for (const auto& ev : asset_events<M>(world, events)) {
            if (ev.kind == AssetEventKind::Unused) continue;
            const M* m = ev.kind == AssetEventKind::Removed ? nullptr : assets->get(ev.id);
            if (!m) {
                if (auto it = ids.find(ev.id); it != ids.end()) {
                    out.emplace_back(it->second, std::nullopt);
                    ids.erase(it);
                }
                continue;
            }
            out.emplace_back(key(ev.id), make(*m));
        }
    }
};

template <class M>
concept HasSpecialize = requires(gpu::RenderPipelineDescriptor& d, const MaterialPipelineKey& k) {
    M::specialize(d, k);
};

template <class M>
concept HasSpecializationKey = requires(const M& m) {
    typename M::SpecializationKey;
    { m.specialization_key() } -> std::convertible_to<typename M::SpecializationKey>;
};

template <class M>
SpecializationBytes specialization_of(const M& m) {
    SpecializationBytes out;
    if constexpr (HasSpecializationKey<M>) {
        using K = typename M::SpecializationKey;
        static_assert(std::is_trivially_copyable_v<K> && sizeof(K) <= sizeof(out.bytes),
                      "a specialisation key is a small trivially copyable value");
        // Keys are compared as bytes: padding would make equal keys differ.
        static_assert(std::has_unique_object_representations_v<K>,
                      "a specialisation key has no padding");
        const K key = m.specialization_key();
        std::memcpy(out.bytes.data(), &key, sizeof key);
        out.size = sizeof key;
    }
    return out;
}

template <class M>
void specialize_material(gpu::RenderPipelineDescriptor& d, const MaterialPipelineKey& k,
                         const SpecializationBytes& bytes) {
    if constexpr (HasSpecializationKey<M>) {
        typename M::SpecializationKey key{};
        std::memcpy(&key, bytes.bytes.data(), sizeof key);
        M::specialize(d, k, key);
    } else {
        M::specialize(d, k);
    }
}

}  // namespace detail

template <class M>
struct MeshMaterial3d {
    Handle<M> handle;
};

template <class M>
struct MaterialPlugin {
    void build(App& app) {
        app.init_asset<M>();
        auto keys = std::make_shared<detail::MaterialKeys<M>>();
        detail::MaterialTypeHooks hooks;
        hooks.info = M::info();
        hooks.changed = [keys](World& world, auto& out) {
            keys->drain(world, out, [](const M& m) {
                detail::MaterialData data;
                m.bind(data.values);
                data.properties = m.properties();
                data.specialization = detail::specialization_of(m);
                return data;
            });
        };
        hooks.entities = [keys](World& world, std::vector<detail::MaterialEntity>& out) {
            for (auto [e, mesh, mat] : query<Entity, const Mesh3d&, const MeshMaterial3d<M>&>(world))
                if (auto key = keys->find(mat.handle.id())) out.push_back({e, mesh.handle.id(), *key});
        };
        hooks.storage = [](World& world) -> StorageBase& { return world.storage<MeshMaterial3d<M>>(); };
        if constexpr (detail::HasSpecialize<M> || detail::HasSpecializationKey<M>)
            hooks.specialize = &detail::specialize_material<M>;
        detail::register_material_type(app, std::move(hooks));
    }
};

// The engine's material: base colour and texture, lit or unlit, emissive,
// alpha modes, vertex colours, an affine UV transform, fog on or off. Its
// light in Add and Lighten fades out near the camera (full from 6 units, none
// within 1; the shader module "engine::near_fade" that other materials import).
struct StandardMaterial {
    glm::vec4 base_color{1.0f};  // linear RGBA
    std::optional<Handle<Image>> base_color_texture;
    glm::vec3 emissive{0.0f};
    bool unlit = false;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;
    bool double_sided = false;
    std::optional<gpu::CullMode> cull_mode;  // absent: back unless double-sided
    bool fog_enabled = true;
    // uv' = uv_transform * (uv, 1)
    glm::mat3 uv_transform{1.0f};
    gpu::DepthBiasState depth_bias;

    static MaterialInfo info();
    void bind(MaterialValues& values) const;
    MaterialProperties properties() const;
};

// A material on top of another: the base's bindings and values plus the
// extension's (at binding numbers the base leaves free), and the extension's
// shader modules where it names them. The base decides the properties unless
// the extension adjusts them.
//
//   struct Outline { glm::vec4 color; static MaterialInfo info(); void bind(MaterialValues&) const; };
//   using OutlinedMaterial = ExtendedMaterial<StandardMaterial, Outline>;
template <class B, class E>
struct ExtendedMaterial {
    B base;
    E extension;

    static MaterialInfo info() {
        MaterialInfo i = B::info();
        MaterialInfo e = E::info();
        i.name = e.name.empty() ? i.name + "+extension" : e.name;
        if (!e.vertex_module.empty() && e.vertex_module != MaterialInfo{}.vertex_module) i.vertex_module = e.vertex_module;
        if (!e.fragment_module.empty()) i.fragment_module = e.fragment_module;
        i.modules.insert(i.modules.end(), e.modules.begin(), e.modules.end());
        i.bindings.insert(i.bindings.end(), e.bindings.begin(), e.bindings.end());
        return i;
    }
    void bind(MaterialValues& values) const {
        base.bind(values);
        extension.bind(values);
    }
    MaterialProperties properties() const {
        MaterialProperties p = base.properties();
        if constexpr (requires(const E& x, MaterialProperties& q) { x.adjust(q); }) extension.adjust(p);
        return p;
    }
};

template <class T>
void append_bytes(std::vector<std::byte>& out, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    auto at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

}  // namespace engine
