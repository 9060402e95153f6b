/*
 * Decides once per frame which portrait cameras must draw again, by comparing a 64-bit digest of
 * what each one sees with the digest stored for it before. request_portrait_redraws starts a
 * digest for each active camera from its own settings and lights, then walks the meshes once and
 * feeds each into the cameras that share a layer with it. Edits to an asset that leave its id
 * unchanged do not show in a digest, so they come in through asset events and set a touched flag.
 * Either signal turns on redraw in KeepLastImage, while PortraitRedrawMemory carries the digests
 * from frame to frame.
 */
#include "characters/portrait_redraw.hpp"

#include <cstring>
#include <span>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

#include <engine/ecs/query.hpp>
#include <engine/render/camera.hpp>
#include <engine/render/kept_image.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>

#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_mesh_material.hpp"
#include "world_objects/gpu_pose_palette.hpp"

namespace yeln_client::portrait_capture {

namespace {

using engine::Entity;
using engine::World;
using gpu_animated_thing_material::GpuAnimatedThingMaterial;
using scene_mesh_material::SceneMeshMaterial;

// A running 64-bit digest of plain values, eight bytes at a time.
class Digest {
  public:
    // Each step mixes in the state left by the one before, so the same values added in another
    // order give another digest. Keep the order of the add calls fixed; a query that yields its
    // entities in a new order costs at worst one extra redraw.
    void add(std::uint64_t v) {
        h_ ^= v + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2);
        h_ *= 0xff51afd7ed558ccdull;
        h_ ^= h_ >> 33;
    }
    void add_bytes(std::span<const std::byte> bytes) {
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            add(word);
        }
        // The last 0 to 7 bytes go into a zeroed word together with the length, so inputs that
        // differ only by trailing zero bytes still differ. A 4-byte float skips the loop and is
        // mixed as one word: its four bytes, with 4 in the top byte.
        std::uint64_t tail = 0;
        std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
        add(tail ^ (static_cast<std::uint64_t>(bytes.size()) << 56));
    }
    template <class T>
    void add_value(const T& value) {
        // Values are hashed as raw bytes, so a type like std::string would contribute its pointer
        // rather than its text; the assertion keeps such types out. Floats count by bit pattern,
        // which makes 0.0 and -0.0 different.
        static_assert(std::is_trivially_copyable_v<T>);
        add_bytes(std::as_bytes(std::span(&value, 1)));
    }
    // The generation fills the high 32 bits, so a new entity that reuses an old index still
    // changes the digest.
    void add(Entity e) { add((static_cast<std::uint64_t>(e.generation) << 32) | e.index); }
    template <class T>
    void add(const engine::AssetId<T>& id) {
        add(static_cast<std::uint64_t>(std::hash<engine::AssetId<T>>{}(id)));
    }
    template <class T>
    void add(const std::optional<engine::Handle<T>>& handle) {
        // An absent handle adds a fixed marker instead of nothing, so a texture that moves from
        // one optional slot to the next changes the sequence of words.
        if (handle) add(handle->id());
        else add(std::uint64_t{0x51ed});
    }
    void add(const engine::gpu::Color& c) {
        add_value(c.r), add_value(c.g), add_value(c.b), add_value(c.a);
    }
    std::uint64_t value() const { return h_; }

  private:
    std::uint64_t h_ = 0x6a09e667f3bcc908ull;
};

void add_projection(Digest& d, const engine::Projection& p) {
    // The variant's index goes in first, so two kinds of projection that happen to hold the same
    // numbers stay distinct.
    d.add(static_cast<std::uint64_t>(p.kind.index()));
    if (const auto* persp = std::get_if<engine::PerspectiveProjection>(&p.kind)) {
        d.add_value(*persp);
    } else if (const auto* ortho = std::get_if<engine::OrthographicProjection>(&p.kind)) {
        d.add_value(ortho->near), d.add_value(ortho->far), d.add_value(ortho->scale);
        d.add_value(ortho->fixed_height.value_or(-1.0f)), d.add_value(ortho->aspect_ratio);
        d.add_value(ortho->target_height);
    } else if (const auto* custom = std::get_if<std::shared_ptr<engine::CameraProjection>>(&p.kind); custom && *custom) {
        // A custom projection sits behind a shared pointer and may change in place, so its
        // resulting matrix is hashed and not its address. A null pointer adds nothing beyond the
        // kind's index.
        d.add_value((*custom)->clip_from_view());
    }
    d.add(p.oblique_near_plane.has_value() ? 1u : 0u);
    if (p.oblique_near_plane) d.add_value(*p.oblique_near_plane);
}

