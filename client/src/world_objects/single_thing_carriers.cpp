/*
 * Turns the collected billboard, zodiac and ribbon entries into entities. All three lists go
 * through spawn_carrier, where the kind selects the mesh, the texture addressing, the alpha rule
 * and the binding, while materials and animation components are handled alike. The shared context
 * supplies the stores, the texture lookup and the node entities, so its nodes, hidden names and
 * attach entity must be filled in before the call. An entry whose node is hidden or whose texture
 * fails is left out and not counted.
 */
#include "world_objects/single_thing_carriers.hpp"

#include <utility>

#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>

#include "scene/scrolling_uv.hpp"
#include "statics/thing_billboard.hpp"
#include "world_objects/single_thing_segments.hpp"
#include "world_objects/thing_ribbons.hpp"
#include "world_objects/thing_zodiac.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::animated_thing_spawner";
// Reaches only the standard material; the legacy effect material is built without it.
constexpr float CARRIER_DEPTH_BIAS = -1.0f;
constexpr std::uint32_t RING_ADDRESS_CODE = 3;  // the legacy clamp

enum class Carrier { Billboard, Zodiac, Ribbon };

// Serves two failures: an empty path means the name was not resolved, a set one means the image
// behind it could not be had.
void warn_texture(Carrier kind, const SingleThingContext& ctx, const CarrierEntry& e,
                  const std::optional<std::string>& path) {
    const std::string shown = optional_path_text(path);
    switch (kind) {
        case Carrier::Billboard:
            engine::log::warn(LOG_TARGET, "[EFFECT] Skipping particle billboard {}:{} because texture {} could not be decoded",
                              ctx.asset_name, e.submesh_name, shown);
            break;
        case Carrier::Zodiac:
            engine::log::warn(LOG_TARGET, "[EFFECT] Skipping type-4 zodiac {}:{} because texture {} could not be decoded",
                              ctx.asset_name, e.submesh_name, shown);
            break;
        case Carrier::Ribbon:
            engine::log::warn(LOG_TARGET, "[EFFECT] Skipping type-3 ribbon {}:{} because texture {} could not be decoded",
                              ctx.asset_name, e.submesh_name, shown);
            break;
    }
}

// The ribbon case leaves the switch for the final return, so every path through the function
// yields a mesh.
engine::Mesh carrier_mesh(Carrier kind) {
    switch (kind) {
        case Carrier::Billboard: return create_billboard_mesh();
        case Carrier::Zodiac: return thing_zodiac::create_zodiac_mesh();
        case Carrier::Ribbon: break;
    }
    return thing_ribbon::create_ribbon_mesh();
}

