/*
 * Turns the classified segments of one legacy thing into mesh entities, and holds the texture,
 * colour, alpha and material rules for doing so. For each entry, spawn_single_thing_segments
 * settles the texture path and address codes, fetches the image through the cache in ctx, derives
 * flags from the animation tracks, then spawns an entity with one material and the matching
 * animation components. The context must be prepared first, since the hidden names, node entities
 * and bindings are read here but not set. An entry that fails a step is skipped and the loop goes
 * on.
 */
#include "world_objects/single_thing_segments.hpp"

#include <bit>

#include <fmt/format.h>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>

#include "core/srgb_color.hpp"
#include "scene/animated_scene_material.hpp"
#include "scene/scrolling_uv.hpp"
#include "statics/dds_images.hpp"
#include "statics/legacy_asset_paths.hpp"
#include "world_objects/animated_thing_components.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::animated_thing_spawner";
constexpr std::uint32_t LEGACY_WRAP = 1;
constexpr std::uint32_t LEGACY_CLAMP = 3;
constexpr glm::vec4 QUEST_TINT_SRGB{1.0f, 0.94f, 0.78f, 1.0f};
constexpr float SEGMENT_DEPTH_BIAS = -1.0f;

using animated_scene_material::AnimatedSceneMaterial;
using legacy_effect_material::LegacyEffectMaterial;

bool has_uv_tracks(const DecodedThingMaterialAnimation& a) { return a.uv_offset || a.uv_scale || a.uv_rotation; }

bool quest_tinted(const SingleThingContext& ctx, std::string_view segment) {
    using engine::text::ascii_iequals;
    return ctx.asset.quest_marker &&
           (ascii_iequals(segment, "m_02") || ascii_iequals(segment, "m_03") || ascii_iequals(segment, "m_07"));
}

struct SegmentFlags {
    bool texture_animated = false;
    bool color_animated = false;
    bool card_material = false;
    bool authored_card = false;
};

// Sorts the UV tracks by who will play them. An offset always sets texture_animated, while
// rotation or scale go to the card material on teleport assets, to an authored card on flat
// meshes, and to the plain texture animation otherwise. Flatness is tested only when the asset
// asks for card detection. Several flags may be set together, so the order of the branches in
// spawn_single_thing_segments decides between them.
SegmentFlags segment_flags(const SingleThingContext& ctx, const SegmentEntry& e) {
    SegmentFlags f;
    if (!e.material_animation) return f;
    const auto& a = *e.material_animation;
    const bool turns = a.uv_rotation || a.uv_scale;
    const bool planar = ctx.asset.card_detection && is_planar_effect_card(e.mesh_data.positions);
    f.texture_animated = a.uv_offset || (!ctx.asset.teleport && !planar && turns);
    f.color_animated = a.color.has_value();
    f.card_material = ctx.asset.teleport && turns;
    f.authored_card = planar && turns;
    return f;
}

}  // namespace

std::optional<std::uint32_t> explicit_blend_index(std::optional<std::uint32_t> material_value) {
    // Zero becomes "none" here, so single_thing_alpha_mode picks its default for it: additive when
    // animated, not the Mask that a literal 0 would select there.
    if (!material_value || *material_value == 0) return std::nullopt;
    return material_value;
}

std::pair<std::uint32_t, std::uint32_t> stored_address_codes(const DecodedThingMaterialAnimation& a) {
    // These two floats hold integer bit patterns, so they are reinterpreted and not converted. A
    // stored code of 1 reads as a tiny float near 1.4e-45, which a numeric cast would turn into 0.
    return {std::bit_cast<std::uint32_t>(a.record_scalars[4]), std::bit_cast<std::uint32_t>(a.record_scalars[5])};
}

std::pair<std::uint32_t, std::uint32_t> segment_address_codes(const std::optional<DecodedThingMaterialAnimation>& a) {
    if (!a) return {LEGACY_WRAP, LEGACY_WRAP};
    if (!has_uv_tracks(*a)) return stored_address_codes(*a);
    // Bit 0 governs U and bit 1 governs V; a set bit wraps, a clear one clamps. A value of 2 gives
    // (3, 1), clamped in U and wrapped in V, and 0 clamps both.
    const std::uint32_t repeat = a->parameter_value;
    return {(repeat & 1u) ? LEGACY_WRAP : LEGACY_CLAMP, (repeat & 2u) ? LEGACY_WRAP : LEGACY_CLAMP};
}

std::optional<std::string> single_thing_texture_path(const SingleThingContext& ctx,
                                                     const std::optional<std::string>& texture_name) {
    const auto resolved = legacy_asset_paths::resolve_texture_path(
        ctx.catalog, ctx.asset_path,
        texture_name ? std::optional<std::string_view>(*texture_name) : std::nullopt, 0);
    if (!resolved) return std::nullopt;
    return resolved->path;
}