void add_camera(World& world, Digest& d, Entity e, const engine::Camera& camera, const engine::GlobalTransform& at,
                const engine::Projection& projection, engine::RenderLayers layers) {
    d.add(e);
    d.add_value(at.matrix);
    add_projection(d, projection);
    d.add(layers.bits());
    // A camera without a target image adds the default asset id, so gaining or losing a target
    // changes the digest.
    d.add(camera.target.image ? camera.target.image->id() : engine::AssetId<engine::Image>{});
    d.add(static_cast<std::uint64_t>(camera.clear_color.kind));
    if (camera.clear_color.kind == engine::ClearColorConfig::Kind::Custom) d.add(camera.clear_color.color);
    // The default clear colour lives in a world resource, so the colour itself is hashed;
    // otherwise a change to it would leave the camera's own fields, and so the digest, as they
    // were.
    if (camera.clear_color.kind == engine::ClearColorConfig::Kind::Default)
        if (const auto* clear = world.get_resource<engine::ClearColor>()) d.add(clear->color);
    if (camera.viewport) d.add_value(*camera.viewport);
    d.add(camera.invert_culling ? 1u : 0u);
    if (const auto* fog = world.get<engine::DistanceFog>(e)) {
        d.add(fog->color), d.add_value(fog->start), d.add_value(fog->end);
    }
    // The camera's own AmbientLight wins over the world's resource, and with neither present
    // nothing is added.
    const engine::AmbientLight* ambient = world.get<engine::AmbientLight>(e);
    if (!ambient) ambient = world.get_resource<engine::AmbientLight>();
    if (ambient) d.add(ambient->color), d.add_value(ambient->brightness);
}

// Lights shine only on their layers; those without RenderLayers are on layer 0.
void add_lights(World& world, Digest& d, engine::RenderLayers layers) {
    const auto on = [&](Entity e) {
        const auto* l = world.get<engine::RenderLayers>(e);
        return (l ? *l : engine::RenderLayers()).intersects(layers);
    };
    // The entity goes in with the values, so swapping one light for an identical one counts as a
    // change. Distance is not tested: a point light far outside its range still causes a redraw
    // when it moves, as long as it shares a layer.
    for (auto [e, light, at] : engine::query<Entity, const engine::DirectionalLight&, const engine::GlobalTransform&>(world))
        if (on(e)) d.add(e), d.add(light.color), d.add_value(light.illuminance), d.add_value(at.matrix);
    for (auto [e, light, at] : engine::query<Entity, const engine::PointLight&, const engine::GlobalTransform&>(world))
        if (on(e)) d.add(e), d.add(light.color), d.add_value(light.intensity), d.add_value(light.range), d.add_value(at.matrix);
    for (auto [e, light, at] : engine::query<Entity, const engine::SpotLight&, const engine::GlobalTransform&>(world))
        if (on(e)) {
            d.add(e), d.add(light.color), d.add_value(light.intensity), d.add_value(light.range);
            d.add_value(light.inner_angle), d.add_value(light.outer_angle), d.add_value(at.matrix);
        }
}

// Ids of the images and meshes whose contents arrived or were altered since the last read. The
// digests hold only asset ids, so pixels or vertices rewritten under the same id would go
// unnoticed without these sets.
struct ChangedAssets {
    std::unordered_set<engine::AssetId<engine::Image>> images;
    std::unordered_set<engine::AssetId<engine::Mesh>> meshes;
};

// The textures a material samples came or changed this frame.
template <class... Handles>
bool any_changed(const ChangedAssets& changed, const Handles&... handles) {
    // Takes both optional and plain handles, telling them apart at compile time by has_value. An
    // empty optional counts as unchanged.
    const auto one = [&](const auto& h) {
        if constexpr (requires { h.has_value(); }) {
            return h && changed.images.contains(h->id());
        } else {
            return changed.images.contains(h.id());
        }
    };
    return (one(handles) || ...);
}

