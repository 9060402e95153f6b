/*
 * Reads the object placements of a scene, adds a built-in set for one scene id, and spawns those
 * whose model decodes as children of one root entity. Models are decoded once per resolved path,
 * then turned into segment entries for the legacy renderer, a runtime asset for the GPU renderer,
 * or both. The legacy path spawns an entity tree with one entity per node and collects collision
 * triangles; the GPU path spawns one instance with a pose array. Entities and collision data go
 * through deferred commands, so they exist only after the queue is applied. The plugin ties this
 * to the scene loader through a seam that queues the work.
 */
#include "world_objects/animated_thing_instances.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include <fmt/format.h>
#include <engine/core/env.hpp>
#include <engine/core/text.hpp>
#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_act/act.hpp>
#include <yeln_sce/placement_transform.hpp>
#include <yeln_thing/animated_thing_anchor.hpp>
#include <yeln_thing/decoder.hpp>
#include <yeln_thing/node_tree.hpp>
#include <yeln_thing/static_thing_render_rules.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>
#include <yeln_thing/thing_node_hierarchy.hpp>

#include "core/env_switch.hpp"
#include "core/scene_mesh_identity.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_roots.hpp"
#include "statics/legacy_asset_paths.hpp"
#include "statics/scene_mesh_offsets.hpp"
#include "statics/static_thing_placement.hpp"
#include "statics/static_thing_spawner.hpp"
#include "world_objects/animated_thing_components.hpp"
#include "world_objects/animated_thing_hooks.hpp"
#include "world_objects/builtin_placements.hpp"
#include "world_objects/gpu_mesh_groups.hpp"
#include "world_objects/thing_animation_system.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {

namespace sampler = yeln_thing::thing_animation_sampler;
using runtime_thing_asset::RuntimeAnimatedThingAsset;
using runtime_thing_asset::RuntimeAssetHandle;
using thing_animation_system::ThingAnimationInstance;
using thing_animation_system::ThingAnimationNode;
using yeln_thing::thing_node_hierarchy::ThingNodeHierarchy;
using yeln_thing::types::DecodedThingMesh;

// One decoded model, shared by the placements that resolve to its path. The bindings pair tree
// nodes with clip nodes, and spawned nodes refer to them by index, so their order must not change
// after decoding.
struct AnimatedThingAsset {
    DecodedThingMesh mesh;
    yeln_act::DecodedActAnimation animation;
    ThingNodeHierarchy hierarchy;
    std::vector<sampler::ThingAnimationBinding> bindings;
    // The model-space point that is moved to the placement's origin: it is subtracted from the
    // model's named offset wherever a model matrix is built.
    glm::vec3 anchor{0.0f};
};

// The settings read once per call.
struct CallSettings {
    RendererMode renderer;
    bool skip_water = false;
    bool skip_particles = false;
    bool merge = true;
    bool proxy_lod = true;
    // Kept unless the environment gives a finite number above zero.
    float proxy_distance = 120.0f;
    bool effect_lod = true;
    // Zero is accepted here, unlike for the proxy distance.
    float effect_fade_range = 32.0f;
};

// Reads a number that must fill the whole trimmed value. Unset, blank or malformed input gives
// nullopt, and the caller then keeps its default.
std::optional<float> parsed_float(const char* name) {
    const auto value = engine::env::var(name);
    if (!value) return std::nullopt;
    const std::string v(engine::text::trim(*value));
    if (v.empty()) return std::nullopt;
    char* end = nullptr;
    const float f = std::strtof(v.c_str(), &end);
    // The end pointer catches trailing text: for "12m" strtof stops at the m, so the value is
    // refused. The finite test refuses "inf", "nan" and numbers too large for a float, which
    // strtof would otherwise let through.
    if (end != v.c_str() + v.size() || !std::isfinite(f)) return std::nullopt;
    return f;
}

// Called at the start of each run, so one set of values holds for all placements of that run.
CallSettings read_settings() {
    CallSettings s;
    const auto renderer = engine::env::var("YELN_ANIM_RENDERER");
    // An unset variable is passed on as nullopt and not as an empty string, because
    // renderer_mode_from picks the legacy renderer for the first and no renderer for the second.
    s.renderer = renderer_mode_from(renderer ? std::optional<std::string_view>(*renderer) : std::nullopt);
    s.skip_water = env_switch::switch_on("YELN_SKIP_WATER_THINGS");
    s.skip_particles = env_switch::switch_on("YELN_SKIP_THING_PARTICLES");
    s.merge = env_flag("YELN_ANIMATED_SEGMENT_MERGE");
    s.proxy_lod = env_flag("YELN_ANIMATED_PROXY_LOD");
    if (const auto d = parsed_float("YELN_ANIMATED_PROXY_LOD_DISTANCE"); d && *d > 0.0f)
        s.proxy_distance = *d;
    s.effect_lod = env_flag("YELN_ANIM_EFFECT_LOD");
    if (const auto f = parsed_float("YELN_ANIM_EFFECT_LOD_FADE_RANGE"); f && *f >= 0.0f)
        s.effect_fade_range = *f;
    return s;
}

