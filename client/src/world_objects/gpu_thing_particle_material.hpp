#pragma once
// The material of emitters drawn from the shared particle buffer: a colour
// texture, a base colour and the render flags; the vertex stage reads the
// emitter blocks from the storage buffer.

#include <optional>
#include <string>
#include <tuple>

#include <glm/glm.hpp>

#include <engine/render/image.hpp>
#include <engine/render/material.hpp>

namespace yeln_client::thing_particle {

// std140 block at binding 0 (32 bytes).
struct GpuThingParticleMaterialSettings {
    glm::vec4 base_color{1.0f};                       // linear
    glm::vec4 render_params{-1.0f, 0.0f, 0.0f, 0.0f};  // x alpha cutoff (< 0 none), y additive, z fog
    bool operator==(const GpuThingParticleMaterialSettings&) const = default;
};
static_assert(sizeof(GpuThingParticleMaterialSettings) == 32);

struct GpuThingParticleMaterial {
    GpuThingParticleMaterialSettings settings;
    std::optional<engine::Handle<engine::Image>> color_texture;
    std::optional<engine::Handle<engine::ShaderStorageBuffer>> emitters;
    engine::AlphaMode alpha_mode = engine::AlphaMode::Blend;

    static engine::MaterialInfo info();
    void bind(engine::MaterialValues& values) const;
    engine::MaterialProperties properties() const;
    static void specialize(engine::gpu::RenderPipelineDescriptor& descriptor, const engine::MaterialPipelineKey& key);
};

// The GLSL of the material (both stages in one source); empty when it is not compiled in.
std::string gpu_thing_particle_shader_source();

}  // namespace yeln_client::thing_particle