std::optional<engine::Handle<engine::Image>> single_thing_texture(SingleThingContext& ctx, const std::string& path,
                                                                  std::uint32_t u, std::uint32_t v) {
    // The address codes belong to the key because they are passed into the image when it is built;
    // one path used with two code pairs needs two images.
    const auto key = std::tuple{path, u, v};
    if (const auto it = ctx.textures.find(key); it != ctx.textures.end()) return it->second;
    std::optional<engine::Handle<engine::Image>> image;
    if (const auto bytes = ctx.catalog.read_file_by_path(path)) {
        ++ctx.texture_decodes;
        const dds_images::DdsSource from{&ctx.catalog, path};
        // Effects read their texels as linear, matching single_thing_base_color, which leaves
        // effect colours unconverted. Changing one without the other would shift the brightness of
        // texture against tint.
        if (ctx.asset.effect) {
            constexpr auto LINEAR = engine::gpu::TextureFormat::Rgba8Unorm;
            image = dds_images::dds_to_engine_mipmapped_image_addressed_with_format(*bytes, ctx.stores.images, u, v,
                                                                                  LINEAR, from);
            // The mipmapped form is preferred for effects, and the single-image decode is tried
            // only when it yields nothing.
            if (!image)
                image = dds_images::dds_to_engine_image_addressed_with_format(*bytes, ctx.stores.images, u, v,
                                                                              LINEAR, from);
        } else {
            image = dds_images::dds_to_engine_image_addressed_with_format(
                *bytes, ctx.stores.images, u, v, engine::gpu::TextureFormat::Rgba8UnormSrgb, from);
        }
    }
    // Failures are stored too, as an empty image, so a texture that cannot be read or decoded is
    // not tried again for later segments sharing this context.
    ctx.textures.emplace(key, image);
    return image;
}

std::string optional_path_text(const std::optional<std::string>& path) {
    return path ? fmt::format("Some(\"{}\")", *path) : std::string("None");
}

glm::vec4 single_thing_base_color(const std::optional<DecodedThingMaterialAnimation>& a, bool effect) {
    if (!a) return glm::vec4(1.0f);
    glm::vec4 c;
    // A colour track takes precedence over the four default scalars; its value at time 0 becomes
    // the starting colour of the material.
    if (a->color) {
        const auto s = yeln_thing::thing_animation_sampler::sample_material_track_4d(*a->color, 0.0f);
        c = {s[0], s[1], s[2], s[3]};
    } else {
        c = {a->record_scalars[0], a->record_scalars[1], a->record_scalars[2], a->record_scalars[3]};
    }
    return effect ? c : srgb_color::srgb_to_linear(c);
}

engine::StandardMaterial single_thing_standard_material(glm::vec4 color, engine::Handle<engine::Image> texture,
                                                        engine::AlphaMode alpha, bool fog, float depth_bias) {
    engine::StandardMaterial m;
    m.base_color = color;
    m.base_color_texture = std::move(texture);
    m.alpha_mode = alpha;
    m.alpha_cutoff = SINGLE_THING_CUTOFF;
    m.unlit = true;
    m.fog_enabled = fog;
    m.cull_mode = engine::gpu::CullMode::None;
    m.double_sided = false;
    m.depth_bias = animated_scene_material::legacy_depth_bias(depth_bias);
    m.emissive = glm::vec3(0.0f);
    return m;
}

engine::AlphaMode single_thing_alpha_mode(std::optional<std::uint32_t> blend, bool animated) {
    // Codes of 5 and above are treated like no code at all. With a blend of 7, an animated segment
    // becomes Add and a still one Mask, while 2, 3 and 4 give Blend either way.
    if (blend && *blend < 5) {
        switch (*blend) {
            case 0: return engine::AlphaMode::Mask;
            case 1: return engine::AlphaMode::Add;
            default: return engine::AlphaMode::Blend;
        }
    }
    return animated ? engine::AlphaMode::Add : engine::AlphaMode::Mask;
}

LegacyEffectMaterial single_thing_effect_material(engine::Handle<engine::Image> texture, glm::vec4 linear_color,
                                                  engine::AlphaMode alpha, std::optional<std::uint32_t> blend) {
    // The key is eight bits wide, so larger codes become 0 instead of being cut down; 300 would
    // otherwise turn into 44, a different key.
    const std::uint8_t key = blend && *blend <= 255 ? static_cast<std::uint8_t>(*blend) : 0;
    auto m = LegacyEffectMaterial::make(std::move(texture), glm::vec4(1.0f), alpha, key);
    m.uniform.base_color = linear_color;
    return m;
}

