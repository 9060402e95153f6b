/*
 * Chooses a material for each segment entry and spawns it as a mesh entity under the matching
 * model node. The spawn function resolves the texture, classifies the segment by water type, blend
 * code and animation, applies the skip settings, then takes the material from a cache or builds
 * it. Texture, material and water bias state lives in the caller's caches and carries over from
 * one call to the next, so call order affects the biases. Counting comes last and covers spawned
 * segments only.
 */
#include "world_objects/animated_segment_materials.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <engine/core/num.hpp>
#include <engine/core/text.hpp>
#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>

#include "core/srgb_color.hpp"
#include "scene/scrolling_uv.hpp"
#include "statics/dds_images.hpp"
#include "statics/legacy_asset_paths.hpp"
#include "world_objects/animated_thing_components.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {

using animated_scene_material::AnimatedSceneMaterial;
using animated_scene_material::legacy_depth_bias;

constexpr std::uint32_t LEGACY_REPEAT = 0;
constexpr std::uint32_t LEGACY_CLAMP = 3;
// Used where no texture is available; like the other colours here it is in sRGB and converted at
// the end.
constexpr glm::vec4 GREY_SRGB{0.6f, 0.6f, 0.65f, 1.0f};

// Just the UV tracks count here. A material with only a colour track needs no special texture
// addressing and is handled separately.
bool has_texture_tracks(const std::optional<DecodedThingMaterialAnimation>& a) {
    return a && (a->uv_offset || a->uv_scale || a->uv_rotation);
}
bool has_color_track(const std::optional<DecodedThingMaterialAnimation>& a) {
    return a && a->color.has_value();
}

bool is_opaque(SegmentMaterialKind k) {
    return k == SegmentMaterialKind::OpaqueTextured || k == SegmentMaterialKind::OpaqueUntextured;
}

// Updates the asset's figures and the totals together so that they stay in step. An entry made of
// 3 source segments adds 1 mesh entity, 3 source segments and 2 merged away.
void count_segment(SpawnReport& report, std::string_view asset_name, const SegmentEntry& entry,
                   const SegmentClass& c, bool water) {
    AssetSpawnStats& a = report.assets[std::string(asset_name)];
    // At least 1, because the subtraction below is unsigned and a count of 0 would wrap to a huge
    // number.
    const std::uint64_t merged = std::max<std::uint64_t>(entry.segment_count, 1);
    const bool alpha = c.special();
    const bool additive = c.kind == SegmentMaterialKind::Additive;
    for (auto* counts : {&a.mesh_entities, &report.mesh_entities, &a.segments, &report.segment_entities})
        ++*counts;
    report.source_segments += entry.segment_count;
    a.source_segments += entry.segment_count;
    report.merged_removed += merged - 1;
    a.merged_removed += merged - 1;
    const auto add = [](bool on, std::uint64_t& x, std::uint64_t& y) {
        if (on) ++x, ++y;
    };
    add(alpha, report.alpha, a.alpha);
    add(additive, report.additive, a.additive);
    add(c.texture_animation, report.texture_animated, a.texture_animated);
    add(c.color_animation, report.color_animated, a.color_animated);
    add(water, report.water, a.water);
}

}  // namespace

// Without an animation, or when the sampler finds no minimum, the result is 1. Firefly assets are
// raised to at least 0.72: a minimum of 0.4 becomes 0.72 for them and stays 0.4 for other assets.
float material_minimum_alpha_for_asset(std::string_view asset_name,
                                       const std::optional<DecodedThingMaterialAnimation>& animation) {
    std::optional<float> minimum;
    if (animation) minimum = yeln_thing::thing_animation_sampler::get_material_minimum_alpha(*animation);
    float m = minimum.value_or(1.0f);
    if (is_login_firefly_asset(asset_name)) m = std::max(m, 0.72f);
    return m;
}

// Sets the second anchor coordinate to zero for a single named model, in any letter case; other
// anchors pass through unchanged.
std::array<float, 3> corrected_animated_thing_anchor(std::string_view model_name,
                                                     std::array<float, 3> anchor) {
    if (model_name.size() == 12 && engine::text::ascii_iequals(model_name, "m_hbl006.obj")) anchor[1] = 0.0f;
    return anchor;
}

