// Static scene meshes: texture x tint, ambient plus a two-sided sun Lambert
// term plus the point-light grid, an authored alpha cutoff, linear fog.
#import engine::view
#define POINT_LIGHT_AMBIENT_BINDING 3
#define POINT_LIGHT_ATTENUATION_BINDING 5
#define POINT_LIGHT_COLOR_BINDING 7
#define POINT_LIGHT_DIRECTION_BINDING 9
#define POINT_LIGHT_POSITION_BINDING 11
#define POINT_LIGHT_TWO_SIDED
#import yeln::scene_point_light
#import yeln::scene_fog
#import yeln::scene_material_lighting
#import yeln::scene_color_texture

layout(std140, binding = BINDING(1, 0)) uniform SceneMeshMaterial {
    vec4 base_color;
    vec4 fog_color;
    vec4 fog_params;
    SceneMaterialLighting lighting;
} material;

#import engine::mesh_varyings
layout(location = 0) out vec4 frag;

void main() {
    vec4 texel = scene_color_texel(v_uv);
    if (texel.a < material.fog_params.w) discard;
    vec3 l = point_light_safe_normalize(-material.lighting.light_dir, vec3(0.0, 1.0, 0.0));
    vec3 n = point_light_safe_normalize(v_world_normal, vec3(0.0, 1.0, 0.0));
    vec3 lighting = scene_material_light(material.lighting, abs(dot(n, l)), v_world_position, n);
    vec3 rgb = texel.rgb * material.base_color.rgb * lighting;
    float alpha = material.fog_params.w >= 0.0 ? 1.0 : texel.a * material.base_color.a;
    frag = vec4(apply_scene_fog(rgb, v_world_position, material.fog_color, material.fog_params, view.view_from_world),
                alpha);
}