// Gives nullopt as soon as the mesh, the node tree or the clip can't be read or decoded. A model
// without a clip is therefore not spawned, not even as a still object.
std::optional<AnimatedThingAsset> decode_model(const yeln_archive::catalog::LpqCatalog& catalog,
                                               const legacy_asset_paths::ResolvedArchivePath& path) {
    auto bytes = catalog.read_file_by_hash_pair(path.hash_pair);
    if (!bytes) return std::nullopt;
    // Mesh and node tree come from the same bytes; the clip is a separate file whose path is
    // derived from the mesh path.
    auto mesh = yeln_thing::decoder::decode_thing_mesh(*bytes);
    auto tree = yeln_thing::node_tree::decode_thing_node_tree(*bytes);
    if (!mesh || !tree) return std::nullopt;
    auto act_bytes = catalog.read_file_by_path(animation_path_of(path.path));
    if (!act_bytes) return std::nullopt;
    auto animation = yeln_act::decode_act_animation(*act_bytes);
    if (!animation) return std::nullopt;
    AnimatedThingAsset asset;
    asset.hierarchy = yeln_thing::thing_node_hierarchy::build_thing_node_hierarchy(*tree, true);
    const std::string name = mesh_asset_name(path.path);
    const auto raw = yeln_thing::animated_thing_anchor::compute_animated_thing_anchor(*mesh, tree->nodes,
                                                                                      animation->nodes);
    // The computed anchor can be corrected by asset name, so the log line below prints the
    // corrected value, not the raw one.
    const auto anchor = corrected_animated_thing_anchor(name, raw);
    asset.anchor = {anchor[0], anchor[1], anchor[2]};
    asset.bindings = sampler::build_animation_bindings(tree->nodes, animation->nodes);
    std::cerr << fmt::format(
        "Animated THING: {} ({} nodes, {} bindings, anchor={:.1f},{:.1f},{:.1f}, "
        "duration={:.2f}s)\n",
        name, asset.hierarchy.entries.size(), asset.bindings.size(), anchor[0], anchor[1], anchor[2],
        animation->duration);
    // Moved last, because the anchor, the bindings and the log line above still read both objects.
    asset.mesh = std::move(*mesh);
    asset.animation = std::move(*animation);
    return asset;
}

// The runtime asset of the GPU renderer: the model's nodes, their parents and
// its clip. Its mesh groups are added by the GPU mesh-group builder (a hook).
RuntimeAnimatedThingAsset runtime_asset_of(const AnimatedThingAsset& model, std::string name, std::string_view mesh_path,
                                           engine::Assets<engine::Mesh>& meshes) {
    RuntimeAnimatedThingAsset a;
    a.name = std::move(name);
    const auto& h = model.hierarchy;
    // Maps a node name to its index in a.nodes. That index differs from the hierarchy index as
    // soon as a duplicate has been dropped.
    std::unordered_map<std::string, std::size_t> kept;
    for (std::size_t i = 0; i < h.entries.size(); ++i) {
        const auto& e = h.entries[i];
        const auto first = h.index_by_name.find(e.name);
        // Of several entries with one name only the one index_by_name points to is kept. With
        // entries A, B, A, C and A mapped to 0, the second A is dropped and C moves from index 3
        // to index 2.
        if (first == h.index_by_name.end() || first->second != i) continue;
        kept.emplace(e.name, a.nodes.size());
        a.nodes.push_back({.name = e.name, .translation = e.translation, .flag = e.flagged ? 1u : 0u});
    }
    // A second pass, since a parent can stand later in the list than its child and kept must be
    // complete before the lookup. It adds one parent per node, so parents stays parallel to nodes;
    // an unknown parent name leaves the node a root.
    for (const auto& node : a.nodes) {
        const auto& entry = h.entries[h.index_by_name.at(node.name)];
        std::optional<std::size_t> parent;
        if (entry.parent_name)
            if (auto it = kept.find(*entry.parent_name); it != kept.end()) parent = it->second;
        a.parents.push_back(parent);
    }
    // Rest world per node (a parent later in the list counts as the identity), inverted.
    std::vector<glm::mat4> rest(a.nodes.size(), glm::mat4(1.0f));
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        const auto& t = a.nodes[i].translation;
        // The rest pose uses translations only. A parent at (0, 10, 0) with a child at (0, 5, 0)
        // puts the child at (0, 15, 0), and its inverse bind matrix moves by (0, -15, 0).
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), glm::vec3(t[0], t[1], t[2]));
        const auto parent = a.parents[i];
        rest[i] = (parent && *parent < i ? rest[*parent] : glm::mat4(1.0f)) * local;
        a.inverse_bind_matrices.push_back(glm::inverse(rest[i]));
    }
    // The callback translates node names into indices of a.nodes, so the groups must be built
    // after the node list is final. A name without a kept node gives nullopt.
    const auto groups = group_gpu_segments(model.mesh, mesh_path, [&](std::string_view n) -> std::optional<std::uint32_t> {
        const auto it = kept.find(std::string(n));
        if (it == kept.end()) return std::nullopt;
        return static_cast<std::uint32_t>(it->second);
    });
    a.mesh_groups = build_gpu_mesh_groups(model.mesh, mesh_path, a.name, groups, meshes);
    // Copied rather than moved: the model is const here and the legacy path still needs its clip
    // and mesh.
    a.animation = model.animation;
    a.particle_emitters = model.mesh.particle_emitters;
    // Works on the asset itself, so nodes and animation have to be filled in before this call.
    runtime_thing_asset::bind_animation(a);
    const auto clip = runtime_thing_asset::clip_window_range(a.animation);
    a.clip_start = clip.start;
    a.clip_end = clip.end;
    a.anchor = model.anchor;
    a.mirror_x = true;
    return a;
}

