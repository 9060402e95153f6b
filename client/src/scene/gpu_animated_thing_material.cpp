#include "scene/gpu_animated_thing_material.hpp"

#include <algorithm>
#include <iostream>

#include "scene/embedded_shaders.hpp"

namespace yeln_client::gpu_animated_thing_material {

namespace {

constexpr const char* VERTEX_MODULE = "yeln::gpu_animated_thing_vertex";
constexpr const char* FRAGMENT_MODULE = "yeln::gpu_animated_thing_fragment";

engine::MaterialBinding grid_texture(std::uint32_t binding) {
    return engine::MaterialBinding::texture(binding, false, engine::gpu::TextureSampleType::UnfilterableFloat);
}

}  // namespace

std::string gpu_animated_thing_shader_source() {
    const auto bytes = embedded_shaders::embedded_file("gpu_animated_thing.glsl");
    if (!bytes) return {};
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

engine::MaterialInfo GpuAnimatedThingMaterial::info() {
    using engine::MaterialBinding;
    engine::MaterialInfo i;
    i.name = "GpuAnimatedThingMaterial";
    i.vertex_module = VERTEX_MODULE;
    i.fragment_module = FRAGMENT_MODULE;
    const std::string source = gpu_animated_thing_shader_source();
    i.modules = {{VERTEX_MODULE, "#define GPU_ANIMATED_THING_VERTEX\n" + source}, {FRAGMENT_MODULE, source}};
    const auto all = engine::gpu::ShaderStages::VertexFragment;
    i.bindings = {MaterialBinding::uniform(0, sizeof(GpuMaterialUniform)),
                  MaterialBinding::texture(1),
                  MaterialBinding::sampler(2),
                  MaterialBinding::uniform(3, sizeof(GpuPoseUniform)),
                  grid_texture(4),
                  grid_texture(6),
                  grid_texture(8),
                  grid_texture(10),
                  grid_texture(12),
                  MaterialBinding::storage(14),
                  MaterialBinding::uniform(15, sizeof(GpuPosePaletteBindingUniform))};
    for (auto& b : i.bindings) b.visibility = all;
    return i;
}

void GpuAnimatedThingMaterial::bind(engine::MaterialValues& values) const {
    values.uniform(0, uniform);
    values.texture(1, color_texture);  // none: the engine's white image
    values.uniform(3, pose);
    values.texture(4, point_light_ambient);
    values.texture(6, point_light_attenuation_spot);
    values.texture(8, point_light_color_falloff);
    values.texture(10, point_light_direction_spot);
    values.texture(12, point_light_position_range);
    values.storage(14, shared_pose_palettes);
    values.uniform(15, pose_palette_binding);
}

engine::MaterialProperties GpuAnimatedThingMaterial::properties() const {
    engine::MaterialProperties p;
    p.alpha_mode = alpha_mode;
    p.alpha_cutoff = uniform.fog_params.w;
    p.cull_mode = engine::gpu::CullMode::None;
    // Without a shared buffer the vertex stage reads only the material's own pose.
    if (shared_pose_palettes) p.shader_defs.push_back({"POSE_PALETTE_STORAGE", ""});
    return p;
}

void GpuAnimatedThingMaterial::specialize(engine::gpu::RenderPipelineDescriptor& descriptor,
                                          const engine::MaterialPipelineKey&) {
    // The renderer places the joint attributes at the free locations (3 and
    // 4 beside position, normal and uv) and defines their names.
    descriptor.primitive.cull_mode = engine::gpu::CullMode::None;
}

std::optional<std::size_t> first_out_of_range_joint(std::span<const glm::uvec4> joints) {
    for (std::size_t v = 0; v < joints.size(); ++v)
        for (int i = 0; i < 4; ++i)
            if (joints[v][i] >= PALETTE_MATRICES) return v;
    return std::nullopt;
}

bool insert_joint_attributes(engine::Mesh& mesh, std::span<const glm::uvec4> joints,
                             std::span<const glm::vec4> weights) {
    if (joints.size() != weights.size() || joints.size() != mesh.vertex_count()) {
        std::cerr << "[EFFECT] joint attributes: " << joints.size() << " joints and " << weights.size()
                  << " weights for " << mesh.vertex_count() << " vertices; mesh left unskinned\n";
        return false;
    }
    if (auto v = first_out_of_range_joint(joints)) {
        std::cerr << "[EFFECT] joint attributes: vertex " << *v << " names a joint past the " << PALETTE_MATRICES
                  << "-matrix palette; mesh left unskinned\n";
        return false;
    }
    mesh.insert_attribute(JOINT_INDEX_ATTRIBUTE, std::as_bytes(joints));
    mesh.insert_attribute(JOINT_WEIGHT_ATTRIBUTE, std::as_bytes(weights));
    return true;
}

}  // namespace yeln_client::gpu_animated_thing_material
