/*
 * Describes to the renderer how particles from the shared emitter buffer are drawn: shader
 * modules, bindings and fixed pipeline state. info() registers one GLSL source as two modules,
 * told apart by a define, and declares bindings 0 to 3. bind() fills 0, 1 and 3 by the same
 * numbers, so the two must change together.
 */
#include "world_objects/gpu_thing_particle_material.hpp"

#include "world_objects/thing_particle_shader_file.hpp"

namespace yeln_client::thing_particle {

namespace {
constexpr const char* VERTEX_MODULE = "yeln::gpu_thing_particle_vertex";
constexpr const char* FRAGMENT_MODULE = "yeln::gpu_thing_particle_fragment";
}  // namespace

std::string gpu_thing_particle_shader_source() {
    const auto bytes = thing_particle_shader_file::embedded_file("gpu_thing_particle.glsl");
    if (!bytes) return {};
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

engine::MaterialInfo GpuThingParticleMaterial::info() {
    using engine::MaterialBinding;
    engine::MaterialInfo i;
    i.name = "GpuThingParticleMaterial";
    i.vertex_module = VERTEX_MODULE;
    i.fragment_module = FRAGMENT_MODULE;
    const std::string source = gpu_thing_particle_shader_source();
    // The define goes in front of the source because the preprocessor applies it only to the lines
    // after it; the fragment module takes the same text without it.
    i.modules.emplace_back(VERTEX_MODULE, "#define GPU_THING_PARTICLE_VERTEX\n" + source);
    i.modules.emplace_back(FRAGMENT_MODULE, source);
    i.bindings = {MaterialBinding::uniform(0, sizeof(GpuThingParticleMaterialSettings)), MaterialBinding::texture(1),
                  MaterialBinding::sampler(2), MaterialBinding::storage(3)};
    for (auto& b : i.bindings) b.visibility = engine::gpu::ShaderStages::VertexFragment;
    return i;
}

void GpuThingParticleMaterial::bind(engine::MaterialValues& values) const {
    values.uniform(0, settings);
    values.texture(1, color_texture);
    values.storage(3, emitters);
}

engine::MaterialProperties GpuThingParticleMaterial::properties() const {
    engine::MaterialProperties p;
    p.alpha_mode = alpha_mode;
    // Taken from the field that is also sent in the uniform block, so pipeline and shader work
    // from one cutoff value.
    p.alpha_cutoff = settings.render_params.x;
    p.cull_mode = engine::gpu::CullMode::None;
    return p;
}

void GpuThingParticleMaterial::specialize(engine::gpu::RenderPipelineDescriptor& descriptor,
                                          const engine::MaterialPipelineKey&) {
    descriptor.primitive.cull_mode = engine::gpu::CullMode::None;
}

}  // namespace yeln_client::thing_particle