// Scales first, then rotates, then translates. With scale 2, no rotation and translation (10, 0,
// 0), the point (1, 0, 0) ends at (12, 0, 0).
glm::mat4 trs(glm::vec3 t, glm::quat r, glm::vec3 s) {
    return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}


// The state of a single spawn call. It is built as an aggregate with nine initialisers, so the
// members from commands to caches must keep their order. The reference members have to outlive
// run.
struct Spawner {
    engine::Commands& commands;
    AnimatedThingStores& stores;
    const yeln_archive::catalog::LpqCatalog& catalog;
    const AnimatedThingScene& scene;
    mesh_debug_records::MeshDebugRecords& records;
    const AnimatedSpawnHooks& hooks;
    AnimatedSpawnResult result;
    CallSettings settings;
    // Shared by all placements of the call, so that they can reuse materials; the sizes at the end
    // become the material counts of the report.
    SegmentMaterialCaches caches;
    // Half-way point of the scene extent, subtracted from both x and z of a placement. It is zero
    // until run has read the extent.
    float centre = 0.0f;
    glm::vec3 root_translation{0.0f};

    using PathKey = std::tuple<std::string, std::uint32_t, std::optional<std::uint32_t>>;
    // Holds resolved paths only. A path listed here but absent from assets belongs to a model that
    // failed to decode.
    std::map<PathKey, legacy_asset_paths::ResolvedArchivePath> paths;
    // Keyed by resolved path, as are segments and runtime, so different definitions that lead to
    // the same file share one model.
    std::map<std::string, AnimatedThingAsset> assets;
    std::map<std::string, std::vector<SegmentEntry>> segments;
    std::map<std::string, RuntimeAssetHandle> runtime;

    // Dereferences definition_name, so callers must first check that it is set.
    static PathKey key_of(const SceObjectPlacement& p) {
        return {*p.definition_name, p.definition_id, p.folder_index};
    }

    // Fills paths and assets ahead of any spawning. Placements without a name, without a
    // resolvable path or without a decodable model leave no usable entry, and run later skips them
    // by the failed lookup.
    void decode_models(const std::vector<SceObjectPlacement>& placements) {
        for (const auto& p : placements) {
            if (!p.definition_name || p.definition_name->empty()) continue;
            PathKey key = key_of(p);
            if (paths.contains(key)) continue;
            auto path = legacy_asset_paths::resolve_mesh_path(catalog, *p.definition_name, p.folder_index);
            if (!path) continue;
            paths.emplace(std::move(key), *path);
            // Two keys can resolve to the same file, for example when only the definition id
            // differs. This test keeps the model from being decoded twice.
            if (assets.contains(path->path)) continue;
            if (auto model = decode_model(catalog, *path)) assets.emplace(path->path, std::move(*model));
        }
    }

    // Spawns one entity per node name and fills node_map, which the segments use afterwards to
    // find their parents. Entities come first and parent links second, because a node can be
    // listed before its parent.
    void spawn_nodes(const AnimatedThingAsset& model, engine::Entity full_detail,
                     std::unordered_map<std::string, engine::Entity>& node_map) {
        const auto& h = model.hierarchy;
        std::vector<std::pair<std::size_t, engine::Entity>> spawned;
        for (std::size_t i = 0; i < h.entries.size(); ++i) {
            const auto& e = h.entries[i];
            const auto first = h.index_by_name.find(e.name);
            if (first == h.index_by_name.end() || first->second != i) continue;
            engine::Transform transform =
                engine::Transform::from_translation({e.translation[0], e.translation[1], e.translation[2]});
            std::optional<std::size_t> binding;
            // The first binding with the node's name wins. Its index is stored on the node and
            // refers to the binding list held by the placement's ThingAnimationInstance.
            for (std::size_t b = 0; b < model.bindings.size(); ++b)
                if (model.bindings[b].node_name == e.name) {
                    binding = b;
                    break;
                }
            // A bound node starts in the first frame of the clip instead of at its rest
            // translation, which matches the node matrices used for collision.
            if (binding) transform = first_frame_transform(model.bindings[*binding]);
            auto node = commands.spawn(transform,
                                       e.flagged ? engine::Visibility::Inherited : engine::Visibility::Hidden,
                                       engine::Name{e.name});
            if (binding) node.insert(ThingAnimationNode{*binding});
            node_map[e.name] = node.id();
            spawned.emplace_back(i, node.id());
        }
        for (std::size_t n = 0; n < spawned.size(); ++n) {
            const auto& [index, entity] = spawned[n];
            engine::Entity parent = full_detail;
            const auto& e = h.entries[index];
            // The first spawned node hangs under the full-detail entity even if it names a parent.
            // Other nodes fall back to that entity when they name no parent or one that was not
            // spawned.
            if (n > 0 && e.parent_name)
                if (auto it = node_map.find(*e.parent_name); it != node_map.end()) parent = it->second;
            commands.entity(entity).insert(engine::ChildOf{parent});
        }
    }