// Every check that can refuse the entry comes before the spawn command, so a false result leaves
// no half-built entity behind.
bool spawn_carrier(SingleThingContext& ctx, Carrier kind, const CarrierEntry& e) {
    if (ctx.hidden_nodes.contains(e.submesh_name)) return false;
    // An entry without a node of its own follows the attach node instead.
    const engine::Entity followed = ctx.node_or_attach(e.submesh_name);
    const auto path = single_thing_texture_path(ctx, e.texture_name);
    std::optional<engine::Handle<engine::Image>> image;
    if (path) {
        // A ring's texture lies once over its square, but the terrain cells
        // under the square reach past it: a repeating texture would lay more
        // rings around it there.
        const auto [u, v] = kind == Carrier::Zodiac ? std::pair{RING_ADDRESS_CODE, RING_ADDRESS_CODE}
                                                    : segment_address_codes(e.material_animation);
        // The address codes are part of the cache key, so one file used by a ring and by a
        // billboard with other codes gives two images.
        image = single_thing_texture(ctx, *path, u, v);
    }
    if (!image) {
        warn_texture(kind, ctx, e, path);
        return false;
    }
    const auto& a = e.material_animation;
    // One track out of the three is enough. Both flags also imply that the animation is present,
    // which the dereferences further down rely on.
    const bool texture_animated = a && (a->uv_offset || a->uv_scale || a->uv_rotation);
    const bool color_animated = a && a->color.has_value();
    const glm::vec4 color = single_thing_base_color(a, ctx.asset.effect);
    const engine::AlphaMode rule = single_thing_alpha_mode(e.blend, color_animated || texture_animated);
    // A ring takes the common alpha rule and then adapts it; the other kinds use it unchanged.
    const engine::AlphaMode alpha = kind == Carrier::Zodiac ? thing_zodiac::ring_alpha_mode(rule) : rule;
    // Each carrier needs a mesh of its own because its system rewrites the vertices every frame; a
    // shared one would show the last writer's shape everywhere.
    const auto mesh = ctx.stores.meshes.add(carrier_mesh(kind));

    // Frustum culling is off because the mesh starts with no extent and is filled in later, so
    // bounds taken from it now would not cover what is drawn.
    auto entity = ctx.commands.spawn(engine::Mesh3d{mesh}, engine::Transform{}, engine::Visibility::Inherited,
                                     engine::NoFrustumCulling{}, engine::NotShadowCaster{},
                                     engine::NotShadowReceiver{});
    // The effect material needs both the store and an effect asset; anything else falls back to
    // the standard material.
    if (ctx.stores.legacy_effect_materials && ctx.asset.effect) {
        entity.insert(engine::MeshMaterial3d<legacy_effect_material::LegacyEffectMaterial>{
            ctx.stores.legacy_effect_materials->add(single_thing_effect_material(*image, color, alpha, e.blend))});
    } else {
        entity.insert(engine::MeshMaterial3d<engine::StandardMaterial>{
            ctx.stores.standard_materials.add(single_thing_standard_material(color, *image, alpha, false, CARRIER_DEPTH_BIAS))});
    }
    switch (kind) {
        case Carrier::Billboard: {
            thing_billboard::ThingBillboardBinding b;
            b.anchor = followed;
            b.reference_a = e.vertices[0];
            b.reference_b = e.vertices[1];
            b.reference_c = e.vertices[2];
            b.facing = e.kind;
            entity.insert(b);
            break;
        }
        case Carrier::Zodiac: {
            thing_zodiac::ThingZodiacBinding b;
            b.owner = followed;
            b.point_a = e.vertices[0];
            b.point_b = e.vertices[1];
            b.point_c = e.vertices[2];
            entity.insert(b);
            break;
        }
        case Carrier::Ribbon:
            // The first number is passed twice, as spacing and as half width: a ribbon of {0.5, 8}
            // is made with 0.5, 0.5 and a maximum length of 8.
            entity.insert(thing_ribbon::ThingRibbonBinding::make(followed, e.ribbon[0], e.ribbon[0], e.ribbon[1]));
            break;
    }
    if (texture_animated) entity.insert(scrolling_uv::MaterialTextureAnimation{*a, 0.0f});
    if (color_animated) {
        scrolling_uv::MaterialColorAnimation colour;
        colour.track = *a->color;
        entity.insert(std::move(colour));
    }
    // Depends on the context alone, so a looping thing gets this component even when neither
    // animation above was inserted.
    if (ctx.looping()) entity.insert(scrolling_uv::LoopingMaterialAnimation{ctx.act_duration});
    // The parent is the attach entity, not the followed node, which is known only through the
    // binding.
    entity.insert(engine::ChildOf{ctx.attach});
    return true;
}

}  // namespace

engine::Mesh create_billboard_mesh() {
    engine::Mesh mesh;
    mesh.insert_positions(std::vector<glm::vec3>(4, glm::vec3(0.0f)));
    // The corners run in strip order, left pair then right pair. The triangles 0-2-1 and 2-3-1
    // share the edge 1-2 and turn the same way, so both show the same face.
    mesh.insert_uvs({{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}});
    mesh.insert_colors(std::vector<glm::vec4>(4, glm::vec4(1.0f)));
    mesh.set_indices({0, 2, 1, 2, 3, 1});
    return mesh;
}

std::size_t spawn_single_thing_carriers(SingleThingContext& ctx, const CarrierLists& lists) {
    std::size_t spawned = 0;
    // Each true adds one: three billboards with one missing texture plus one ribbon give 3.
    for (const auto& e : lists.billboards) spawned += spawn_carrier(ctx, Carrier::Billboard, e);
    for (const auto& e : lists.zodiacs) spawned += spawn_carrier(ctx, Carrier::Zodiac, e);
    for (const auto& e : lists.ribbons) spawned += spawn_carrier(ctx, Carrier::Ribbon, e);
    return spawned;
}

}  // namespace yeln_client::animated_thing_spawner