// The flags are independent and several can be set for one name. Which one decides is settled in
// the classification.
SegmentWater segment_water(std::string_view name) {
    SegmentWater w;
    w.body = is_stream_segment_name(name) || is_water_particle_submesh_name(name);
    w.transparent = is_transparent_water_submesh(name);
    w.shore = is_water_shore_submesh_name(name);
    return w;
}

// Water type is tested before the blend code, and the animation is consulted only when neither
// settles the kind. Each water segment advances a counter, so calling this twice for one segment
// changes the biases of later ones.
SegmentClass classify_segment(const SegmentClassInput& in, WaterBiasCounters& counters) {
    SegmentClass c;
    const auto& animation = *in.animation;
    c.texture_animation = has_texture_tracks(animation);
    c.color_animation = has_color_track(animation);
    const bool firefly = is_login_firefly_asset(in.asset_name);
    const SegmentMaterialKind opaque =
        in.has_image ? SegmentMaterialKind::OpaqueTextured : SegmentMaterialKind::OpaqueUntextured;
    // Stays true for a water body that is neither shore nor transparent: it keeps its water bias,
    // but its kind comes from the general rules below.
    bool normal = true;
    if (in.water.body) {
        // Consecutive water surfaces get different biases: a counter at 2 gives 12 and moves on to
        // 3. Shores outside a water body use their own counter, starting from a base of 20.
        c.bias = static_cast<float>(counters.water++) + 10.0f;
        if (in.water.shore) {
            c.kind = SegmentMaterialKind::Shore, normal = false;
        } else if (in.water.transparent) {
            c.kind = SegmentMaterialKind::TransparentWater, normal = false;
        }
    } else if (in.water.shore) {
        c.bias = static_cast<float>(counters.shore++) + 20.0f;
        c.kind = SegmentMaterialKind::Shore, normal = false;
    } else if (in.water.transparent) {
        c.bias = static_cast<float>(counters.water++) + 10.0f;
        c.kind = SegmentMaterialKind::TransparentWater, normal = false;
    }
    if (normal) {
        // Codes 1 to 4 decide at once. Other codes, such as 0 or 5, are treated like a missing
        // code and fall through to the firefly and animation rules.
        const auto blend = in.blend_code;
        if (blend && *blend == 1) {
            c.kind = SegmentMaterialKind::Additive;
        } else if (blend && (*blend == 2 || *blend == 3 || *blend == 4)) {
            c.kind = SegmentMaterialKind::AlphaBlend;
        } else if (firefly) {
            c.kind = SegmentMaterialKind::AlphaBlend;
        } else if (!animation || !in.article_category) {
            // Outside the article category an animation does not change the kind, so such a
            // segment stays opaque unless an earlier rule applied.
            c.kind = opaque;
        } else if (c.texture_animation) {
            c.kind = SegmentMaterialKind::Additive;
        } else {
            // The lowest alpha of the animation decides: no value or 0.995 and above is opaque,
            // 0.9 is alpha blended, and 0.85 is already additive because that comparison is
            // strict.
            const auto m = yeln_thing::thing_animation_sampler::get_material_minimum_alpha(*animation);
            c.kind = !m || *m >= 0.995f ? opaque
                     : *m > 0.85f       ? SegmentMaterialKind::AlphaBlend
                                        : SegmentMaterialKind::Additive;
        }
    }
    // The tint in thousandths, matching the 1.0 and 1.6 used when the material is built. As an
    // integer it can be part of the cache key, so shores with different tints do not share a
    // material.
    if (c.kind == SegmentMaterialKind::Shore)
        c.shore_tint = in.texture_name && is_color_preserving_overlay(*in.texture_name) ? 1000 : 1600;
    // Raises the bias without lowering it: an additive water body at 12 goes to 200, a firefly to
    // 800. Shore and transparent water of other assets keep their counted values.
    if (firefly)
        c.bias = std::max(c.bias, 800.0f);
    else if (c.kind == SegmentMaterialKind::Additive || c.kind == SegmentMaterialKind::AlphaBlend)
        c.bias = std::max(c.bias, 200.0f);
    return c;
}

