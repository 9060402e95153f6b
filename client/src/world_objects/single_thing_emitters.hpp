#pragma once
// The particle emitters of a single legacy thing: one particle entity per
// layer of every emitter of kind 2, its texture found next to the model or
// among fallback names, each layer decoding its own.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_thing/types.hpp>

#include "world_objects/single_thing_context.hpp"

namespace yeln_client::animated_thing_spawner {

// The texture names tried, in order, when the layer's name resolves to nothing.
std::vector<std::string> fallback_particle_texture_candidates(std::string_view asset_path,
                                                              std::string_view texture_name);
// "key:emitter:layer:texture_legacy_single".
std::string single_particle_key(std::string_view mesh_key, std::size_t emitter, std::size_t layer,
                                std::string_view texture_name);

// Spawns the particle entities; returns how many layers were spawned.
std::size_t spawn_single_thing_emitters(SingleThingContext& ctx,
                                        std::span<const yeln_thing::types::DecodedThingParticleEmitter> emitters);

}  // namespace yeln_client::animated_thing_spawner