    // Builds the chain root, placement, full-detail entity, nodes. The placement carries position,
    // rotation, scale and clip bindings, while the full-detail entity carries the model offset.
    // The result's root must already be set, and run passes only non-empty segment entries.
    void spawn_legacy(const SceObjectPlacement& p, std::size_t index, const std::string& path,
                      const AnimatedThingAsset& model, const std::vector<SegmentEntry>& entries,
                      glm::quat rotation, glm::vec3 local, float scale, std::uint32_t texture_context) {
        const std::string& name = *p.definition_name;
        const std::string asset_name = mesh_asset_name(path);
        const auto offset =
            scene_mesh_offsets::scene_mesh_offset(name).value_or(scene_mesh_offsets::Offset{});
        // With a named offset of (0, 1, 0) and an anchor of (2, 0, 3) this is (-2, 1, -3), so the
        // anchor point of the model lands at (0, 1, 0) in placement space.
        const glm::vec3 model_offset = glm::vec3(offset[0], offset[1], offset[2]) - model.anchor;
        std::vector<glm::vec3> points;
        for (const auto& e : entries)
            points.insert(points.end(), e.mesh_data.positions.begin(), e.mesh_data.positions.end());
        const auto bounds = gm_mesh_editor::scene_mesh_pick_bounds_from_points(points, model_offset);
        engine::Transform transform;
        transform.translation = local;
        transform.rotation = rotation;
        transform.scale = glm::vec3(scale);
        auto placement = commands.spawn(
            AnimatedThingPlacement{}, MeshNameTag{name},
            gm_mesh_editor::SceneMeshEditable{
                gm_mesh_editor::scene_mesh_id("animated", index, p.definition_id, name), name, "animated",
                gm_mesh_editor::scene_mesh_scene_number(scene.scene_id)},
            gm_mesh_editor::SceneMeshBaseTransform{transform}, transform, engine::Visibility::Inherited,
            ThingAnimationInstance{model.bindings, model.animation.duration, 0.0f},
            engine::ChildOf{*result.root});
        // Without bounds, for which the point list gives no result, the placement simply lacks the
        // pick component.
        if (bounds) placement.insert(*bounds);
        ++result.report.legacy_placements;
        ++result.report.assets[asset_name].placements;
        const engine::Entity full =
            commands
                .spawn(AnimatedThingFullLod{}, engine::Transform::from_translation(model_offset),
                       engine::Visibility::Inherited, engine::ChildOf{placement.id()})
                .id();

        // The node matrices are computed here because the entities are only queued so far and have
        // no world transforms to read back.
        const auto nodes = initial_node_matrices(model.hierarchy, model.bindings, model_offset);
        // Used for collision submeshes without a node of their own: the matrix of the first
        // hierarchy entry, or the identity if there is none.
        glm::mat4 root_node(1.0f);
        if (!model.hierarchy.entries.empty())
            if (auto it = nodes.find(model.hierarchy.entries.front().name); it != nodes.end())
                root_node = it->second;
        // The local position is relative to the root entity, so the root translation is multiplied
        // in front to bring the triangles into world space.
        append_collision_triangles(
            model.mesh,
            glm::translate(glm::mat4(1.0f), root_translation) * trs(local, rotation, glm::vec3(scale)), nodes,
            root_node, result.collision_triangles);

        std::unordered_map<std::string, engine::Entity> node_map;
        spawn_nodes(model, full, node_map);
        SegmentPlacement segment_placement;
        segment_placement.asset_name = asset_name;
        segment_placement.mesh_path = path;
        segment_placement.texture_context = texture_context;
        // A placement without a folder index counts as not in this category.
        segment_placement.article_category = p.folder_index && *p.folder_index == 1;
        // This and node_matrices point to local variables, so the segment placement must not be
        // kept beyond this call.
        segment_placement.node_map = &node_map;
        // The lookup with at() relies on spawn_nodes having spawned a node under the first entry's
        // name; an empty hierarchy uses the full-detail entity instead.
        segment_placement.default_parent =
            model.hierarchy.entries.empty() ? full : node_map.at(model.hierarchy.entries.front().name);
        segment_placement.node_matrices = &nodes;
        if (!model.hierarchy.entries.empty()) segment_placement.default_node = model.hierarchy.entries.front().name;
        const SegmentSettings segment_settings{settings.skip_water, scene.shared_animated_materials,
                                               thing_animation_system::animated_effect_lod_distance(),
                                               settings.effect_fade_range};
        for (const auto& entry : entries)
            spawn_segment(commands, catalog,
                          SegmentStores{stores.standard_materials, stores.animated_materials, stores.images},
                          caches, segment_placement, entry, segment_settings, hooks.segments, result.report);
        // Called after the segments, with the same caches and report, so what the hook adds can
        // share materials and be counted with the rest.
        if (hooks.legacy_placement) {
            LegacyPlacementSpawn spawn{commands,         stores,           catalog,
                                       caches,           result.report,    placement,
                                       full,             model.mesh,       segment_placement,
                                       name,             settings.skip_particles, settings.proxy_lod,
                                       settings.proxy_distance};
            hooks.legacy_placement(spawn);
        }
    }

