/*
 * Builds the whole entity tree of one legacy animated thing from its model and its animation file.
 * The model is decoded, its submeshes are sorted by render type into segments, billboards, zodiacs
 * and ribbons, and a root entity is spawned with an offset group and the named nodes beneath it. A
 * shared SingleThingContext then carries nodes, hidden names, bindings and cached textures into
 * the segment, carrier and emitter spawners. Nodes must exist before those run, and a request that
 * cannot be loaded or has nothing to draw ends before any entity is spawned.
 */
#include "world_objects/single_thing_spawner.hpp"

#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_act/act.hpp>
#include <yeln_thing/animated_thing_anchor.hpp>
#include <yeln_thing/decoder.hpp>
#include <yeln_thing/node_tree.hpp>
#include <yeln_thing/static_thing_render_rules.hpp>
#include <yeln_thing/thing_node_hierarchy.hpp>

#include "core/said_once.hpp"
#include "scene/scene_roots.hpp"
#include "statics/scene_mesh_offsets.hpp"
#include "statics/static_mesh_data.hpp"
#include "world_objects/animated_thing_components.hpp"
#include "world_objects/animated_thing_spawner.hpp"
#include "world_objects/single_thing_carriers.hpp"
#include "world_objects/single_thing_context.hpp"
#include "world_objects/single_thing_emitters.hpp"
#include "world_objects/single_thing_segments.hpp"
#include "world_objects/thing_animation_system.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::animated_thing_spawner";
constexpr float MODEL_SCALE = 0.2f;

namespace sampler = yeln_thing::thing_animation_sampler;
using yeln_thing::thing_node_hierarchy::ThingNodeHierarchy;
using yeln_thing::types::DecodedThingSubmesh;

// The drawable parts of a model by render type, as classify fills them. Particle emitters are not
// counted by empty(), so a model holding nothing but emitters is not spawned.
struct Entries {
    std::vector<SegmentEntry> segments;
    std::vector<CarrierEntry> billboards;
    std::vector<CarrierEntry> zodiacs;
    std::vector<CarrierEntry> ribbons;
    bool empty() const { return segments.empty() && billboards.empty() && zodiacs.empty() && ribbons.empty(); }
};

std::optional<std::string> first_token(const DecodedThingSubmesh& sub) {
    const auto tokens = static_mesh_data::sanitize_texture_tokens(sub.texture_tokens);
    // No usable token leaves the texture unnamed, which is different from an empty name: the path
    // lookup receives no name at all.
    if (tokens.empty()) return std::nullopt;
    return std::string(tokens.front());
}

// At most the first three vertices, x mirrored.
std::vector<glm::vec3> carrier_vertices(const DecodedThingSubmesh& sub) {
    std::vector<glm::vec3> out;
    // The bound i + 3 drops an incomplete trailing vertex: eight floats give two vertices, which
    // classify then rejects as too few for a carrier.
    for (std::size_t i = 0; i + 3 <= sub.positions.size() && out.size() < 3; i += 3)
        out.emplace_back(-sub.positions[i], sub.positions[i + 1], sub.positions[i + 2]);
    return out;
}

// One carrier entry per material segment, or one for the whole submesh.
void push_carriers(const DecodedThingSubmesh& sub, const std::vector<glm::vec3>& vertices, std::uint8_t kind,
                   std::vector<CarrierEntry>& out) {
    // Reads vertices 0 to 2 unchecked, so the caller must pass at least three; classify tests for
    // exactly three before calling.
    CarrierEntry base;
    base.submesh_name = sub.name;
    base.vertices = {vertices[0], vertices[1], vertices[2]};
    base.kind = kind;
    if (sub.material_segments.empty()) {
        base.texture_name = first_token(sub);
        out.push_back(std::move(base));
        return;
    }
    for (const auto& seg : sub.material_segments) {
        // Each entry starts from the shared name, corners and kind and differs only in texture,
        // animation and blend, so the layers of one carrier cover the same place.
        CarrierEntry e = base;
        e.texture_name = seg.texture_name;
        e.material_animation = seg.animation;
        e.blend = explicit_blend_index(seg.material_value);
        out.push_back(std::move(e));
    }
}

