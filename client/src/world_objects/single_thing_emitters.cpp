/*
 * Spawns one particle entity for each layer of a thing's emitters of kind 2. A layer's texture is
 * looked up by the common path rule first and then under fallback names beside the asset; a layer
 * without an image is logged and skipped. The others get a mesh sized for their emitter, a binding
 * with the emitter's parameters and the layer's data, and a material chosen by asset type and
 * blend. Node entities, stores and the looping choice come from the shared context, which must be
 * filled in beforehand.
 */
#include "world_objects/single_thing_emitters.hpp"

#include <fmt/format.h>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>

#include "core/env_switch.hpp"
#include "statics/dds_images.hpp"
#include "statics/legacy_asset_paths.hpp"
#include "world_objects/single_thing_segments.hpp"
#include "world_objects/thing_particle.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::animated_thing_spawner";

// The fallback names are only guesses, so each is checked against the catalog and the first one
// present wins.
std::optional<std::string> particle_texture_path(const SingleThingContext& ctx, const std::string& texture_name) {
    if (auto path = single_thing_texture_path(ctx, texture_name)) return path;
    for (auto& candidate : fallback_particle_texture_candidates(ctx.asset_path, texture_name))
        if (ctx.catalog.has_file_by_path(candidate)) return candidate;
    return std::nullopt;
}

// Reads and decodes on each call without consulting the context's texture cache, so two layers
// naming the same file each load it.
std::optional<engine::Handle<engine::Image>> particle_texture(SingleThingContext& ctx, const std::string& path) {
    const auto bytes = ctx.catalog.read_file_by_path(path);
    if (!bytes) return std::nullopt;
    const dds_images::DdsSource from{&ctx.catalog, path};
    // Effect textures use the linear format, so their bytes reach the shader without sRGB
    // conversion; other assets use the sRGB one.
    if (ctx.asset.effect) {
        constexpr auto LINEAR = engine::gpu::TextureFormat::Rgba8Unorm;
        // If the mipmapped decode fails, the clamped loader gets a second try with the same bytes
        // and format.
        if (auto image =
                dds_images::dds_to_engine_mipmapped_image_addressed_with_format(*bytes, ctx.stores.images, 3, 3, LINEAR, from))
            return image;
        return dds_images::dds_to_engine_image_clamp_with_format(*bytes, ctx.stores.images, LINEAR, from);
    }
    return dds_images::dds_to_engine_image_clamp_with_format(*bytes, ctx.stores.images,
                                                             engine::gpu::TextureFormat::Rgba8UnormSrgb, from);
}

}  // namespace

// The order is the priority, since the caller stops at the first hit. For MESH\FX\FIRE.OBJ and the
// token SPARK it is SPARK00, SPARK, FIRE00, FIRE0000, FIRE, each in MESH\FX with .DDS added. A
// token starting with EFFECT has its bare name tried before the one with 00.
std::vector<std::string> fallback_particle_texture_candidates(std::string_view asset_path,
                                                              std::string_view texture_name) {
    const auto slash = asset_path.rfind('\\');
    const std::string_view dir = slash == std::string_view::npos ? asset_path : asset_path.substr(0, slash);
    // Repeated extensions are stripped, upper-case ones first and then lower-case ones, so
    // FIRE.obj.OBJ ends as FIRE.
    std::string_view stem = slash == std::string_view::npos ? asset_path : asset_path.substr(slash + 1);
    while (stem.ends_with(".OBJ")) stem.remove_suffix(4);
    while (stem.ends_with(".obj")) stem.remove_suffix(4);
    const std::string t = legacy_asset_paths::texture_token(texture_name);
    const std::string s = engine::text::ascii_upper(stem);
    const auto file = [&](std::string_view name, std::string_view suffix) {
        return fmt::format("{}\\{}{}.DDS", dir, name, suffix);
    };
    std::vector<std::string> out;
    if (t.starts_with("EFFECT")) {
        out.push_back(file(t, ""));
        out.push_back(file(t, "00"));
    } else {
        out.push_back(file(t, "00"));
        out.push_back(file(t, ""));
    }
    out.push_back(file(s, "00"));
    out.push_back(file(s, "0000"));
    out.push_back(file(s, ""));
    return out;
}