    void run(std::vector<SceObjectPlacement> placements);
};

// Goes through fixed stages: decode, build per-model data, spawn the root, spawn placements,
// report. Each stage reads what the one before it has stored in the members.
void Spawner::run(std::vector<SceObjectPlacement> placements) {
    settings = read_settings();
    decode_models(placements);
    result.report.unique_meshes = assets.size();
    // With no decoded model there is no root entity, no hook call and no report output.
    if (assets.empty()) return;

    // Segment meshes are built once per model here, so a model placed fifty times still adds its
    // meshes once.
    if (settings.renderer.legacy)
        for (const auto& [path, model] : assets)
            segments.emplace(path, build_segment_entries(model.mesh, path, stores.meshes, settings.merge));
    if (settings.renderer.gpu)
        for (const auto& [path, model] : assets)
            runtime.emplace(path, stores.runtime_assets.add(runtime_asset_of(model, mesh_asset_name(path), path, stores.meshes)));

    const auto& e = scene.extent;
    // The same centre serves x and z. For an extent of {0, 0, 256, 256} it is 128 and the root
    // stands at (127.5, 0, 128.5).
    centre = e[1] + e[3] / 2.0f;
    root_translation = {centre - 0.5f, 0.0f, centre + 0.5f};
    result.root = commands
                      .spawn(AnimatedThingRoot{}, engine::Transform::from_translation(root_translation),
                             engine::Visibility::Inherited)
                      .id();

    // Runs once, after the root is queued and before the first placement, so hooks can prepare
    // state for this call.
    if (hooks.begin_call) hooks.begin_call(catalog);
    const yeln_sce::SceneWorldConfig frame{e[0], e[1], e[2], e[3]};
    for (std::size_t index = 0; index < placements.size(); ++index) {
        const SceObjectPlacement& p = placements[index];
        if (!p.definition_name || p.definition_name->empty()) continue;
        const auto path_it = paths.find(key_of(p));
        if (path_it == paths.end()) continue;
        const std::string& path = path_it->second.path;
        const auto model_it = assets.find(path);
        if (model_it == assets.end()) continue;
        const AnimatedThingAsset& model = model_it->second;
        const std::string asset_name = mesh_asset_name(path);
        // Tested before anything is spawned, so a skipped asset is missing from the counts and the
        // debug records too.
        if (env_asset_matches("YELN_ANIM_SKIP_ASSET", asset_name)) {
            std::cerr << "[PROBE] animated asset " << asset_name << " skipped by YELN_ANIM_SKIP_ASSET\n";
            continue;
        }
        const auto placed = yeln_sce::placement_transform::create_placement_transform(p, frame);
        const glm::quat rotation = placement_rotation(placed.matrix, placed.rotation_y);
        // The factor applies to both renderers, the collision triangles and the light matrix
        // alike: a placed scale of 1.5 becomes 0.3.
        const float scale = placed.scale * 0.2f;
        const glm::vec3 t{placed.translation[0], placed.translation[1], placed.translation[2]};
        // This offset is added to the position as it is. The offset from scene_mesh_offset is
        // applied in model space instead, so it turns and scales with the placement.
        const auto po = scene_mesh_offsets::scene_mesh_placement_offset(*p.definition_name)
                            .value_or(scene_mesh_offsets::Offset{});
        // Relative to the root. With centre 128 and no offset, x = 130 gives 2 here and 129.5 in
        // the world, because the root itself is shifted by half a unit.
        const glm::vec3 local{t.x - centre + po[0], t.y + po[1], t.z - centre + po[2]};
        // Runs whichever renderer is chosen, even when neither is on.
        if (hooks.light_submeshes) {
            const auto named = scene_mesh_offsets::scene_mesh_offset(*p.definition_name).value_or(scene_mesh_offsets::Offset{});
            // Equals the placement transform times the full-detail offset of the legacy tree,
            // relative to the root and not to the world.
            const glm::mat4 model_matrix = trs(local, rotation, glm::vec3(scale)) *
                                           glm::translate(glm::mat4(1.0f), glm::vec3(named[0], named[1], named[2]) - model.anchor);
            LightSubmeshSpawn spawn{commands,           stores, catalog, model.mesh, *result.root, model_matrix,
                                    *p.definition_name, path,   placed.texture_variant};
            hooks.light_submeshes(spawn);
        }

        if (settings.renderer.gpu)
            if (auto rt = runtime.find(path); rt != runtime.end()) {
                const auto* asset = stores.runtime_assets.get(rt->second);
                // With both renderers on, the GPU copy stands 8 units further along x than the
                // legacy one.
                const glm::vec3 at =
                    settings.renderer.side_by_side() ? local + glm::vec3(8.0f, 0.0f, 0.0f) : local;
                engine::Transform transform;
                transform.translation = at;
                transform.rotation = rotation;
                transform.scale = glm::vec3(scale);
                // The pose needs one matrix per asset node and starts with identities. If the
                // asset can't be found in the store, the pose is empty and the hook below is not
                // called.
                auto instance = commands.spawn(
                    runtime_thing_asset::AnimatedThingInstance{rt->second, *p.definition_name, 0.0f, 1.0f},
                    runtime_thing_asset::AnimatedThingPose{
                        std::vector<glm::mat4>(asset ? asset->nodes.size() : 0, glm::mat4(1.0f))},
                    transform, engine::Visibility::Inherited, MeshNameTag{*p.definition_name},
                    engine::ChildOf{*result.root});
                if (hooks.gpu_instance && asset) {
                    GpuInstanceSpawn spawn{commands,      stores,      catalog,   caches,
                                           result.report, instance,    *asset,    *p.definition_name,
                                           asset_name,    path,        placed.texture_variant,
                                           settings.skip_particles, scene};
                    hooks.gpu_instance(spawn);
                }
            }
        if (settings.renderer.legacy) {
            const auto entries = segments.find(path);
            // A model that yields no segments is neither counted nor recorded.
            if (entries == segments.end() || entries->second.empty()) continue;
            spawn_legacy(p, index, path, model, entries->second, rotation, local, scale,
                         placed.texture_variant);
        }
        ++result.report.placements_spawned;
        // Records the position relative to the centre, without the placement offset that went into
        // local.
        records.records.push_back({*p.definition_name, {t.x - centre, t.y, t.z - centre}});
    }

    auto& r = result.report;
    // Read after the loop, when the caches hold the materials of all placements.
    r.shared_segment_materials = caches.standard.size() + caches.animated.size();
    r.gpu_buffered = caches.animated.size();
    r.shared_particle_materials = caches.particles.size();
    // Only spawn_legacy adds collision triangles, so the count is zero when the GPU renderer runs
    // alone.
    r.collision_triangles = result.collision_triangles.size();
    ReportSettings report_settings;
    report_settings.skip_water = settings.skip_water;
    report_settings.skip_particles = settings.skip_particles;
    report_settings.proxy_lod = settings.proxy_lod;
    report_settings.proxy_distance = settings.proxy_distance;
    report_settings.effect_lod = settings.effect_lod;
    report_settings.effect_distance = thing_animation_system::animated_effect_lod_distance();
    report_settings.effect_fade_range = settings.effect_fade_range;
    for (const auto& line : spawn_report_lines(r, report_settings)) std::cerr << line;
    if (!result.collision_triangles.empty())
        commands.queue([triangles = result.collision_triangles](engine::World& world) mutable {
            auto& platforms = world.init_resource<static_thing_spawner::SceneCollisionPlatforms>();
            platforms.triangles.insert(platforms.triangles.end(), triangles.begin(), triangles.end());
        });
}

}  // namespace

