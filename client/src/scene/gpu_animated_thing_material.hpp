#pragma once
// The material of skinned legacy models. Joint matrices come either from the
// material's own 192-matrix pose uniform or from a slot of the shared palette
// storage buffer; the shader skins up to four influences per vertex, lights
// with the scene's sun and ambient values and applies the scene fog.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_sce/scene_global_light.hpp>

#include "scene/scene_material_lighting.hpp"

namespace yeln_client::gpu_animated_thing_material {

inline constexpr std::size_t PALETTE_MATRICES = 192;

// 192 column-major matrices (12288 bytes); unused entries are identities.
struct GpuPoseUniform {
    std::array<glm::mat4, PALETTE_MATRICES> matrices;
    GpuPoseUniform() { matrices.fill(glm::mat4(1.0f)); }
    bool operator==(const GpuPoseUniform&) const = default;
};
static_assert(sizeof(GpuPoseUniform) == 12288);

// std140 block at binding 0.
struct GpuMaterialUniform {
    glm::vec4 base_color{1.0f};
    glm::vec4 fog_color{0.0f};
    glm::vec4 fog_params{0.0f};  // x fog on (>= 0.5), y start, z end, w alpha cutoff
    glm::vec4 uv_transform_row0{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 uv_transform_row1{0.0f, 1.0f, 0.0f, 0.0f};
    // unlit: <= 0.5 lit, > 0.5 unlit, > 1.5 flat silhouette
    scene_material_lighting::SceneMaterialLighting lighting;
};
static_assert(sizeof(GpuMaterialUniform) == 160);
static_assert(offsetof(GpuMaterialUniform, fog_color) == 16);
static_assert(offsetof(GpuMaterialUniform, fog_params) == 32);
static_assert(offsetof(GpuMaterialUniform, uv_transform_row0) == 48);
static_assert(offsetof(GpuMaterialUniform, uv_transform_row1) == 64);
static_assert(offsetof(GpuMaterialUniform, lighting) == 80);

// std140 block at binding 15.
struct GpuPosePaletteBindingUniform {
    std::uint32_t slot = 0;
    std::uint32_t shared_buffer_enabled = 0;
    std::uint32_t padding[2] = {0, 0};
};
static_assert(sizeof(GpuPosePaletteBindingUniform) == 16);

// The program's joint attributes (not the engine's skinning attributes).
inline constexpr engine::MeshVertexAttribute JOINT_INDEX_ATTRIBUTE{98766, engine::gpu::VertexFormat::Uint32x4,
                                                                   "Vertex_JointIndex"};
inline constexpr engine::MeshVertexAttribute JOINT_WEIGHT_ATTRIBUTE{98767, engine::gpu::VertexFormat::Float32x4,
                                                                    "Vertex_JointWeight"};

struct GpuAnimatedThingMaterial {
    GpuPoseUniform pose;
    GpuMaterialUniform uniform;
    GpuPosePaletteBindingUniform pose_palette_binding;
    // A model without a texture draws with the engine's white image.
    std::optional<engine::Handle<engine::Image>> color_texture;
    std::optional<engine::Handle<engine::Image>> point_light_ambient;
    std::optional<engine::Handle<engine::Image>> point_light_attenuation_spot;
    std::optional<engine::Handle<engine::Image>> point_light_color_falloff;
    std::optional<engine::Handle<engine::Image>> point_light_direction_spot;
    std::optional<engine::Handle<engine::Image>> point_light_position_range;
    std::optional<engine::Handle<engine::ShaderStorageBuffer>> shared_pose_palettes;
    engine::AlphaMode alpha_mode = engine::AlphaMode::Opaque;

    static engine::MaterialInfo info();
    void bind(engine::MaterialValues& values) const;
    engine::MaterialProperties properties() const;
    static void specialize(engine::gpu::RenderPipelineDescriptor& descriptor, const engine::MaterialPipelineKey& key);
};

// The sun and ambient values every scene material takes from the scene's
// global light; defaults without one. Prints one "[LIGHTING]" line.
struct SceneLightingUniforms {
    glm::vec3 ambient{0.0f};
    glm::vec3 diffuse{0.0f};
    glm::vec3 light_dir{0.0f};
};
SceneLightingUniforms scene_lighting_uniforms(const yeln_sce::scene_global_light::SceneGlobalLightAsset* light);

// The GLSL of the material (vertex and fragment stage in one source).
std::string gpu_animated_thing_shader_source();

// Checks joint indices for a mesh: every index must lie inside the palette.
// Returns the position of the first vertex with an index of 192 or more.
std::optional<std::size_t> first_out_of_range_joint(std::span<const glm::uvec4> joints);

// The two joint attributes for a mesh, or false (nothing inserted) when an
// index lies outside the palette or the counts differ from the mesh.
bool insert_joint_attributes(engine::Mesh& mesh, std::span<const glm::uvec4> joints,
                             std::span<const glm::vec4> weights);

}  // namespace yeln_client::gpu_animated_thing_material
