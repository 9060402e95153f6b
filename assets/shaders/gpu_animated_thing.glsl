// Skinned legacy models. One source for both stages: the vertex stage is
// compiled with GPU_ANIMATED_THING_VERTEX defined.
#import engine::view
// The grid textures sit at 4, 6, 8, 10 and 12; one-sided, as the scene meshes.
#define POINT_LIGHT_AMBIENT_BINDING 4
#define POINT_LIGHT_ATTENUATION_BINDING 6
#define POINT_LIGHT_COLOR_BINDING 8
#define POINT_LIGHT_DIRECTION_BINDING 10
#define POINT_LIGHT_POSITION_BINDING 12
#import yeln::scene_point_light
#import yeln::scene_material_lighting
#import yeln::scene_fog

layout(std140, binding = BINDING(1, 0)) uniform GpuMaterialUniform {
    vec4 base_color;
    vec4 fog_color;
    vec4 fog_params;  // x fog on, y start, z end, w alpha cutoff
    vec4 uv_transform_row0;
    vec4 uv_transform_row1;
    SceneMaterialLighting lighting;
} material;

vec3 safe_normalize(vec3 v, vec3 fallback) {
    float len2 = dot(v, v);
    return len2 > 1e-12 ? v * inversesqrt(len2) : fallback;
}

#ifdef GPU_ANIMATED_THING_VERTEX
#import engine::mesh

layout(std140, binding = BINDING(1, 3)) uniform GpuPoseUniform {
    mat4 joints[192];
} pose;
#ifdef POSE_PALETTE_STORAGE
layout(std430, binding = BINDING(1, 14)) readonly buffer GpuPosePalettes {
    mat4 joints[];  // 192 per slot
} shared_pose_palettes;
#endif
layout(std140, binding = BINDING(1, 15)) uniform GpuPosePaletteBindingUniform {
    uvec4 slot_enabled;  // x slot, y shared buffer enabled
} pose_palette_binding;

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
#ifdef Vertex_JointIndex
layout(location = Vertex_JointIndex) in uvec4 a_joint_index;
#endif
#ifdef Vertex_JointWeight
layout(location = Vertex_JointWeight) in vec4 a_joint_weight;
#endif

#define MESH_VARYINGS_OUT
#import engine::mesh_varyings
// The instance's tint (rgb and alpha), so tinted segments still share one material.
layout(location = 3) flat out vec4 v_instance_tint;

mat4 joint_matrix(uint joint) {
#ifdef POSE_PALETTE_STORAGE
    if (pose_palette_binding.slot_enabled.y != 0u)
        return shared_pose_palettes.joints[pose_palette_binding.slot_enabled.x * 192u + joint];
#endif
    return pose.joints[joint];
}

void main() {
    vec4 local_position = vec4(0.0);
    vec3 local_normal = vec3(0.0);
    float total_weight = 0.0;
#ifdef Vertex_JointIndex
#ifdef Vertex_JointWeight
    for (int i = 0; i < 4; ++i) {
        float w = a_joint_weight[i];
        // Indices past the palette are refused when the mesh is built; clamp anyway.
        if (w <= 0.0 || a_joint_index[i] >= 192u) continue;
        mat4 m = joint_matrix(a_joint_index[i]);
        local_position += (m * vec4(a_position, 1.0)) * w;
        local_normal += (mat3(m) * a_normal) * w;
        total_weight += w;
    }
#endif
#endif
    // A vertex without any weight stays where the model put it.
    if (total_weight <= 0.0) local_position = vec4(a_position, 1.0);
    if (dot(local_normal, local_normal) <= 0.00000001) local_normal = a_normal;
    mat4 model = mesh_world_from_local();
    vec4 world = model * local_position;
    v_world_position = world.xyz;
    v_world_normal = safe_normalize(transpose(inverse(mat3(model))) * local_normal, vec3(0.0, 1.0, 0.0));
    v_uv = vec2(a_uv.x * material.uv_transform_row0.x + a_uv.y * material.uv_transform_row0.y + material.uv_transform_row0.z,
                a_uv.x * material.uv_transform_row1.x + a_uv.y * material.uv_transform_row1.y + material.uv_transform_row1.z);
    v_instance_tint = mesh_instance_data();
    gl_Position = view.clip_from_world * world;
}

#else

#import yeln::scene_color_texture
#import engine::mesh_varyings
layout(location = 3) flat in vec4 v_instance_tint;
layout(location = 0) out vec4 frag;

void main() {
    vec4 texel = texture(color_texture, v_uv);
    if (texel.a < material.fog_params.w) discard;
    vec3 l = safe_normalize(-material.lighting.light_dir, vec3(0.0, 1.0, 0.0));
    vec3 n = safe_normalize(v_world_normal, vec3(0.0, 1.0, 0.0));
    // A zero point-light grid (no scene lights) adds nothing.
    vec3 lighting = scene_material_light(material.lighting, max(dot(n, l), 0.0), v_world_position, n);
    vec4 base_color = material.base_color * v_instance_tint;
    vec3 rgb = material.lighting.unlit > 1.5 ? base_color.rgb : texel.rgb * base_color.rgb * lighting;
    rgb = apply_scene_fog(rgb, v_world_position, material.fog_color, material.fog_params, view.view_from_world);
    float alpha = material.fog_params.w > 0.0 ? 1.0 : texel.a * base_color.a;
    frag = vec4(rgb, alpha);
}

#endif
