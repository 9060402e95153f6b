/*
 * Supplies one particle tail at offset 0 and one behind a material region, since the fuzzer tries
 * successive offsets until a tail parses.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/thing.hpp>

using namespace yeln_fixture;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    ParticleEmitterSpec emitter;
    emitter.layers[0].tracks = {{4, {0, 1}, {1, 1, 1, 1, 0, 0, 0, 0}}, {1, {0}, {0, 1}}, {5, {}, {}, 2}};
    emitter.layers.push_back(ParticleLayerSpec{});
    auto region = material_region({20, 30, 60}, {material_record("m_wall", {{3, {0, 2}, {0, 1}}}), material_record("EFFECT01")});
    const auto tail = particle_tail({emitter, ParticleEmitterSpec{}});
    region.insert(region.end(), tail.begin(), tail.end());
    return {particle_tail({emitter}), region};
}