// Adds the triangles of collision submeshes to out, transformed by the placement and their node.
// Entries already in out are kept.
void append_collision_triangles(const DecodedThingMesh& mesh, const glm::mat4& placement,
                                const std::unordered_map<std::string, glm::mat4>& nodes,
                                const glm::mat4& root_node, std::vector<std::array<glm::vec3, 3>>& out) {
    namespace rules = yeln_thing::static_thing_render_rules;
    for (const auto& sub : mesh.submeshes) {
        if (!rules::is_collision_platform_submesh_name(sub.name) || sub.triangle_count == 0) continue;
        // Multiplied in 64 bits, so a very large triangle count can't wrap round and pass the size
        // test below.
        const std::uint64_t corners = std::uint64_t{3} * sub.triangle_count;
        // Three floats make a vertex and a partial one is dropped: 10 floats give 3 vertices, so
        // index 3 is out of range.
        const std::size_t vertices = sub.positions.size() / 3;
        // One bad index drops the whole submesh. The size test has to come first, because the
        // range scanned after it would otherwise run past the end of the indices.
        if (corners > sub.indices.size() ||
            std::any_of(sub.indices.begin(), sub.indices.begin() + static_cast<std::ptrdiff_t>(corners),
                        [&](std::uint16_t i) { return i >= vertices; }))
            continue;
        // A submesh follows the node that has the same name.
        const auto node = nodes.find(sub.name);
        const glm::mat4 m = placement * (node != nodes.end() ? node->second : root_node);
        for (std::uint64_t t = 0; t < sub.triangle_count; ++t) {
            std::array<glm::vec3, 3> tri;
            for (std::size_t k = 0; k < 3; ++k) {
                const std::size_t v = sub.indices[3 * t + k];
                // The x coordinate is negated before the matrix is applied, so a stored (1, 2, 3)
                // enters it as (-1, 2, 3).
                tri[k] = glm::vec3(m * glm::vec4(-sub.positions[3 * v], sub.positions[3 * v + 1],
                                                 sub.positions[3 * v + 2], 1.0f));
            }
            out.push_back(tri);
        }
    }
}

