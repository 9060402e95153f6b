#pragma once
// The particle emitters of a placed animated model: every layer of every
// emitter of type 2 becomes one emitter entity (below the GPU instance or
// below the legacy placement's node), drawn with a particle material shared
// by texture, colour, blend and depth bias across the whole spawn call.

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_thing/types.hpp>

namespace yeln_client::animated_thing_spawner {

struct ParticleMaterialKey {
    std::optional<std::string> texture_path;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t blend = 0;
    std::uint32_t depth_bias = 200;
    auto operator<=>(const ParticleMaterialKey&) const = default;
};

// `colors`: the layer's colour values; a missing one counts as 1. Login fireflies draw at depth bias 800.
ParticleMaterialKey particle_material_key(std::optional<std::string> texture_path, std::span<const float> colors,
                                          std::int32_t blend, bool login_firefly);
engine::StandardMaterial particle_material(engine::Handle<engine::Image> image, const ParticleMaterialKey& key);
// "model:emitter:layer:texture", with "_gpu" behind it for the GPU renderer.
std::string emitter_name(std::string_view model, std::size_t emitter, std::size_t layer, std::string_view texture,
                         bool gpu);

using ParticleMaterialCache = std::map<ParticleMaterialKey, engine::Handle<engine::StandardMaterial>>;
using DefaultTextureCache = std::map<std::string, std::optional<engine::Handle<engine::Image>>>;

struct EmitterStores {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<engine::StandardMaterial>& standard_materials;
    engine::Assets<engine::Image>& images;
};

struct EmitterModel {
    std::string_view model_name;  // the placement's model name
    std::string_view asset_name;
    std::string_view mesh_path;
    std::uint32_t texture_context = 0;
};

// Where the emitters hang: below a GPU instance (they follow its pose by node
// name), or below a legacy placement (they follow the node entity of their
// name, else `parent`).
struct EmitterTarget {
    engine::Entity parent{};
    bool gpu = false;
    const std::unordered_map<std::string, engine::Entity>* node_map = nullptr;
};

// Spawns the emitter entities of one placement; returns how many layers spawned.
std::uint64_t spawn_particle_emitters(engine::Commands& commands, const yeln_archive::catalog::LpqCatalog& catalog,
                                      EmitterStores stores, DefaultTextureCache& textures,
                                      ParticleMaterialCache& materials, const EmitterModel& model,
                                      std::span<const yeln_thing::types::DecodedThingParticleEmitter> emitters,
                                      const EmitterTarget& target);

}  // namespace yeln_client::animated_thing_spawner