void push_segment(const DecodedThingSubmesh& sub, IndexRange range, std::optional<std::string> texture,
                  std::optional<DecodedThingMaterialAnimation> animation, std::optional<std::uint32_t> blend,
                  engine::Assets<engine::Mesh>& meshes, std::vector<SegmentEntry>& out) {
    auto data = thing_segments_to_data(sub, std::span(&range, 1));
    // A range that produces no geometry is dropped here, before a mesh asset is added for it.
    if (!data) return;
    // The mesh has to be built before the data is moved into the entry below. The data is kept as
    // well because the segment spawner later tests its positions for flatness and takes the card's
    // rotation axis from it.
    auto mesh = meshes.add(data->to_mesh());
    SegmentEntry e;
    e.segment_name = sub.name;
    e.mesh_data = std::move(*data);
    e.texture_name = std::move(texture);
    e.material_animation = std::move(animation);
    e.blend_code = blend;
    e.mesh = std::move(mesh);
    out.push_back(std::move(e));
}

// Sorts the submeshes by the render type in their footer word. Geometry is added to the mesh store
// right away for plain submeshes, while carriers keep only vertices or ribbon parameters for their
// own spawner. A submesh that cannot be used is left out and the others still go through.
Entries classify(const yeln_thing::types::DecodedThingMesh& mesh, std::string_view asset_path,
                 std::string_view mesh_key, engine::Assets<engine::Mesh>& meshes) {
    namespace rules = yeln_thing::static_thing_render_rules;
    Entries out;
    for (const DecodedThingSubmesh& sub : mesh.submeshes) {
        const std::uint32_t type = sub.footer_word;
        switch (type) {
            case RENDER_PLAIN: {
                // Any one of these name rules is enough to leave a plain submesh out, and it
                // happens without a warning.
                if (!rules::is_renderable_static_thing_submesh(sub.name) || is_excluded_static_ribbon(mesh_key, sub.name) ||
                    is_mesh_attached_light_plane_submesh_name(sub.name))
                    break;
                if (sub.material_segments.empty()) {
                    // Without material segments the full index range becomes a single segment,
                    // textured by the first token, with neither animation nor explicit blend.
                    push_segment(sub, {0, sub.index_count}, first_token(sub), std::nullopt, std::nullopt, meshes,
                                 out.segments);
                    break;
                }
                // Segments with no indices are passed over, so a submesh whose segments are all
                // empty adds nothing and does not fall back to the full range.
                for (const auto& seg : sub.material_segments)
                    if (seg.index_count != 0)
                        push_segment(sub, {seg.index_start, seg.index_count}, seg.texture_name, seg.animation,
                                     explicit_blend_index(seg.material_value), meshes, out.segments);
                break;
            }
            case RENDER_BILLBOARD:
            case RENDER_UPRIGHT_BILLBOARD:
            case RENDER_ZODIAC: {
                const auto vertices = carrier_vertices(sub);
                if (vertices.size() == 3) {
                    // The kind separates the two billboard forms, 0 for the ordinary one and 1 for
                    // the upright one, since both share one list. Zodiacs have a list to
                    // themselves and use 0.
                    if (type == RENDER_ZODIAC)
                        push_carriers(sub, vertices, 0, out.zodiacs);
                    else
                        push_carriers(sub, vertices, type == RENDER_BILLBOARD ? 0 : 1, out.billboards);
                } else if (type == RENDER_ZODIAC) {
                    engine::log::warn(LOG_TARGET, "[EFFECT] Skipping type-4 zodiac {}:{} with fewer than three vertices",
                                      asset_path, sub.name);
                } else {
                    engine::log::warn(LOG_TARGET,
                                      "[EFFECT] Skipping type-{} billboard {}:{} with fewer than three vertices", type,
                                      asset_path, sub.name);
                }
                break;
            }
            case RENDER_RIBBON: {
                const auto [first, second] = sub.footer_scalars;
                // Written as a negated test so that NaN is refused along with zero and negative
                // values; a NaN would slip through a check for "less than or equal to zero".
                if (!(first > 0.0f && second > 0.0f)) {
                    engine::log::warn(LOG_TARGET, "[EFFECT] Skipping invalid type-3 ribbon {}:{} params=({}, {})",
                                      asset_path, sub.name, first, second);
                    break;
                }
                CarrierEntry e;
                e.submesh_name = sub.name;
                e.ribbon = {first, second};
                if (sub.material_segments.empty()) {
                    e.texture_name = first_token(sub);
                } else {
                    // A ribbon takes its look from the first material segment alone, unlike
                    // billboards and zodiacs, which get one entry per segment.
                    const auto& seg = sub.material_segments.front();
                    e.texture_name = seg.texture_name;
                    e.material_animation = seg.animation;
                    e.blend = explicit_blend_index(seg.material_value);
                }
                out.ribbons.push_back(std::move(e));
                break;
            }
            default:
                engine::log::warn(LOG_TARGET,
                                  "[EFFECT] Skipping unsupported special renderer type {} for {}:{} instead of "
                                  "rendering its control carrier as ordinary geometry",
                                  type, asset_path, sub.name);
                break;
        }
    }
    return out;
}

