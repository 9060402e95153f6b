/*
 * Describes the GPU-skinned material to the engine, derives light uniforms from a scene's global
 * light, and attaches joint data to meshes. info() fixes the binding layout that bind() fills,
 * while properties() chooses shader defines from what the material holds.
 * scene_lighting_uniforms() also supplies the tree materials, so a change there alters both.
 * insert_joint_attributes() checks its input against the palette size before it touches the mesh.
 */
#include "scene/gpu_animated_thing_material.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <fmt/format.h>

#include "scene/animated_thing_shader_file.hpp"
#include "scene/base_scene_shaders.hpp"
#include "scene/scene_light_colors.hpp"

namespace yeln_client::gpu_animated_thing_material {

namespace {

constexpr const char* VERTEX_MODULE = "yeln::gpu_animated_thing_vertex";
constexpr const char* FRAGMENT_MODULE = "yeln::gpu_animated_thing_fragment";

// Unfilterable float textures cannot be paired with a filtering sampler, so the shader has to read
// the grid as exact texels.
engine::MaterialBinding grid_texture(std::uint32_t binding) {
    return engine::MaterialBinding::texture(binding, false, engine::gpu::TextureSampleType::UnfilterableFloat);
}

}  // namespace

// An absent file gives an empty string here, whereas base_scene_shaders::shader_source() stops the
// program.
std::string gpu_animated_thing_shader_source() {
    const auto bytes = animated_thing_shader_file::embedded_file("gpu_animated_thing.glsl");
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
    // The point-light grid, lighting block and fog are the ones the scene meshes use.
    i.modules = base_scene_shaders::shared_modules();
    // One source makes both modules; only the vertex copy starts with the define, which must
    // precede the text to affect it.
    i.modules.emplace_back(VERTEX_MODULE, "#define GPU_ANIMATED_THING_VERTEX\n" + source);
    i.modules.emplace_back(FRAGMENT_MODULE, source);
    const auto all = engine::gpu::ShaderStages::VertexFragment;
    // Grid textures take the even numbers 4 to 12. The numbers must match bind(), and the uniform
    // sizes come from the C++ structs, so those must keep the layout of the shader's blocks.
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
    // The cutoff travels in the last component of fog_params, so code that sets the fog has to
    // preserve w.
    p.alpha_cutoff = uniform.fog_params.w;
    p.cull_mode = engine::gpu::CullMode::None;
    // Without a shared buffer the vertex stage reads only the material's own pose.
    if (shared_pose_palettes) p.shader_defs.push_back({"POSE_PALETTE_STORAGE", ""});
    scene_material_lighting::add_lighting_defs(p.shader_defs, uniform.lighting);
    return p;
}

void GpuAnimatedThingMaterial::specialize(engine::gpu::RenderPipelineDescriptor& descriptor,
                                          const engine::MaterialPipelineKey&) {
    // The renderer places the joint attributes at the free locations (3 and
    // 4 beside position, normal and uv) and defines their names.
    descriptor.primitive.cull_mode = engine::gpu::CullMode::None;
}

// Returns ambient, diffuse and a light direction, and writes a line to the error stream on every
// call, so it belongs in setup code and not in a per-frame path.
SceneLightingUniforms scene_lighting_uniforms(const yeln_sce::scene_global_light::SceneGlobalLightAsset* light) {
    using namespace scene_material_lighting;
    if (!light) {
        std::cerr << "[LIGHTING] scene_lighting_uniforms: no scene global light, using defaults\n";
        return {DEFAULT_AMBIENT, DEFAULT_DIFFUSE, DEFAULT_LIGHT_DIR};
    }
    const auto colors = scene_light_colors::global_light_colors(*light);
    const glm::vec3 d(light->sun_direction[0], light->sun_direction[1], light->sun_direction[2]);
    const float inv = 1.0f / glm::length(d);
    // A direction of (0, -2, 0) has inverse length 0.5 and becomes (0, -1, 0). A zero vector gives
    // an infinite inverse and an infinite one gives 0; both fail the test, as does NaN, and the
    // default is used.
    const glm::vec3 dir = std::isfinite(inv) && inv > 0.0f ? d * inv : DEFAULT_LIGHT_DIR;
    // The inputs as stored, shown as red, green, blue and their level.
    const auto& a = light->ambient_color;
    const auto& s = light->sun_color;
    // Stored colours run level, blue, green, red, hence the indices 3, 2, 1 and then 0. The sun's
    // level is printed last, after sun_scalar, as key_intensity.
    std::cerr << fmt::format(
        "[LIGHTING] scene_lighting_uniforms: ambient_color=({:.3f}, {:.3f}, {:.3f}) intensity={:.3f} => "
        "ambient=({:.3f}, {:.3f}, {:.3f}), sun_color=({:.3f}, {:.3f}, {:.3f}) sun_scalar={:.3f} key_intensity={:.3f} "
        "=> diffuse=({:.3f}, {:.3f}, {:.3f}), dir=({:.3f}, {:.3f}, {:.3f})\n",
        a[3], a[2], a[1], a[0], colors.ambient.x, colors.ambient.y, colors.ambient.z, s[3], s[2], s[1], light->sun_scalar,
        s[0], colors.sun.x, colors.sun.y, colors.sun.z, dir.x, dir.y, dir.z);
    return {colors.ambient, colors.sun, dir};
}

// Returns the index of the first vertex with a joint outside the palette, or nothing, also for an
// empty span. Indices start at 0, so one equal to PALETTE_MATRICES is already outside. All four
// slots are checked without regard to weight, so unused slots must hold a valid index too.
std::optional<std::size_t> first_out_of_range_joint(std::span<const glm::uvec4> joints) {
    for (std::size_t v = 0; v < joints.size(); ++v)
        for (int i = 0; i < 4; ++i)
            if (joints[v][i] >= PALETTE_MATRICES) return v;
    return std::nullopt;
}

// Both checks come before the first insertion, so a false result leaves the mesh as it was, with
// neither attribute added.
bool insert_joint_attributes(engine::Mesh& mesh, std::span<const glm::uvec4> joints,
                             std::span<const glm::vec4> weights) {
    if (joints.size() != weights.size() || joints.size() != mesh.vertex_count()) {
        std::cerr << "[EFFECT] joint attributes: " << joints.size() << " joints and " << weights.size()
                  << " weights for " << mesh.vertex_count() << " vertices; mesh left unskinned\n";
        return false;
    }
    // The condition tests whether a vertex was found, not its number, so vertex 0 is reported as
    // well.
    if (auto v = first_out_of_range_joint(joints)) {
        std::cerr << "[EFFECT] joint attributes: vertex " << *v << " names a joint past the " << PALETTE_MATRICES
                  << "-matrix palette; mesh left unskinned\n";
        return false;
    }
    // The arrays go in as raw bytes, 16 per vertex each, so their element types must match the
    // formats the two attributes declare.
    mesh.insert_attribute(JOINT_INDEX_ATTRIBUTE, std::as_bytes(joints));
    mesh.insert_attribute(JOINT_WEIGHT_ATTRIBUTE, std::as_bytes(weights));
    return true;
}

}  // namespace yeln_client::gpu_animated_thing_material
