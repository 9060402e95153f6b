// Trees. One source for both stages: the vertex stage is compiled with
// DURIZIRIR_VERTEX defined. foliage_mesh 0 draws plain geometry, 1 mesh
// leaves placed by their orientation axes and cluster centre, 2 card leaves
// turned towards the camera; only 1 and 2 sway in the wind.
#import engine::view
#define POINT_LIGHT_AMBIENT_BINDING 3
#define POINT_LIGHT_ATTENUATION_BINDING 5
#define POINT_LIGHT_COLOR_BINDING 7
#define POINT_LIGHT_DIRECTION_BINDING 9
#define POINT_LIGHT_POSITION_BINDING 11
#import yeln::scene_point_light
#import yeln::scene_fog

layout(std140, binding = BINDING(1, 0)) uniform DurizIrirMaterial {
    vec3 ambient;
    float ambient_pad;
    vec3 diffuse;
    float alpha_cutoff;
    vec3 light_dir;
    uint foliage_mesh;
    float wind_strength;
    float time;
    vec2 time_pad;
    vec4 fog_color;
    vec4 fog_params;
    float scene_world_min;
    float scene_world_size;
    vec2 world_pad;
    vec4 scene_point_light_grid;
} material;

#ifdef DURIZIRIR_VERTEX
#import engine::mesh

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
#ifdef VERTEX_TANGENTS
layout(location = 3) in vec4 a_tangent;
#endif
#ifdef VERTEX_COLORS
layout(location = 4) in vec4 a_color;
#endif

#define MESH_VARYINGS_OUT
#import engine::mesh_varyings

// Matrices given column by column.
mat3 rot_y(float a) { return mat3(cos(a), 0.0, -sin(a), 0.0, 1.0, 0.0, sin(a), 0.0, cos(a)); }
mat3 rot_z(float a) { return mat3(cos(a), sin(a), 0.0, -sin(a), cos(a), 0.0, 0.0, 0.0, 1.0); }
mat3 rot_x(float a) { return mat3(1.0, 0.0, 0.0, 0.0, cos(a), sin(a), 0.0, -sin(a), cos(a)); }

bool windy(float weight) { return material.wind_strength > 0.0001 && weight > 0.0001; }

void main() {
    mat4 model = mesh_world_from_local();
#ifdef VERTEX_COLORS
    vec4 color = a_color;
#else
    vec4 color = vec4(0.0);
#endif
#ifdef VERTEX_TANGENTS
    vec3 tangent = a_tangent.xyz;
#else
    vec3 tangent = vec3(0.0, 0.0, 1.0);
#endif
    if (material.foliage_mesh == 2u) {
        float corner_index = a_normal.z;
        vec3 corner = corner_index < 0.5   ? vec3(0.0, 0.5, 0.5)
                      : corner_index < 1.5 ? vec3(0.0, 0.5, -0.5)
                      : corner_index < 2.5 ? vec3(0.0, -0.5, -0.5)
                                           : vec3(0.0, -0.5, 0.5);
        corner.y += tangent.x;
        corner.z += tangent.y;
        corner *= vec3(a_normal.x, a_normal.y, a_normal.x);
        vec3 centre = (model * vec4(a_position, 1.0)).xyz;
        corner *= length(model[0].xyz);
        vec3 c = view.world_from_view[2].xyz;
        float azimuth = atan(c.z, -c.x);
        float pitch = -asin(clamp(c.y, -1.0, 1.0));
        mat3 r = rot_y(azimuth + color.y) * rot_z(pitch + color.z);
        if (windy(color.x)) {
            float rock_phase = material.time * 2.0 + centre.x * 0.5 + centre.z * 0.3;
            float rustle_phase = material.time * 1.7 + centre.x * 0.3 + centre.z * 0.5;
            float rock = sin(rock_phase) * material.wind_strength * color.x * 0.4;
            float rustle = cos(rustle_phase) * material.wind_strength * color.x * 0.3;
            r = r * rot_y(-rustle) * rot_x(rock);
        }
        vec3 world = centre + r * corner;
        v_world_position = world;
        v_world_normal = r * vec3(1.0, 0.0, 0.0);
        v_uv = a_uv;
        gl_Position = view.clip_from_world * vec4(world, 1.0);
        return;
    }
    vec3 local = a_position;
    vec3 normal = a_normal;
    if (material.foliage_mesh == 1u) {
        vec3 x = a_normal;
        vec3 z = tangent;
        vec3 y = -cross(x, z);
        local = vec3(dot(x, a_position), dot(y, a_position), dot(z, a_position)) + color.xyz;
        normal = point_light_safe_normalize(y, x);
        if (windy(color.w)) {
            vec3 anchor = (model * vec4(color.xyz, 1.0)).xyz;
            float phase = material.time * 1.4 + anchor.x * 0.11 + anchor.z * 0.09;
            local.x += sin(phase) * material.wind_strength * color.w;
            local.z += cos(phase * 0.87) * material.wind_strength * color.w * 0.45;
        }
    }
    vec4 world = model * vec4(local, 1.0);
    v_world_position = world.xyz;
    v_world_normal = point_light_safe_normalize(transpose(inverse(mat3(model))) * normal, vec3(0.0, 1.0, 0.0));
    v_uv = a_uv;
    gl_Position = view.clip_from_world * world;
}

#else

#import yeln::scene_color_texture
#import engine::mesh_varyings
layout(location = 0) out vec4 frag;

void main() {
    vec4 texel = scene_color_texel(v_uv);
    vec3 l = point_light_safe_normalize(-material.light_dir, vec3(0.0, 1.0, 0.0));
    vec3 n = point_light_safe_normalize(v_world_normal, vec3(0.0, 1.0, 0.0));
    bool foliage = material.alpha_cutoff > 0.0 || material.foliage_mesh != 0u;
    float lambert = foliage ? abs(dot(n, l)) : max(dot(n, l), 0.0);
    vec3 lighting = get_scene_lighting(material.ambient, material.diffuse, lambert, v_world_position, n,
                                       material.scene_point_light_grid, material.scene_world_min,
                                       material.scene_world_size);
    vec3 rgb = texel.rgb * lighting;
    if (texel.a < material.alpha_cutoff) discard;
    frag = vec4(apply_scene_fog(rgb, v_world_position, material.fog_color, material.fog_params, view.view_from_world),
                1.0);
}

#endif