// The two indices keep layers with the same texture apart: mesh key K, emitter 0, layer 2 and
// texture SMOKE give K:0:2:SMOKE_legacy_single.
std::string single_particle_key(std::string_view mesh_key, std::size_t emitter, std::size_t layer,
                                std::string_view texture_name) {
    return fmt::format("{}:{}:{}:{}_legacy_single", mesh_key, emitter, layer, texture_name);
}

std::size_t spawn_single_thing_emitters(SingleThingContext& ctx,
                                        std::span<const yeln_thing::types::DecodedThingParticleEmitter> emitters) {
    namespace tp = thing_particle;
    // Either switch ends the call before a texture is read or anything is spawned; the second
    // applies only to assets whose name it matches.
    if (env_switch::switch_on("YELN_SKIP_THING_PARTICLES") ||
        env_asset_matches("YELN_ANIM_SKIP_PARTICLES_ASSET", ctx.asset_name))
        return 0;
    const bool looping = ctx.looping();
    std::size_t spawned = 0;
    for (std::size_t ei = 0; ei < emitters.size(); ++ei) {
        const auto& emitter = emitters[ei];
        // Skipped emitters still use up their index, so the keys reflect positions in the full
        // list.
        if (emitter.kind != 2) continue;
        const engine::Entity followed = ctx.node_or_attach(emitter.name);
        for (std::size_t li = 0; li < emitter.layers.size(); ++li) {
            const auto& layer = emitter.layers[li];
            const auto path = particle_texture_path(ctx, layer.texture_name);
            const auto image = path ? particle_texture(ctx, *path) : std::nullopt;
            if (!image) {
                engine::log::warn(LOG_TARGET,
                                  "[EFFECT] Skipping particle carrier for {}:{} because texture {} could not be decoded",
                                  ctx.asset_name, layer.texture_name, optional_path_text(path));
                continue;
            }
            // The size comes from the whole emitter, so all its layers get equally large meshes,
            // but each layer has its own.
            const auto mesh = ctx.stores.meshes.add(tp::create_particle_mesh(tp::compute_max_particles(emitter)));
            const std::string key = single_particle_key(ctx.mesh_key, ei, li, layer.texture_name);
            auto entity = ctx.commands.spawn(
                engine::Mesh3d{mesh}, engine::Transform{}, engine::Visibility::Inherited, engine::NotShadowCaster{},
                engine::NotShadowReceiver{}, tp::ThingParticleEmitterNode{followed},
                tp::ThingParticleEmitterBinding::new_with_looping(emitter.parameters, layer, key, looping));
            const std::int32_t blend = tp::layer_params(layer).blend;
            // Only blend 1 is additive; every other value, negative ones included, blends
            // normally.
            const engine::AlphaMode alpha = blend == 1 ? engine::AlphaMode::Add : engine::AlphaMode::Blend;
            if (ctx.stores.legacy_effect_materials && ctx.asset.effect) {
                // A negative blend means no index. Casting it directly would turn -1 into
                // 4294967295.
                const std::optional<std::uint32_t> index =
                    blend >= 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(blend)) : std::nullopt;
                entity.insert(engine::MeshMaterial3d<legacy_effect_material::LegacyEffectMaterial>{
                    ctx.stores.legacy_effect_materials->add(
                        single_thing_effect_material(*image, glm::vec4(1.0f), alpha, index))});
            } else {
                // The last argument is the depth bias: 800 for the login firefly, 200 for the
                // rest.
                entity.insert(engine::MeshMaterial3d<engine::StandardMaterial>{ctx.stores.standard_materials.add(
                    single_thing_standard_material(glm::vec4(1.0f), *image, alpha, false,
                                                   ctx.asset.login_firefly ? 800.0f : 200.0f))});
            }
            // Parented to the attach entity, while the node to follow is held in the emitter
            // component.
            entity.insert(engine::ChildOf{ctx.attach});
            ++spawned;
        }
    }
    // Counts layers, not emitters: one emitter with three layers, one of them without a texture,
    // gives 2.
    return spawned;
}

}  // namespace yeln_client::animated_thing_spawner