// The pair is legacy, then GPU. Unset means legacy, but a set value that matches no name,
// including an empty one, turns both off. Case is ignored while spaces are not: "GPU" matches and
// " gpu" does not.
RendererMode renderer_mode_from(std::optional<std::string_view> value) {
    if (!value) return {true, false};
    const std::string v = engine::text::ascii_lower(*value);
    if (v == "legacy") return {true, false};
    if (v == "gpu") return {false, true};
    if (v == "side-by-side") return {true, true};
    return {false, false};
}

std::vector<SceObjectPlacement> builtin_animated_placements(
    const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    static const builtin_placements::BuiltinPlacementRecord TABLE[] = {
        {"m_hbl013", 1, 76, 150, 3},  {"m_hbl021", 2, 155, 77, 0},  {"m_hbl006", 3, 178, 116, 0},
        {"m_hbl012", 4, 70, 80, 0},   {"m_hbl014", 5, 70, 110, 3},  {"m_hbl015", 6, 70, 130, 3},
        {"m_hbl018", 7, 105, 135, 0}, {"m_hbl022", 8, 130, 105, 0}, {"m_hbl010", 9, 130, 145, 0},
    };
    std::vector<SceObjectPlacement> out;
    const static_thing_placement::TerrainGround ground{&terrain.heightmap, terrain.height_offset,
                                                       terrain.world_config};
    builtin_placements::append_builtin_placements(TABLE, ground, out);
    // Folder 0 goes into the path lookup and, not being 1, keeps article_category false in
    // spawn_legacy.
    for (auto& p : out) p.folder_index = 0;
    return out;
}

// Prefers the matrix and uses the yaw only without one. The yaw turns about y: a quarter turn
// gives w and y of about 0.707. The glm constructor takes w first.
glm::quat placement_rotation(const std::optional<std::array<float, 16>>& matrix, float yaw) {
    if (!matrix) return glm::quat(std::cos(yaw / 2.0f), 0.0f, std::sin(yaw / 2.0f), 0.0f);
    const auto& m = *matrix;
    // Reads the array row by row, so at(2, 1) is element 9. Reading it by columns would give the
    // opposite rotation.
    const auto at = [&](int r, int c) { return m[static_cast<std::size_t>(4 * r + c)]; };
    const float trace = at(0, 0) + at(1, 1) + at(2, 2);
    glm::quat q;
    // The four cases choose a large component to divide by, so s stays well away from zero for a
    // rotation matrix. The identity has trace 3, hence s = 4 and w = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = glm::quat(0.25f * s, (at(2, 1) - at(1, 2)) / s, (at(0, 2) - at(2, 0)) / s,
                      (at(1, 0) - at(0, 1)) / s);
    } else if (at(0, 0) > at(1, 1) && at(0, 0) > at(2, 2)) {
        // A half turn about x has the diagonal (1, -1, -1) and trace -1. Here s is 4, which gives
        // x = 1 and w = 0, where the trace formula would divide by zero.
        const float s = std::sqrt(1.0f + at(0, 0) - at(1, 1) - at(2, 2)) * 2.0f;
        q = glm::quat((at(2, 1) - at(1, 2)) / s, 0.25f * s, (at(0, 1) + at(1, 0)) / s,
                      (at(0, 2) + at(2, 0)) / s);
    } else if (at(1, 1) > at(2, 2)) {
        const float s = std::sqrt(1.0f + at(1, 1) - at(0, 0) - at(2, 2)) * 2.0f;
        q = glm::quat((at(0, 2) - at(2, 0)) / s, (at(0, 1) + at(1, 0)) / s, 0.25f * s,
                      (at(1, 2) + at(2, 1)) / s);
    } else {
        const float s = std::sqrt(1.0f + at(2, 2) - at(0, 0) - at(1, 1)) * 2.0f;
        q = glm::quat((at(1, 0) - at(0, 1)) / s, (at(0, 2) + at(2, 0)) / s, (at(1, 2) + at(2, 1)) / s,
                      0.25f * s);
    }
    // Dividing by the length makes the result a unit quaternion even if the matrix also carries
    // scale. A NaN on the diagonal reaches s in whichever case is taken, so it shows up in the
    // length.
    const float length = glm::length(q);
    // A degenerate matrix (all zeros, NaN) leaves the placement unturned.
    return std::isfinite(length) && length > 0.0f ? q / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// Returns an empty result, without a root, if the scene bytes hold no placement block or no