glm::vec3 offset_or_zero(const std::optional<scene_mesh_offsets::Offset>& o) {
    return o ? glm::vec3((*o)[0], (*o)[1], (*o)[2]) : glm::vec3(0.0f);
}

// The node entities: one per name (the first entry's transform), each linked
// under the parent named by its last entry.
void spawn_nodes(SingleThingContext& ctx, const ThingNodeHierarchy& h,
                 const std::vector<sampler::ThingAnimationBinding>& bindings, engine::Entity full_detail) {
    for (const auto& e : h.entries) {
        // Hierarchy entries may repeat a name. The first one creates the entity and fixes its
        // transform and visibility; later ones matter only for the parent and the hidden set
        // below.
        if (ctx.nodes.contains(e.name)) continue;
        engine::Transform transform =
            engine::Transform::from_translation({e.translation[0], e.translation[1], e.translation[2]});
        std::optional<std::size_t> binding;
        for (std::size_t b = 0; b < bindings.size(); ++b)
            if (bindings[b].node_name == e.name) {
                // The index, not the binding, is stored on the node. It refers to the same list
                // that the root's ThingAnimationInstance receives, so that list must keep its
                // order.
                binding = b;
                break;
            }
        // A bound node starts in the pose of its first frame, which replaces the translation from
        // the hierarchy.
        if (binding) transform = first_frame_transform(bindings[*binding]);
        auto node = ctx.commands.spawn(transform, e.flagged ? engine::Visibility::Inherited : engine::Visibility::Hidden,
                                       engine::Name{e.name});
        if (binding) node.insert(thing_animation_system::ThingAnimationNode{*binding});
        ctx.nodes.emplace(e.name, node.id());
    }
    // The parent each name ends under: that of its last entry (none: the group).
    std::unordered_map<std::string, std::optional<std::string>> parents;
    for (std::size_t i = 0; i < h.entries.size(); ++i) {
        const auto& e = h.entries[i];
        std::optional<std::string> parent;
        // The very first entry is never given a parent, and a parent name without a node counts as
        // none, so the lookups with at() further down always find their key.
        if (i > 0 && e.parent_name && ctx.nodes.contains(*e.parent_name)) parent = *e.parent_name;
        parents[e.name] = std::move(parent);
        // One unflagged entry is enough to hide a name: if a node appears first flagged and later
        // unflagged, its entity stays visible but its segments are skipped.
        if (!e.flagged) ctx.hidden_nodes.insert(e.name);
    }
    // Links that would close a loop (a damaged tree) hang under the group instead.
    const auto loops = [&](const std::string& name) {
        // Climbs from parent to parent. With A under B and B under A, the walk from A returns to A
        // and reports a loop. With C under A in that same tree it never meets C, but the step
        // limit runs out while a parent is still set, so C is reported too. All three then hang
        // under the group.
        std::optional<std::string> at = parents.at(name);
        for (std::size_t steps = 0; at && steps <= parents.size(); ++steps) {
            if (*at == name) return true;
            at = parents.at(*at);
        }
        return at.has_value();
    };
    std::unordered_set<std::string> linked;
    for (const auto& e : h.entries) {
        // Every name is linked once, using its final parent, so a repeated name does not get a
        // second link.
        if (!linked.insert(e.name).second) continue;
        const auto& parent = parents.at(e.name);
        const engine::Entity to = parent && !loops(e.name) ? ctx.nodes.at(*parent) : full_detail;
        ctx.commands.entity(ctx.nodes.at(e.name)).insert(engine::ChildOf{to});
    }
}

}  // namespace