std::size_t spawn_single_thing_segments(SingleThingContext& ctx, std::span<const SegmentEntry> entries) {
    std::size_t spawned = 0;
    for (const SegmentEntry& e : entries) {
        // The names come from spawn_nodes, which must have run before this loop or segments of
        // hidden nodes would be spawned as well.
        if (ctx.hidden_nodes.contains(e.segment_name)) continue;
        const std::optional<std::string_view> texture_name =
            e.texture_name ? std::optional<std::string_view>(*e.texture_name) : std::nullopt;
        if (should_skip_single_legacy_segment_texture(texture_name, ctx.asset_path)) continue;
        const auto path = single_thing_texture_path(ctx, e.texture_name);
        if (!path) continue;
        const auto [u, v] = segment_address_codes(e.material_animation);
        const auto image = single_thing_texture(ctx, *path, u, v);
        if (!image) {
            engine::log::warn(LOG_TARGET,
                              "[EFFECT] Skipping rectangular carrier for {}:{} because texture {} could not be decoded",
                              ctx.asset_name, e.segment_name, optional_path_text(path));
            continue;
        }
        const SegmentFlags f = segment_flags(ctx, e);
        const bool tint = quest_tinted(ctx, e.segment_name);
        // The quest tint replaces the segment's own base colour entirely. It is authored in sRGB
        // and converted here even for effects, whose own colours are used as they are.
        const glm::vec4 color = tint ? srgb_color::srgb_to_linear(QUEST_TINT_SRGB)
                                     : single_thing_base_color(e.material_animation, ctx.asset.effect);
        const auto blend = e.blend_code;
        // The tint counts as animation here, so a tinted segment without an explicit blend is
        // drawn additively and not masked.
        const engine::AlphaMode alpha =
            single_thing_alpha_mode(blend, f.color_animated || f.texture_animated || tint);
        const engine::Entity parent = ctx.node_or_attach(e.segment_name);
        auto entity = ctx.commands.spawn(engine::Mesh3d{e.mesh}, engine::Transform{}, engine::Visibility::Inherited,
                                         engine::ChildOf{parent});
        // Both special material stores are optional. An effect without its store can still take
        // the animated scene material if it has tracks, and everything left over gets the standard
        // material.
        if (ctx.stores.legacy_effect_materials && ctx.asset.effect) {
            entity.insert(engine::MeshMaterial3d<LegacyEffectMaterial>{
                ctx.stores.legacy_effect_materials->add(single_thing_effect_material(*image, color, alpha, blend))});
        } else if (ctx.stores.animated_scene_materials && (f.texture_animated || f.color_animated)) {
            entity.insert(engine::MeshMaterial3d<AnimatedSceneMaterial>{ctx.stores.animated_scene_materials->add(
                AnimatedSceneMaterial::from_standard(single_thing_standard_material(color, *image, alpha, true, SEGMENT_DEPTH_BIAS)))});
        } else {
            entity.insert(engine::MeshMaterial3d<engine::StandardMaterial>{
                ctx.stores.standard_materials.add(single_thing_standard_material(color, *image, alpha, true, SEGMENT_DEPTH_BIAS))});
        }
        const auto& a = e.material_animation;
        // The three UV components exclude each other and the card forms come first, so a card that
        // also has an offset track gets the card component. Each flag is set only when an
        // animation exists, which is what makes dereferencing it valid.
        if (f.card_material) {
            entity.insert(scrolling_uv::CardMaterialAnimation{a->uv_rotation, a->uv_scale, 0.0f});
        } else if (f.authored_card) {
            scrolling_uv::AuthoredEffectCardAnimation card;
            card.rotation_track = a->uv_rotation;
            card.scale_track = a->uv_scale;
            card.axis = effect_card_rotation_axis(e.mesh_data);
            // The inverse node scale needs the bindings the spawner stored in the context; without
            // them the card rests at scale 1.
            card.rest_scale = ctx.bindings ? effect_card_inverse_node_scale(e.segment_name, *ctx.bindings)
                                           : glm::vec3(1.0f);
            entity.insert(std::move(card));
        } else if (f.texture_animated) {
            entity.insert(scrolling_uv::MaterialTextureAnimation{*a, 0.0f});
        }
        // Colour is independent of the UV choice above, so a segment can carry this component
        // beside any of those three.
        if (f.color_animated) {
            scrolling_uv::MaterialColorAnimation colour;
            colour.track = *a->color;
            entity.insert(std::move(colour));
        }
        if (ctx.asset.effect) entity.insert(engine::NoFrustumCulling{});
        if (ctx.looping())
            entity.insert(scrolling_uv::LoopingMaterialAnimation{ctx.act_duration}, engine::NoFrustumCulling{});
        // Quest markers hand over the Z axis and other billboards the Y axis. A segment can
        // qualify by its own name even when the asset as a whole is no card billboard.
        if (ctx.asset.card_billboard || is_quest_marker_camera_card(ctx.asset_name, e.segment_name))
            entity.insert(AnimatedCardBillboard{
                ctx.asset.quest_marker ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f), false});
        ++spawned;
    }
    return spawned;
}

}  // namespace yeln_client::animated_thing_spawner