// A skinned segment's values, its textures and the palette it is posed by.
bool add_material(World& world, Digest& d, const ChangedAssets& changed, const GpuAnimatedThingMaterial& m) {
    d.add_value(m.uniform);
    d.add_value(m.pose_palette_binding);
    d.add(static_cast<std::uint64_t>(m.alpha_mode));
    d.add(m.color_texture), d.add(m.point_light_ambient), d.add(m.point_light_attenuation_spot);
    d.add(m.point_light_color_falloff), d.add(m.point_light_direction_spot), d.add(m.point_light_position_range);
    d.add(m.shared_pose_palettes);
    const auto* registry = world.get_resource<gpu_pose_palette::GpuPosePaletteRegistry>();
    // The pose comes from the shared palette only when the material uses one and its slot exists:
    // with 3 palettes, slot 2 is read from the registry and slot 3 falls back to the material's
    // own pose. The bounds test must stay ahead of the indexing below.
    if (m.shared_pose_palettes && m.pose_palette_binding.shared_buffer_enabled != 0 && registry &&
        m.pose_palette_binding.slot < registry->palette_count()) {
        // Hashed by value, because the registry can receive a new pose while the material's slot
        // number stays the same.
        d.add_value(registry->palettes()[m.pose_palette_binding.slot]);
    } else {
        d.add_value(m.pose);
    }
    // The shared_pose_palettes handle is not passed here; its id and the palette in use are
    // already in the digest.
    return any_changed(changed, m.color_texture, m.point_light_ambient, m.point_light_attenuation_spot,
                       m.point_light_color_falloff, m.point_light_direction_spot, m.point_light_position_range);
}

// The rigid counterpart needs no world access, since it has no pose to look up. Its color_texture
// is a plain handle, while the light grid textures go through the overload for optional ones.
bool add_material(World&, Digest& d, const ChangedAssets& changed, const SceneMeshMaterial& m) {
    d.add_value(m.uniform);
    d.add(static_cast<std::uint64_t>(m.alpha_mode));
    d.add(m.double_sided ? 1u : 0u);
    d.add(m.color_texture.id());
    d.add(m.scene_point_light_grid_ambient_texture), d.add(m.scene_point_light_grid_attenuation_spot_texture);
    d.add(m.scene_point_light_grid_color_falloff_texture), d.add(m.scene_point_light_grid_direction_spot_texture);
    d.add(m.scene_point_light_grid_position_range_texture);
    return any_changed(changed, m.color_texture, m.scene_point_light_grid_ambient_texture,
                       m.scene_point_light_grid_attenuation_spot_texture,
                       m.scene_point_light_grid_color_falloff_texture,
                       m.scene_point_light_grid_direction_spot_texture,
                       m.scene_point_light_grid_position_range_texture);
}

// Hashes the material behind a mesh's handle and returns whether one of its textures changed this
// frame. A null handle means the mesh has no material of type M and adds nothing.
template <class M>
bool add_material_of(World& world, Digest& d, const ChangedAssets& changed, const engine::MeshMaterial3d<M>* handle) {
    if (!handle) return false;
    d.add(handle->handle.id());
    const auto* store = world.get_resource<engine::Assets<M>>();
    const M* material = store ? store->get(handle->handle.id()) : nullptr;
    // Records whether the material is loaded. When it arrives later under the same id, this word
    // goes from 0 to 1 and the camera draws again.
    d.add(material ? 1u : 0u);
    return material && add_material(world, d, changed, *material);
}

// Working state for one active camera, rebuilt each frame. Every digest starts from the same seed,
// so equal input in two frames gives equal values.
struct KeptCamera {
    Entity entity;
    engine::RenderLayers layers;
    Digest digest;
    bool touched = false;  // an asset it shows came or changed this frame
};

ChangedAssets changed_assets(World& world, PortraitRedrawMemory& memory) {
    ChangedAssets changed;
    const auto counts = [](engine::AssetEventKind kind) {
        // Only these two kinds can put new contents behind an id; other events are read and
        // dropped.
        return kind == engine::AssetEventKind::Added || kind == engine::AssetEventKind::Modified;
    };
    for (const auto& ev : engine::asset_events<engine::Image>(world, memory.image_events))
        if (counts(ev.kind)) changed.images.insert(ev.id);
    for (const auto& ev : engine::asset_events<engine::Mesh>(world, memory.mesh_events))
        if (counts(ev.kind)) changed.meshes.insert(ev.id);
    return changed;
}

}  // namespace

