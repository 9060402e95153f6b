#include "world_objects/animated_thing_hooks.hpp"

#include <memory>

#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>

#include "scene/scene_loader.hpp"
#include "statics/dds_images.hpp"
#include "statics/legacy_asset_paths.hpp"
#include "world_objects/animated_light_cards.hpp"
#include "world_objects/gpu_mesh_groups.hpp"
#include "world_objects/animated_thing_emitters.hpp"
#include "world_objects/animated_thing_lods.hpp"
#include "world_objects/anim_switches.hpp"
#include "world_objects/thing_animation_system.hpp"
#include "world_objects/thing_particle.hpp"
#include "world_objects/thing_ribbons.hpp"
#include "world_objects/thing_zodiac.hpp"

namespace yeln_client::animated_thing_spawner {

// Each call makes fresh shared state, which lives as long as the callbacks that captured it.
// Copies of one returned set work on the same state, so they must not be used for interleaved
// spawns.
AnimatedSpawnHooks scene_spawn_hooks() {
    AnimatedSpawnHooks hooks;
    // The proxy of the placement being spawned; placements are spawned one after another.
    auto proxy = std::make_shared<ProxyBuilder>();

    // Whether this call's game data holds a light template: lamp markers light up only then.
    auto light_template = std::make_shared<bool>(false);
    // The flag is overwritten at every start, so a result from an earlier catalog doesn't carry
    // over. Until the first start it is false and no cards are spawned.
    hooks.begin_call = [light_template](const yeln_archive::catalog::LpqCatalog& catalog) {
        *light_template = animated_light_template_present(catalog);
    };
    hooks.light_submeshes = [light_template](LightSubmeshSpawn& l) {
        if (!*light_template) return;
        spawn_animated_light_cards(
            l.commands, l.catalog,
            static_thing_spawner::LightCardStores{l.stores.meshes, l.stores.standard_materials, l.stores.images}, l.mesh,
            LightCardPlacement{l.model_name, l.mesh_path, l.texture_context, l.model_matrix, l.root});
    };

    // The count rises before any test, so a refused segment still appears in the total and can be
    // told apart from a merged one.
    hooks.segments.proxy_candidate = [proxy](const SpawnedSegment& s) {
        ++proxy->spawned_segments;
        // The merge below needs both a standard material handle and the node matrices; a segment
        // lacking either is counted but not merged.
        if (!ProxyBuilder::eligible(s.segment_class, s.entry, s.water) || !s.standard_material ||
            !s.placement.node_matrices)
            return;
        const auto& nodes = *s.placement.node_matrices;
        // The segment's own name is tried first, then the placement's default node.
        auto node = nodes.find(s.entry.segment_name);
        if (node == nodes.end()) node = nodes.find(std::string(s.placement.default_node));
        // A segment without a node matrix is not merged, which denies the placement its proxy.
        if (node == nodes.end()) return;
        proxy->merge(s.key, *s.standard_material, s.entry, node->second);
    };

    hooks.segments.effect_lod = [](const SpawnedSegment& s) {
        // The environment variable is read again for each segment, and an asset that doesn't
        // qualify gets no distance component at all.
        if (!effect_lod_asset_qualifies(anim_switches::env_value("YELN_ANIM_EFFECT_LOD_ASSETS"), s.placement.asset_name))
            return;
        const auto& c = s.segment_class;
        // An additive segment passes even without animation; an alpha-blended one passes only if
        // its texture or colour is animated.
        if (!c.texture_animation && !c.color_animation && c.kind != SegmentMaterialKind::Additive) return;
        // The occurrence number and the vertex count go in beside the names, so segments that
        // share a name can still be told apart.
        const auto t =
            effect_thresholds(s.placement.asset_name, s.entry.segment_name, s.occurrence, s.entry.mesh_data.positions.size());
        s.entity.insert(AnimatedThingEffectLod{s.settings.effect_distance, s.settings.effect_fade_range, t.hide, t.show, false});
    };

    hooks.legacy_placement = [proxy](LegacyPlacementSpawn& p) {
        std::uint64_t layers = 0;
        // Skipping leaves layers at 0 but doesn't return, because the proxy decision and the reset
        // of the builder must still happen.
        if (!p.skip_particles && !env_asset_matches("YELN_ANIM_SKIP_PARTICLES_ASSET", p.segments.asset_name)) {
            const EmitterModel model{p.model_name, p.segments.asset_name, p.segments.mesh_path,
                                     p.segments.texture_context};
            layers = spawn_particle_emitters(p.commands, p.catalog,
                                             EmitterStores{p.stores.meshes, p.stores.standard_materials, p.stores.images},
                                             p.caches.default_textures, p.caches.particles, model,
                                             p.mesh.particle_emitters,
                                             EmitterTarget{p.segments.default_parent, false, p.segments.node_map});
        }
        // The lookup creates the asset's entry if there is none yet, even when no layer was
        // spawned.
        auto& asset = p.report.assets[std::string(p.segments.asset_name)];
        // Each layer is an entity with a mesh, so three layers add 3 to the mesh entities as well
        // as 3 to the particle layers.
        p.report.mesh_entities += layers;
        p.report.particle_layers += layers;
        asset.mesh_entities += layers;
        asset.particles += layers;
        // Must be set before the builder is asked whether it gets a proxy, or it would still hold
        // the value from its reset.
        proxy->particle_layers = layers;
        // The reset after this block runs with or without a proxy; otherwise these segments would
        // be counted and merged into the next placement.
        if (p.proxy_lod && proxy->gets_proxy()) {
            p.report.proxy_mesh_entities += spawn_proxy(p.commands, p.stores.meshes, p.placement, *proxy, p.proxy_distance);
            p.report.replaceable_full_segments += proxy->merged_segments;
        }
        *proxy = ProxyBuilder{};
    };

    // Filled by the first GPU instance and then reused by every later one, so a change of the
    // global light after that does not reach these materials.
    auto lighting = std::make_shared<std::optional<gpu_animated_thing_material::SceneLightingUniforms>>();
    hooks.gpu_instance = [lighting](GpuInstanceSpawn& g) {
        if (!*lighting) *lighting = gpu_animated_thing_material::scene_lighting_uniforms(g.scene.global_light);
        for (const auto& group : g.asset.mesh_groups) {
            // Stays empty when the group has no texture name, the path can't be resolved or
            // decoding fails. The group is spawned all the same, whereas a particle layer without
            // an image is dropped.
            std::optional<engine::Handle<engine::Image>> image;
            if (group.texture_name)
                if (const auto path = legacy_asset_paths::resolve_texture_path(g.catalog, g.mesh_path, *group.texture_name,
                                                                               g.texture_context)) {
                    // This is the cache the particle emitters use too, so a path loaded by either
                    // one is not read a second time. A failed load is kept as an empty entry.
                    auto it = g.caches.default_textures.find(path->path);
                    if (it == g.caches.default_textures.end()) {
                        std::optional<engine::Handle<engine::Image>> decoded;
                        if (auto bytes = g.catalog.read_file_by_hash_pair(path->hash_pair))
                            decoded = dds_images::dds_to_engine_image_addressed_with_format(
                                *bytes, g.stores.images, 0, 0, engine::gpu::TextureFormat::Rgba8UnormSrgb);
                        it = g.caches.default_textures.emplace(path->path, decoded).first;
                    }
                    image = it->second;
                }
            // Every group of every placement has its own material: the pose lives in it. No
            // group casts or receives shadows (no dynamic shadows anywhere).
            g.commands.spawn(engine::Mesh3d{group.mesh},
                             engine::MeshMaterial3d<gpu_animated_thing_material::GpuAnimatedThingMaterial>{
                                 g.stores.gpu_materials.add(gpu_group_material(group, image, g.scene.fog, **lighting))},
                             engine::Transform{}, engine::Visibility::Inherited, engine::NotShadowCaster{},
                             engine::NotShadowReceiver{}, GpuMeshGroupChild{}, engine::ChildOf{g.instance.id()});
        }
        // The mesh groups are already spawned here, so this leaves out only the particles.
        if (g.skip_particles || env_asset_matches("YELN_ANIM_SKIP_PARTICLES_ASSET", g.asset_name)) return;
        const EmitterModel model{g.model_name, g.asset_name, g.mesh_path, g.texture_context};
        // The node map is null because emitters of a GPU instance go by node name. The returned
        // layer count is not used.
        spawn_particle_emitters(g.commands, g.catalog,
                                EmitterStores{g.stores.meshes, g.stores.standard_materials, g.stores.images},
                                g.caches.default_textures, g.caches.particles, model, g.asset.particle_emitters,
                                EmitterTarget{g.instance.id(), true, nullptr});
    };
    return hooks;
}

void detail_plugin(engine::App& app) {
    app.add_plugins(thing_particle::plugin);
    // Running before the animation tick lets the tick work with the detail levels chosen in the
    // same frame.
    app.add_systems(engine::Update, engine::system(update_animated_thing_lods)
                                        .before(thing_animation_system::tick_thing_animations_system));
    // Cards turn after the tick, so they start from this frame's animated pose and not the
    // previous one.
    app.add_systems(engine::Update, engine::system(update_animated_card_billboards)
                                        .after(thing_animation_system::tick_thing_animations_system));
    // No order relative to the animation tick is requested for these three.
    app.add_systems(engine::Update, update_animated_effect_lods, thing_particle::tick_particle_emitters_system,
                    sync_gpu_group_point_light_grid);
    // Rings and ribbon trails follow this frame's transforms.
    app.add_systems(engine::PostUpdate,
                    engine::system(thing_zodiac::tick_thing_zodiacs).after(engine::set<engine::TransformSystems>()));
    app.add_systems(engine::PostUpdate,
                    engine::system(thing_ribbon::tick_thing_ribbons).after(engine::set<engine::TransformSystems>()));
}

}  // namespace yeln_client::animated_thing_spawner
