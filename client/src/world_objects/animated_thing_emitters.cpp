/*
 * Resolves and decodes the texture of each particle layer, finds or creates the material for it,
 * and spawns an entity with a mesh of its own below the target. The texture and material caches
 * belong to the caller and hold handles into the asset stores, so a cache must be used with the
 * same stores on every call. The choice of renderer changes only the entity's name and the
 * component that ties it to a node.
 */
#include "world_objects/animated_thing_emitters.hpp"

#include <fmt/format.h>

#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>

#include "scene/animated_scene_material.hpp"
#include "statics/dds_images.hpp"
#include "statics/legacy_asset_paths.hpp"
#include "world_objects/animated_thing_spawner.hpp"
#include "world_objects/thing_particle.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {
constexpr std::string_view LOG_TARGET = "yeln_client::animated_thing_spawner";
}  // namespace

ParticleMaterialKey particle_material_key(std::optional<std::string> texture_path, std::span<const float> colors,
                                          std::int32_t blend, bool login_firefly) {
    ParticleMaterialKey k;
    k.texture_path = std::move(texture_path);
    // Copies at most four values and leaves the rest at the key's default: {0.5, 0.25} becomes
    // {0.5, 0.25, 1, 1}, and a fifth value is ignored.
    for (std::size_t i = 0; i < 4 && i < colors.size(); ++i) k.color[i] = colors[i];
    k.blend = blend;
    // Being part of the key, the bias keeps a firefly layer from sharing a material with an
    // ordinary layer that has the same texture, colour and blend.
    k.depth_bias = login_firefly ? 800u : 200u;
    return k;
}

// Only the blend and depth bias are read from the key; the base colour stays white whatever colour
// the key holds.
engine::StandardMaterial particle_material(engine::Handle<engine::Image> image, const ParticleMaterialKey& key) {
    engine::StandardMaterial m;
    m.base_color = glm::vec4(1.0f);
    m.base_color_texture = image;
    m.emissive = glm::vec3(0.0f);
    m.unlit = true;
    m.fog_enabled = true;
    m.cull_mode = engine::gpu::CullMode::None;
    m.double_sided = false;
    // Blend 1 adds; every other value, 0 and negative ones included, falls back to alpha blending.
    m.alpha_mode = key.blend == 1 ? engine::AlphaMode::Add : engine::AlphaMode::Blend;
    // The legacy bias pulls the particles towards the camera, as the segments' biases do.
    m.depth_bias = animated_scene_material::legacy_depth_bias(static_cast<float>(key.depth_bias));
    return m;
}

// For example ("a.obj", 2, 0, "fire.dds", true) gives "a.obj:2:0:fire.dds_gpu".
std::string emitter_name(std::string_view model, std::size_t emitter, std::size_t layer, std::string_view texture,
                         bool gpu) {
    return fmt::format("{}:{}:{}:{}{}", model, emitter, layer, texture, gpu ? "_gpu" : "");
}

// A layer whose texture fails is left out alone; the layers after it still spawn, so the result
// can be lower than the number of type 2 layers.
std::uint64_t spawn_particle_emitters(engine::Commands& commands, const yeln_archive::catalog::LpqCatalog& catalog,
                                      EmitterStores stores, DefaultTextureCache& textures,
                                      ParticleMaterialCache& materials, const EmitterModel& model,
                                      std::span<const yeln_thing::types::DecodedThingParticleEmitter> emitters,
                                      const EmitterTarget& target) {
    namespace tp = thing_particle;
    std::uint64_t spawned = 0;
    const bool firefly = is_login_firefly_asset(model.asset_name);
    for (std::size_t ei = 0; ei < emitters.size(); ++ei) {
        const auto& emitter = emitters[ei];
        // Type 1 emitters are not shown; they still count in the emitter index.
        if (emitter.kind != 2) continue;
        for (std::size_t li = 0; li < emitter.layers.size(); ++li) {
            const auto& layer = emitter.layers[li];
            const auto path = legacy_asset_paths::resolve_texture_path(catalog, model.mesh_path, layer.texture_name,
                                                                       model.texture_context);
            std::optional<engine::Handle<engine::Image>> image;
            if (path) {
                // The cache is keyed by the resolved path, so different texture names that lead to
                // one file share one decoded image.
                auto it = textures.find(path->path);
                if (it == textures.end()) {
                    std::optional<engine::Handle<engine::Image>> decoded;
                    if (auto bytes = catalog.read_file_by_hash_pair(path->hash_pair))
                        decoded = dds_images::dds_to_engine_image_clamp_with_format(
                            *bytes, stores.images, engine::gpu::TextureFormat::Rgba8UnormSrgb);
                    // Failures are stored too, as an empty optional: a file that can't be read or
                    // decoded is tried once, though the warning below repeats for each layer that
                    // needs it.
                    it = textures.emplace(path->path, decoded).first;
                }
                image = it->second;
            }
            // Catches an unresolved path as well as a failed decode. Past this point path has a
            // value, because image is set only from a resolved path; the key below relies on that.
            if (!image) {
                engine::log::warn(LOG_TARGET,
                                  "[EFFECT] Skipping particle carrier for {}:{} because texture {} could not be decoded",
                                  model.asset_name, layer.texture_name,
                                  path ? fmt::format("Some(\"{}\")", path->path) : std::string("None"));
                continue;
            }
            const tp::LayerParams params = tp::layer_params(layer);
            const auto key = particle_material_key(path->path, params.color, params.blend, firefly);
            // Looking up before adding means a new material asset is created only for a key not
            // seen before.
            auto material = materials.find(key);
            if (material == materials.end())
                material = materials.emplace(key, stores.standard_materials.add(particle_material(*image, key))).first;
            // The mesh is made per layer, but its size comes from the particle maximum of the
            // whole emitter.
            const auto mesh = stores.meshes.add(tp::create_particle_mesh(tp::compute_max_particles(emitter)));
            const std::string name = emitter_name(model.model_name, ei, li, layer.texture_name, target.gpu);
            auto entity = commands.spawn(
                engine::Mesh3d{mesh}, engine::MeshMaterial3d<engine::StandardMaterial>{material->second},
                engine::Transform{}, engine::Visibility::Inherited, engine::NotShadowCaster{},
                engine::NotShadowReceiver{},
                tp::ThingParticleEmitterBinding::new_with_looping(emitter.parameters, layer, name, true));
            // No node entity is looked up here, so the component carries the emitter's name
            // together with the instance.
            if (target.gpu) {
                entity.insert(tp::GpuParticleEmitter{std::nullopt, emitter.name, target.parent},
                              engine::ChildOf{target.parent});
            } else {
                // A missing map or an unknown name leaves the placement's parent as the node. The
                // entity is a child of target.parent in both cases; the node is only recorded in
                // the component.
                engine::Entity node = target.parent;
                if (target.node_map)
                    if (auto it = target.node_map->find(emitter.name); it != target.node_map->end()) node = it->second;
                entity.insert(tp::ThingParticleEmitterNode{node}, engine::ChildOf{target.parent});
            }
            ++spawned;
        }
    }
    return spawned;
}

}  // namespace yeln_client::animated_thing_spawner