SingleThingAsset single_thing_asset(std::string_view asset_path) {
    SingleThingAsset a;
    const std::string name = mesh_asset_name(asset_path);
    a.effect = is_effect_asset(asset_path);
    a.teleport = is_teleport_asset(asset_path);
    a.card_detection = is_card_detection_asset(asset_path);
    a.flying = is_flying_asset(asset_path);
    a.quest_marker = is_quest_marker_asset(name);
    a.login_firefly = is_login_firefly_asset(name);
    a.card_billboard = is_card_billboard_asset(name);
    return a;
}

bool is_plain_catalog_key(std::string_view path) {
    // A leading separator would make the name absolute, and an empty name addresses nothing; both
    // are refused before the parts are examined.
    if (path.empty() || path.front() == '\\' || path.front() == '/') return false;
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ':') return false;
    std::size_t start = 0;
    // The bound includes path.size() so that a trailing separator is seen as an empty last part.
    // For "a/" the second round starts at 2, finds an empty part and refuses the name, just as it
    // does for "a//b".
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Returns the root entity, or nothing when the name is refused, a file is absent or undecodable,
// or no part is drawable. All loading and sorting comes before the first spawn, so these early
// returns leave no half-built tree behind.
std::optional<engine::Entity> spawn_single_legacy_animated_thing(engine::Commands& commands, SingleThingStores stores,
                                                                 const yeln_archive::catalog::LpqCatalog& catalog,
                                                                 const SingleThingRequest& request) {
    const std::string_view asset_path = request.asset_path;
    if (!is_plain_catalog_key(asset_path)) {
        engine::log::warn(LOG_TARGET, "[EFFECT] Refusing model name {:?}: not an archive key", asset_path);
        return std::nullopt;
    }
    const auto bytes = catalog.read_file_by_path(asset_path);
    if (!bytes) {
        // Nothing is drawn for it, and it is named once, not at every strike or cast.
        if (said_once::first_time(asset_path))
            engine::log::warn(LOG_TARGET, "[EFFECT] {} is not in the game archives; nothing is drawn for it",
                              asset_path);
        return std::nullopt;
    }
    auto mesh = yeln_thing::decoder::decode_thing_mesh(*bytes);
    const auto tree = yeln_thing::node_tree::decode_thing_node_tree(*bytes);
    // The mesh and the node tree are decoded separately from the same bytes and both are required;
    // failing here is silent.
    if (!mesh || !tree) return std::nullopt;
    // The animation file is as necessary as the model: without it the thing is not drawn at all,
    // not even in a still pose.
    const auto act_bytes = catalog.read_file_by_path(animation_path_of(asset_path));
    if (!act_bytes) {
        if (said_once::first_time(animation_path_of(asset_path)))
            engine::log::warn(LOG_TARGET, "[EFFECT] {} is not in the game archives; nothing is drawn for {}",
                              animation_path_of(asset_path), asset_path);
        return std::nullopt;
    }
    const auto animation = yeln_act::decode_act_animation(*act_bytes);
    if (!animation) return std::nullopt;

    SingleThingContext ctx{commands, stores, catalog, asset_path, mesh_asset_name(asset_path), request.mesh_key,
                           single_thing_asset(asset_path)};
    ctx.loop_effects = request.loop_effects;
    ctx.act_duration = animation->duration;
    const auto hierarchy = yeln_thing::thing_node_hierarchy::build_thing_node_hierarchy(*tree, true);
    glm::vec3 anchor(0.0f);
    // Effects keep a zero anchor and are therefore placed by their authored origin; other things
    // are shifted by the computed anchor in the group transform.
    if (!ctx.asset.effect) {
        const auto a = yeln_thing::animated_thing_anchor::compute_animated_thing_anchor(*mesh, tree->nodes,
                                                                                      animation->nodes);
        anchor = {a[0], a[1], a[2]};
    }
    const auto bindings = sampler::build_animation_bindings(tree->nodes, animation->nodes);
    // The context only points at this local list, so the pointer is good for the duration of this
    // call. The root entity is given the list itself for playback.
    ctx.bindings = &bindings;

    Entries entries = classify(*mesh, asset_path, request.mesh_key, stores.meshes);
    if (entries.empty()) return std::nullopt;

    // Positions outside world space are made relative to the middle of the terrain, with one
    // centre serving both axes. With min 0 and size 512 the centre is 256, so an x of 300 becomes
    // 44.
    const float centre = request.terrain_bounds.min + request.terrain_bounds.size * 0.5f;
    glm::vec3 base = request.position;
    glm::vec3 horizontal(0.0f);
    if (!request.world_space) {
        base.x -= centre;
        base.z -= centre;
    } else if (!ctx.asset.effect) {
        // Only world-space things that are not effects are centred horizontally on their mesh; for
        // all others this stays zero.
        horizontal = decoded_mesh_horizontal_center(mesh->submeshes);
    }
    engine::Transform root;
    // The placement offset is added to the root translation, so neither the yaw nor the scale
    // affects it, in contrast to the group offset below.
    root.translation = base + offset_or_zero(scene_mesh_offsets::scene_mesh_placement_offset(request.mesh_key));
    root.rotation = glm::angleAxis(request.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    root.scale = glm::vec3(request.scale * MODEL_SCALE);
    const engine::Entity root_entity =
        commands
            .spawn(AnimatedThingPlacement{}, MeshNameTag{std::string(request.mesh_key)}, root,
                   engine::Visibility::Inherited,
                   thing_animation_system::ThingAnimationInstance{bindings, animation->duration, 0.0f})
            .id();

    const glm::vec3 o = offset_or_zero(scene_mesh_offsets::scene_mesh_offset(request.mesh_key));
    // This offset sits under the root, so it turns with the yaw and is scaled: a y of 5 at request
    // scale 1 lifts the model by 1 unit. In world space the x and z of the mesh offset are ignored
    // and the mesh centre is subtracted instead.
    const glm::vec3 group = request.world_space ? glm::vec3(-horizontal.x, o.y - anchor.y, -horizontal.z) : o - anchor;
    const engine::Entity full = commands
                                    .spawn(AnimatedThingFullLod{}, engine::Transform::from_translation(group),
                                           engine::Visibility::Inherited, engine::ChildOf{root_entity})
                                    .id();
    spawn_nodes(ctx, hierarchy, bindings, full);
    // Depends on spawn_nodes having filled the node map. The first hierarchy node becomes the
    // common attachment point, or the group itself when the model has no nodes.
    ctx.attach = hierarchy.entries.empty() ? full : ctx.nodes.at(hierarchy.entries.front().name);

    spawn_single_thing_segments(ctx, entries.segments);
    spawn_single_thing_carriers(ctx, {entries.billboards, entries.zodiacs, entries.ribbons});
    spawn_single_thing_emitters(ctx, mesh->particle_emitters);
    // The segment figure counts classified entries, including those that the segment spawner
    // skipped for a hidden node or an unusable texture.
    engine::log::trace(LOG_TARGET, "[PORTAL] Spawned legacy animated thing: {} ({} nodes, {} segments)",
                       ctx.asset_name, ctx.nodes.size(), entries.segments.size());
    return root_entity;
}

}  // namespace yeln_client::animated_thing_spawner