// Builds the material from the class alone and touches no cache. Without an image, each kind keeps
// the opaque grey colour and differs just in its alpha mode.
engine::StandardMaterial segment_standard_material(const SegmentClass& c,
                                                   std::optional<engine::Handle<engine::Image>> image,
                                                   std::optional<std::string_view> texture_name,
                                                   bool firefly) {
    using engine::AlphaMode;
    engine::StandardMaterial m;
    m.unlit = true;
    m.fog_enabled = true;
    m.double_sided = false;
    // Faces are drawn from both sides, so the cards and thin sheets do not vanish when seen from
    // behind.
    m.cull_mode = engine::gpu::CullMode::None;
    m.emissive = glm::vec3(0.0f);
    const bool textured = image.has_value();
    glm::vec4 srgb = GREY_SRGB;
    switch (c.kind) {
        case SegmentMaterialKind::Shore: {
            const float t = texture_name && is_color_preserving_overlay(*texture_name) ? 1.0f : 1.6f;
            if (textured) srgb = {t, t, t, 0.9f};
            m.alpha_mode = AlphaMode::Blend;
            break;
        }
        case SegmentMaterialKind::TransparentWater:
            if (textured) srgb = {1.0f, 1.0f, 1.0f, 0.95f};
            m.alpha_mode = AlphaMode::Blend;
            break;
        case SegmentMaterialKind::Additive:
            if (textured) srgb = glm::vec4(1.0f);
            m.alpha_mode = AlphaMode::Add;
            break;
        case SegmentMaterialKind::AlphaBlend: {
            // Fireflies are brightened beyond the plain texture colour; other blended segments
            // leave it unchanged.
            const float k = firefly ? 1.35f : 1.0f;
            if (textured) srgb = {k, k, k, 1.0f};
            m.alpha_mode = AlphaMode::Blend;
            break;
        }
        case SegmentMaterialKind::OpaqueTextured:
            srgb = glm::vec4(1.0f);
            m.alpha_mode = AlphaMode::Mask;
            // Texels with an alpha below 0.3 are cut out, which gives holes in the texture without
            // blending.
            m.alpha_cutoff = 0.3f;
            break;
        case SegmentMaterialKind::OpaqueUntextured:
            m.alpha_mode = AlphaMode::Opaque;
            break;
    }
    m.base_color = srgb_color::srgb_to_linear(srgb);
    if (textured) {
        m.base_color_texture = std::move(image);
        // Opaque kinds write no bias, and neither does any untextured segment, even when the class
        // holds one.
        if (!is_opaque(c.kind)) m.depth_bias = legacy_depth_bias(c.bias);
    }
    return m;
}