// placements remain. The entities appear only once the caller's command queue is applied.
AnimatedSpawnResult spawn_animated_thing_instances(engine::Commands& commands, AnimatedThingStores stores,
                                                   const yeln_archive::catalog::LpqCatalog& catalog,
                                                   const AnimatedThingScene& scene,
                                                   mesh_debug_records::MeshDebugRecords& records,
                                                   const AnimatedSpawnHooks& hooks) {
    auto block = yeln_sce::object_placement::find_sce_object_placement_block(scene.scene_bytes);
    if (!block) return {};
    std::vector<SceObjectPlacement> placements = std::move(block->placements);
    // Built-in placements need a scene with a placement block and terrain to stand on. They go
    // behind the scene's own, whose indices, which are part of the mesh ids, thus stay the same.
    if (scene.scene_id == BUILTIN_SCENE_ID && scene.terrain) {
        auto builtin = builtin_animated_placements(*scene.terrain);
        std::move(builtin.begin(), builtin.end(), std::back_inserter(placements));
    }
    if (placements.empty()) return {};
    // The spawner refers to the local copy of stores and to the caller's objects, so it must not
    // outlive this call.
    Spawner spawner{commands, stores, catalog, scene, records, hooks, {}, {}, {}};
    spawner.run(std::move(placements));
    // A member of a local object is not moved implicitly on return, so without std::move the
    // triangle list would be copied.
    return std::move(spawner.result);
}

// Must run before a scene loads: the command queued below dereferences the mesh records and asset
// stores without a null check.
void plugin(engine::App& app) {
    app.init_resource<mesh_debug_records::MeshDebugRecords>();
    app.init_asset<engine::Mesh>();
    app.init_asset<engine::StandardMaterial>();
    app.init_asset<animated_scene_material::AnimatedSceneMaterial>();
    app.init_asset<engine::Image>();
    app.init_asset<RuntimeAnimatedThingAsset>();
    app.init_asset<gpu_animated_thing_material::GpuAnimatedThingMaterial>();
    app.init_resource<scene_loader::SceneLoaderSeams>();
    // The resource was created on the line above, so the pointer can be dereferenced.
    auto& seams = *app.world().get_resource_mut<scene_loader::SceneLoaderSeams>();
    // The load and the catalog outlive the queued command: it is applied
    // before the loader's next stage.
    seams.spawn_animated_thing_instances = [](engine::Commands& commands,
                                              const yeln_archive::catalog::LpqCatalog& catalog,
                                              const scene_loader::PreparedSceneLoad& load,
                                              const std::optional<scene_lighting::FogSettings>& fog) {
        // The fog settings are captured by value, while load and catalog are captured as plain
        // pointers.
        commands.queue([load = &load, catalog = &catalog, fog](engine::World& world) {
            // The material configuration is optional; without it materials are shared.
            const auto* config = world.get_resource<animated_scene_material::AnimatedSceneMaterialConfig>();
            const auto& terrain = load->terrain;
            AnimatedThingScene scene{load->scene_bytes,
                                     load->scene_id,
                                     load->extent,
                                     &terrain,
                                     !config || config->shared,
                                     fog,
                                     terrain.global_light ? &*terrain.global_light : nullptr};
            // The asset stores can be reached only with the world at hand, which is why the work
            // runs inside a command. It then needs a queue of its own for the entities it spawns.
            engine::CommandQueue queue;
            engine::Commands deferred(world, queue);
            spawn_animated_thing_instances(
                deferred,
                AnimatedThingStores{
                    *world.get_resource_mut<engine::Assets<engine::Mesh>>(),
                    *world.get_resource_mut<engine::Assets<engine::StandardMaterial>>(),
                    *world.get_resource_mut<engine::Assets<animated_scene_material::AnimatedSceneMaterial>>(),
                    *world.get_resource_mut<engine::Assets<engine::Image>>(),
                    *world.get_resource_mut<runtime_thing_asset::RuntimeAssetStore>(),
                    *world.get_resource_mut<
                        engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>>()},
                *catalog, scene, *world.get_resource_mut<mesh_debug_records::MeshDebugRecords>(), scene_spawn_hooks());
            // Applied at once, so the entities and the collision triangles are in the world when
            // this command ends.
            queue.apply(world);
        });
    };
}

}  // namespace yeln_client::animated_thing_spawner