void request_portrait_redraws(World& world) {
    // Creates the memory when it is missing, so the function also works in a world where
    // redraw_plugin has not run.
    if (!world.contains_resource<PortraitRedrawMemory>()) world.insert_resource(PortraitRedrawMemory{});
    auto& memory = *world.get_resource_mut_untracked<PortraitRedrawMemory>();
    // Read every frame, so a camera switched on sees only this frame's events.
    const ChangedAssets changed = changed_assets(world, memory);

    std::vector<KeptCamera> kept;
    for (auto [e, camera, keep, at, projection, layers] :
         engine::query<Entity, const engine::Camera&, const engine::KeepLastImage&, const engine::GlobalTransform&,
                       const engine::Projection&, engine::Opt<const engine::RenderLayers&>>(world)) {
        (void)keep;
        if (!camera.is_active) {
            // Forgetting the digest makes the lookup at the end fail once the camera is active
            // again, which forces a redraw even if nothing in its view has changed.
            memory.drawn.erase(e);
            continue;
        }
        KeptCamera k{e, layers ? *layers : engine::RenderLayers(), {}, false};
        add_camera(world, k.digest, e, camera, at, projection, k.layers);
        add_lights(world, k.digest, k.layers);
        kept.push_back(std::move(k));
    }
    // Leaves only after the events are read and the inactive cameras forgotten, so both happen
    // even when no portrait is showing.
    if (kept.empty()) return;

    // A mesh takes part only if it carries RenderLayers itself; unlike the lights, it gets no
    // default layer here.
    for (auto [e, mesh, layers, at, visible, instance, body, rigid] :
         engine::query<Entity, const engine::Mesh3d&, const engine::RenderLayers&, const engine::GlobalTransform&,
                       engine::Opt<const engine::InheritedVisibility&>, engine::Opt<const engine::MeshInstanceData&>,
                       engine::Opt<const engine::MeshMaterial3d<GpuAnimatedThingMaterial>&>,
                       engine::Opt<const engine::MeshMaterial3d<SceneMeshMaterial>&>>(world)) {
        for (KeptCamera& k : kept) {
            if (!layers.intersects(k.layers)) continue;
            Digest& d = k.digest;
            d.add(e);
            d.add_value(at.matrix);
            // A mesh without InheritedVisibility counts as visible. Hidden meshes are hashed too,
            // so showing or hiding one changes the digest.
            d.add(visible && !visible->visible ? 0u : 1u);
            d.add_value(instance ? instance->value : glm::vec4(1.0f));
            d.add(mesh.handle.id());
            if (changed.meshes.contains(mesh.handle.id())) k.touched = true;
            // Both material calls must run whatever touched already holds, because they also feed
            // the digest. Joining them with a short-circuiting || would skip values and make the
            // digest vary with the asset events.
            if (add_material_of(world, d, changed, body)) k.touched = true;
            if (add_material_of(world, d, changed, rigid)) k.touched = true;
        }
    }

    for (const KeptCamera& k : kept) {
        const std::uint64_t now = k.digest.value();
        const auto last = memory.drawn.find(k.entity);
        // Worked out before the insert below, since last refers to the entry that is about to be
        // overwritten. A camera with no entry redraws; the next frame, with the same digest and no
        // touched asset, redraw goes back to false.
        const bool redraw = k.touched || last == memory.drawn.end() || last->second != now;
        memory.drawn.insert_or_assign(k.entity, now);
        if (auto keep = world.get_mut<engine::KeepLastImage>(k.entity)) keep.set_if_neq(engine::KeepLastImage{redraw});
    }
}

void redraw_plugin(engine::App& app) {
    app.init_resource<PortraitRedrawMemory>();
    // Running in Last takes in the frame's finished transforms, and coming before Extract lets the
    // flag count in the same frame.
    app.add_systems(engine::Last, engine::system(request_portrait_redraws)
                                      .before(engine::optional_target(engine::set<engine::render_stage::Extract>())));
}

}  // namespace yeln_client::portrait_capture
