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

layout(std140, binding = BINDING(1, 0)) uniform SceneMeshMaterial {
    vec4 base_color;
    vec4 fog_color;
    vec4 fog_params;
    SceneMaterialLighting lighting;
} material;
layout(binding = BINDING(1, 1)) uniform sampler2D color_texture;

layout(location = 0) in vec3 v_world_position;
layout(location = 1) in vec3 v_world_normal;
layout(location = 2) in vec2 v_uv;
layout(location = 0) out vec4 frag;

void main() {
#ifdef VERTEX_UVS
    vec4 texel = texture(color_texture, v_uv);
#else
    vec4 texel = vec4(1.0);
#endif
    if (texel.a < material.fog_params.w) discard;
    vec3 l = point_light_safe_normalize(-material.lighting.light_dir, vec3(0.0, 1.0, 0.0));
    vec3 n = point_light_safe_normalize(v_world_normal, vec3(0.0, 1.0, 0.0));
    vec3 lighting = vec3(1.0);
    if (material.lighting.unlit <= 0.5) {
        float lambert = abs(dot(n, l));
        vec3 points = get_scene_point_lighting(v_world_position, n, material.lighting.scene_point_light_grid,
                                               vec2(material.lighting.scene_world_min), vec2(material.lighting.scene_world_size));
        lighting = clamp(material.lighting.ambient + material.lighting.diffuse * lambert + points, vec3(0.0), vec3(1.0));
    }
    vec3 rgb = texel.rgb * material.base_color.rgb * lighting;
    float alpha = material.fog_params.w >= 0.0 ? 1.0 : texel.a * material.base_color.a;
    frag = vec4(apply_scene_fog(rgb, v_world_position, material.fog_color, material.fog_params, view.view_from_world),
                alpha);
}
