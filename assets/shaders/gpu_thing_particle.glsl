// Particles of legacy models drawn from the shared emitter buffer. The mesh
// holds bare quads: the corner in position.xy, the emitter's slot in
// position.z and the particle index in uv.x; the vertex stage places each
// corner from the slot's block. One source for both stages: the vertex stage
// is compiled with GPU_THING_PARTICLE_VERTEX defined.
#import engine::view

layout(std140, binding = BINDING(1, 0)) uniform GpuThingParticleMaterialSettings {
    vec4 base_color;
    vec4 render_params;  // x alpha cutoff (< 0 none), y 1 additive, z 1 fog
} material;

struct GpuThingParticle {
    vec4 position_rotation;
    vec4 size_frame;
    vec4 color;
};
struct GpuThingParticleEmitter {
    vec4 camera_right_columns;
    vec4 camera_up_rows;
    GpuThingParticle particles[192];
};

#ifdef GPU_THING_PARTICLE_VERTEX
#import engine::mesh
layout(std430, binding = BINDING(1, 3)) readonly buffer GpuThingParticleFrames {
    GpuThingParticleEmitter emitters[];
} frames;

layout(location = 0) in vec3 a_position;
#ifdef VERTEX_UVS
layout(location = 2) in vec2 a_uv;
#endif
#ifdef VERTEX_COLORS
layout(location = 4) in vec4 a_color;
#endif

#define MESH_VARYINGS_OUT
#import engine::mesh_varyings
layout(location = 3) out vec4 v_color;

void main() {
    vec2 uv_in = vec2(0.0);
#ifdef VERTEX_UVS
    uv_in = a_uv;
#endif
    vec4 vertex_color = vec4(1.0);
#ifdef VERTEX_COLORS
    vertex_color = a_color;
#endif
    uint slot = uint(max(floor(a_position.z + 0.5), 0.0));
    uint index = min(uint(max(floor(uv_in.x + 0.5), 0.0)), 191u);
    // Read only what this corner needs: a whole block is 9 KiB.
    vec4 right_columns = frames.emitters[slot].camera_right_columns;
    vec4 up_rows = frames.emitters[slot].camera_up_rows;
    GpuThingParticle p = frames.emitters[slot].particles[index];
    vec3 right = right_columns.xyz;
    vec3 up = up_rows.xyz;
    float c = cos(p.position_rotation.w);
    float s = sin(p.position_rotation.w);
    vec3 r = right * c + up * s;
    vec3 u = up * c - right * s;
    vec3 local = p.position_rotation.xyz + (r * a_position.x + u * a_position.y) * p.size_frame.x;
    mat4 model = mesh_world_from_local();
    vec4 world = model * vec4(local, 1.0);
    float columns = max(floor(right_columns.w + 0.5), 1.0);
    float rows = max(floor(up_rows.w + 0.5), 1.0);
    float cell = mod(floor(p.size_frame.y + 0.5), max(columns * rows, 1.0));
    float column = mod(cell, columns);
    float row = floor(cell / columns);
    float u_min = column / columns;
    float v_min = row / rows;
    v_uv = vec2(a_position.x < 0.0 ? u_min : u_min + 1.0 / columns,
                a_position.y < 0.0 ? v_min + 1.0 / rows : v_min);
    vec3 n = cross(r, u);
    v_world_normal = dot(n, n) > 1e-12 ? normalize(n) : vec3(0.0, 1.0, 0.0);
    v_world_position = world.xyz;
    v_color = p.color * vertex_color;
    gl_Position = view.clip_from_world * world;
}

#else

#import engine::fog
#import engine::mesh_varyings
layout(binding = BINDING(1, 1)) uniform sampler2D color_texture;
layout(location = 3) in vec4 v_color;
layout(location = 0) out vec4 frag;

void main() {
    vec4 color = texture(color_texture, v_uv) * material.base_color * v_color;
    if (material.render_params.x >= 0.0 && color.a < material.render_params.x) discard;
    if (material.render_params.z > 0.5) color = apply_fog(color, v_world_position);
    frag = material.render_params.y > 0.5 ? vec4(color.rgb * color.a, 0.0) : color;
}

#endif