// Returns false if a setting rejects the segment. All such tests come before the spawn, so a
// rejected segment leaves no entity and is not counted, although textures may have been cached and
// counters advanced.
bool spawn_segment(engine::Commands& commands, const yeln_archive::catalog::LpqCatalog& catalog,
                   SegmentStores stores, SegmentMaterialCaches& caches, SegmentPlacement& placement,
                   const SegmentEntry& entry, const SegmentSettings& settings, const SegmentHooks& hooks,
                   SpawnReport& report) {
    // Taken before any early return, so skipped segments use up a number too. The first segment of
    // a name gets 0, the second 1, whatever the settings are.
    const std::uint64_t occurrence = placement.occurrences[entry.segment_name]++;
    const std::optional<std::string_view> texture_name =
        entry.texture_name ? std::optional<std::string_view>(*entry.texture_name) : std::nullopt;
    const auto path = legacy_asset_paths::resolve_texture_path(catalog, placement.mesh_path, texture_name,
                                                               placement.texture_context);

    std::optional<engine::Handle<engine::Image>> image;
    if (path) {
        // Reads and decodes the file for one pair of address modes. The callers below cache an
        // empty result as well, so a texture that fails is not read again for the same key.
        const auto decode = [&](std::uint32_t u,
                                std::uint32_t v) -> std::optional<engine::Handle<engine::Image>> {
            auto bytes = catalog.read_file_by_hash_pair(path->hash_pair);
            if (!bytes) return std::nullopt;
            return dds_images::dds_to_engine_image_addressed_with_format(
                *bytes, stores.images, u, v, engine::gpu::TextureFormat::Rgba8UnormSrgb);
        };
        if (has_texture_tracks(entry.material_animation)) {
            // The lowest two bits select repeat for u and v, and a clear bit clamps: 1 repeats
            // along u only, 3 along both, 0 along neither.
            const std::uint32_t wrap = entry.material_animation->parameter_value;
            const std::uint32_t u = (wrap & 1u) ? LEGACY_REPEAT : LEGACY_CLAMP;
            const std::uint32_t v = (wrap & 2u) ? LEGACY_REPEAT : LEGACY_CLAMP;
            // The address modes are part of the key because the same file can be needed with
            // different wrapping.
            auto key = std::tuple{path->path, u, v};
            auto it = caches.addressed_textures.find(key);
            if (it == caches.addressed_textures.end())
                it = caches.addressed_textures.emplace(key, decode(u, v)).first;
            image = it->second;
        } else {
            // Textures without UV tracks always repeat on both axes, so the path alone identifies
            // them.
            auto it = caches.default_textures.find(path->path);
            if (it == caches.default_textures.end())
                it = caches.default_textures.emplace(path->path, decode(LEGACY_REPEAT, LEGACY_REPEAT)).first;
            image = it->second;
        }
    }

    const SegmentWater water = segment_water(entry.segment_name);
    // Tested before classification, so skipped water does not advance the bias counters.
    if (water.any() && settings.skip_water) return false;
    SegmentClassInput in;
    in.asset_name = placement.asset_name;
    in.texture_name = texture_name;
    in.animation = &entry.material_animation;
    in.blend_code = entry.blend_code;
    in.article_category = placement.article_category;
    in.has_image = image.has_value();
    in.water = water;
    // Advances the water counters even if one of the skip lists below rejects the segment.
    const SegmentClass c = classify_segment(in, caches.counters);
    const bool animated = c.texture_animation || c.color_animation;
    const auto listed = [&](const char* list) { return env_asset_matches(list, placement.asset_name); };
    if (c.kind == SegmentMaterialKind::Additive && listed("YELN_ANIM_SKIP_ADDITIVE_ASSET")) return false;
    if (animated && listed("YELN_ANIM_SKIP_MATERIAL_ANIM_ASSET")) return false;
    // The widest of the three lists: it also covers blended and water segments that the two tests
    // above let through.
    const bool effect = animated || c.special() || c.kind == SegmentMaterialKind::Additive || water.any();
    if (effect && listed("YELN_ANIM_SKIP_EFFECT_ASSET")) return false;

    // Equal keys share one material, so everything that changes the material's look has to be part
    // of the key.
    SegmentMaterialKey key;
    if (path) key.texture_path = path->path;
    key.kind = static_cast<std::uint16_t>(c.kind);
    key.shore_tint = c.shore_tint;
    // The bias is rounded to make it usable as an integer key. NaN has no integer value and is
    // mapped to 0.
    key.depth_bias = std::isnan(c.bias) ? 0 : engine::saturating_round<std::int32_t>(c.bias);
    // Water and animated segments also carry mesh path, name and occurrence, so two segments of
    // one model do not share a material even with the same texture and kind.
    if (water.any() || animated)
        key.unique = std::tuple{std::string(placement.mesh_path), entry.segment_name, occurrence};

    const bool firefly = is_login_firefly_asset(placement.asset_name);
    // A function rather than a value, so the material is built only when the cache has no entry
    // for the key.
    const auto standard = [&] { return segment_standard_material(c, image, texture_name, firefly); };
    // Reads the colour track without a test, so it may be called only when the class reports a
    // colour animation.
    const auto color_animation = [&] {
        scrolling_uv::MaterialColorAnimation a;
        a.track = *entry.material_animation->color;
        a.min_alpha = material_minimum_alpha_for_asset(placement.asset_name, entry.material_animation);
        a.alpha_scale = firefly ? 1.15f : 1.0f;
        a.color_scale = firefly ? 1.35f : 1.0f;
        return a;
    };
    // Needs a material animation to be present, which the class's texture animation flag
    // guarantees.
    const auto texture_animation = [&] {
        return scrolling_uv::MaterialTextureAnimation{*entry.material_animation, 0.0f};
    };

    // A node with the segment's name becomes the parent, so the segment follows that node's
    // motion; otherwise the default parent is used. Without a map the iterator is a placeholder
    // that the next test never compares.
    const auto parent_it = placement.node_map
                               ? placement.node_map->find(entry.segment_name)
                               : std::unordered_map<std::string, engine::Entity>::const_iterator{};
    const engine::Entity parent = placement.node_map && parent_it != placement.node_map->end()
                                      ? parent_it->second
                                      : placement.default_parent;

    // The transform is the identity, so the segment's position comes entirely from its parent.
    auto spawned =
        commands.spawn(engine::Mesh3d{entry.mesh}, engine::Transform{}, engine::Visibility::Inherited,
                       engine::NotShadowCaster{}, engine::NotShadowReceiver{}, engine::ChildOf{parent});
    // With this setting, animated segments use a different material type from a separate cache.
    // The component type must match the cache, which is why each branch inserts its own.
    if (settings.shared_animated_materials && animated) {
        auto it = caches.animated.find(key);
        if (it == caches.animated.end())
            it = caches.animated
                     .emplace(key,
                              stores.animated_materials.add(AnimatedSceneMaterial::from_standard(standard())))
                     .first;
        spawned.insert(engine::MeshMaterial3d<AnimatedSceneMaterial>{it->second});
        if (c.texture_animation) spawned.insert(texture_animation());
        if (c.color_animation) spawned.insert(color_animation());
    } else {
        auto it = caches.standard.find(key);
        if (it == caches.standard.end())
            it = caches.standard.emplace(key, stores.standard_materials.add(standard())).first;
        spawned.insert(engine::MeshMaterial3d<engine::StandardMaterial>{it->second});
        // A segment gets one kind of UV motion, in this order: its own texture animation, the
        // shore pulse, then the stream scroll. A colour track is added alongside a texture
        // animation or when there is no UV motion at all.
        const bool scrolls = entry.stream_scroll.x != 0.0f || entry.stream_scroll.y != 0.0f;
        if (c.texture_animation) {
            spawned.insert(texture_animation());
            if (c.color_animation) spawned.insert(color_animation());
        } else if (water.shore) {
            spawned.insert(scrolling_uv::PulsingUv{0.8f, 0.65f, 0.0f});
        } else if (scrolls) {
            spawned.insert(scrolling_uv::ScrollingUv{entry.stream_scroll, glm::vec2(0.0f)});
        } else if (c.color_animation) {
            spawned.insert(color_animation());
        }
    }
    std::optional<engine::Handle<engine::StandardMaterial>> standard_material;
    // Stays empty when the shared animated material was used, so the hooks can tell that no
    // standard material belongs to this entity.
    if (auto it = caches.standard.find(key); it != caches.standard.end() && !(settings.shared_animated_materials && animated))
        standard_material = it->second;
    // Gives the hooks one view of the finished segment. Each hook runs only if it is set and its
    // environment flag is on, and the proxy hook runs before the billboard component is added.
    const SpawnedSegment seen{spawned, entry, c, placement, settings, key, standard_material, occurrence, water.any()};
    if (hooks.proxy_candidate && env_flag("YELN_ANIMATED_PROXY_LOD")) hooks.proxy_candidate(seen);
    if (firefly) spawned.insert(AnimatedCardBillboard{{0.0f, 1.0f, 0.0f}, false});
    if (hooks.effect_lod && env_flag("YELN_ANIM_EFFECT_LOD")) hooks.effect_lod(seen);
    count_segment(report, placement.asset_name, entry, c, water.any());
    return true;
}

}  // namespace yeln_client::animated_thing_spawner
