// Static scene meshes: texture x tint, ambient plus a two-sided sun Lambert
// term plus the point-light grid, an authored alpha cutoff, linear fog.
#import engine::view
#import yeln::scene_point_light
#import yeln::scene_fog

layout(std140, binding = BINDING(1, 0)) uniform SceneMeshMaterial {
    vec4 base_color;
    vec4 fog_color;
    vec4 fog_params;
    vec3 ambient;
    float unlit;
    vec3 diffuse;
    float diffuse_pad;
    vec3 light_dir;
    float light_dir_pad;
    float scene_world_min;
    float scene_world_size;
    vec4 scene_point_light_grid;
} material;
layout(binding = BINDING(1, 1)) uniform sampler2D color_texture;
layout(binding = BINDING(1, 3)) uniform sampler2D scene_point_light_grid_ambient_texture;
layout(binding = BINDING(1, 5)) uniform sampler2D scene_point_light_grid_attenuation_spot_texture;
layout(binding = BINDING(1, 7)) uniform sampler2D scene_point_light_grid_color_falloff_texture;
layout(binding = BINDING(1, 9)) uniform sampler2D scene_point_light_grid_direction_spot_texture;
layout(binding = BINDING(1, 11)) uniform sampler2D scene_point_light_grid_position_range_texture;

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
    vec3 l = scene_safe_normalize(-material.light_dir, vec3(0.0, 1.0, 0.0));
    vec3 n = scene_safe_normalize(v_world_normal, vec3(0.0, 1.0, 0.0));
    vec3 lighting = vec3(1.0);
    if (material.unlit <= 0.5) {
        float lambert = abs(dot(n, l));
        vec3 points = scene_point_lighting(
            scene_point_light_grid_ambient_texture, scene_point_light_grid_attenuation_spot_texture,
            scene_point_light_grid_color_falloff_texture, scene_point_light_grid_direction_spot_texture,
            scene_point_light_grid_position_range_texture, material.scene_point_light_grid, material.scene_world_min,
            material.scene_world_size, v_world_position, n, true);
        lighting = clamp(material.ambient + material.diffuse * lambert + points, vec3(0.0), vec3(1.0));
    }
    vec3 rgb = texel.rgb * material.base_color.rgb * lighting;
    float alpha = material.fog_params.w >= 0.0 ? 1.0 : texel.a * material.base_color.a;
    frag = vec4(apply_scene_fog(rgb, v_world_position, material.fog_color, material.fog_params, view.view_from_world),
                alpha);
}
