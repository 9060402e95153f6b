/*
 * Holds the GLSL source of the engine's shaders as compile-time strings and lists them by name in
 * a table, through which their #import lines refer to one another. Vertex code takes positions to
 * world and then clip space with the shared view block, and hands varyings to fragment code, which
 * textures, lights and fogs them. Variants are chosen by preprocessor defines, not by separate
 * sources. Locations, bindings and block layouts are a contract between the stages and with the
 * C++ code that fills the buffers, so both sides must change together.
 */
#pragma once
// The engine's shader modules (GLSL 4.50 for the composer).

#include <string_view>
#include <utility>

namespace engine::detail {

// The buffer behind this block must match it byte for byte. Every member is a mat4 or a
// four-component vector, so std140 adds no padding: 384 bytes up to the lights, then 8 lights of
// 64 bytes, 896 in all. Keep to such members when adding one.
inline constexpr std::string_view VIEW_MODULE = R"(
struct Light {
    vec4 position_type;    // xyz position, w: 0 directional, 1 point, 2 spot
    vec4 direction_range;  // xyz direction the light travels, w range
    vec4 color;            // rgb × intensity
    vec4 spot;             // x cos inner, y cos outer
};
layout(std140, binding = BINDING(0, 0)) uniform View {
    mat4 clip_from_world;
    mat4 world_from_view;
    mat4 view_from_world;
    mat4 clip_from_view;
    vec4 world_position;
    vec4 right;
    vec4 up;
    vec4 time;        // x seconds since start
    vec4 fog_color;
    vec4 fog_params;  // x start, y end, z 1 when the camera has fog
    vec4 ambient;     // rgb × brightness
    ivec4 light_count;
    Light lights[8];
} view;
)";

// An attribute location holds at most four components, so the model matrix comes in as four
// columns at 8 to 11, clear of the vertex attributes below them. Normals take the inverse
// transpose to stay perpendicular under uneven scale: with x scaled by 2, (1, 1, 0) turns into
// (0.5, 1, 0) before normalising. The upper 3x3 part must be invertible.
inline constexpr std::string_view MESH_MODULE = R"(
layout(location = 8) in vec4 i_model_0;
layout(location = 9) in vec4 i_model_1;
layout(location = 10) in vec4 i_model_2;
layout(location = 11) in vec4 i_model_3;
layout(location = 12) in vec4 i_instance_data;
mat4 mesh_world_from_local() { return mat4(i_model_0, i_model_1, i_model_2, i_model_3); }
// The entity's MeshInstanceData, (1, 1, 1, 1) without one.
vec4 mesh_instance_data() { return i_instance_data; }
vec3 mesh_normal_to_world(mat4 model, vec3 n) { return normalize(transpose(inverse(mat3(model))) * n); }
)";

// The kept share is 1 up to the start distance and 0 from the end distance on. With start 10 and
// end 30, a point 15 away keeps (30 - 15) / 20 = 0.75 of its colour. The lower bound on the span
// avoids a division by zero when start and end are equal. Alpha is passed through unchanged.
inline constexpr std::string_view FOG_MODULE = R"(
#import engine::view
// Linear distance fog; additive and multiplicative colours fade to what
// leaves the destination unchanged.
vec4 apply_fog(vec4 color, vec3 world_position) {
    if (view.fog_params.z < 0.5) return color;
    float d = distance(world_position, view.world_position.xyz);
    float span = max(view.fog_params.y - view.fog_params.x, 1e-5);
    float keep = clamp((view.fog_params.y - d) / span, 0.0, 1.0);
#ifdef ALPHA_ADD
    return vec4(color.rgb * keep, color.a);
#else
#ifdef ALPHA_MULTIPLY
    return vec4(mix(vec3(1.0), color.rgb, keep), color.a);
#else
    return vec4(mix(view.fog_color.rgb, color.rgb, keep), color.a);
#endif
#endif
}
)";

// Linear between the two distances: a point 3.5 units away keeps (3.5 - 1) / 5 = 0.5. It is taken
// per fragment, so one large card can fade unevenly.
inline constexpr std::string_view NEAR_FADE_MODULE = R"(
#import engine::view
// How much of its light a glow keeps at its distance from the camera: full
// from 6 units off, none within 1. Every material whose light adds (or
// lightens) takes it, so a glow card the camera nears or passes through
// (backing through a gate, turning beside a lamp) never lays itself over the
// whole view.
float near_camera_fade(vec3 world_position) {
    return clamp((distance(world_position, view.world_position.xyz) - 1.0) / 5.0, 0.0, 1.0);
}
)";

// Sums ambient and each light's share before multiplying by albedo. Point and spot lights fall off
// linearly: at distance 4 with range 10, 0.6 is left, and nothing beyond 10. Spots also blend from
// the outer to the inner cosine, whose edges are held apart because smoothstep is undefined for
// equal ones. The normal and the light directions must have unit length. The loop limit is the
// size of the array in the view block.
inline constexpr std::string_view LIGHTING_MODULE = R"(
#import engine::view
vec3 apply_lighting(vec3 albedo, vec3 n, vec3 world_position) {
    vec3 light = view.ambient.rgb;
    for (int i = 0; i < min(view.light_count.x, 8); ++i) {
        Light l = view.lights[i];
        vec3 to_light;
        float falloff = 1.0;
        if (l.position_type.w < 0.5) {
            to_light = -l.direction_range.xyz;
        } else {
            vec3 d = l.position_type.xyz - world_position;
            float dist = length(d);
            to_light = d / max(dist, 1e-5);
            falloff = clamp(1.0 - dist / max(l.direction_range.w, 1e-5), 0.0, 1.0);
            if (l.position_type.w > 1.5) {
                float c = dot(-to_light, l.direction_range.xyz);
                falloff *= smoothstep(l.spot.y, max(l.spot.x, l.spot.y + 1e-4), c);
            }
        }
        light += l.color.rgb * falloff * max(dot(n, to_light), 0.0);
    }
    return albedo * light;
}
)";

// One declaration for both sides keeps the locations in step. A fragment stage imports it without
// the define and gets inputs; locations 3 and up are left to the stages themselves.
inline constexpr std::string_view MESH_VARYINGS_MODULE = R"(
// What a mesh vertex stage hands its fragment stage: world position and
// normal, first UV set. The vertex stage defines MESH_VARYINGS_OUT first.
#ifdef MESH_VARYINGS_OUT
layout(location = 0) out vec3 v_world_position;
layout(location = 1) out vec3 v_world_normal;
layout(location = 2) out vec2 v_uv;
#else
layout(location = 0) in vec3 v_world_position;
layout(location = 1) in vec3 v_world_normal;
layout(location = 2) in vec2 v_uv;
#endif
)";

// Each VERTEX_ define must be set only when the mesh supplies that attribute. Without it the stage
// writes a neutral value, a normal pointing up, zero UVs or white, so the fragment stage can read
// the same varyings for any mesh.
inline constexpr std::string_view MESH_VERTEX_MODULE = R"(
#import engine::view
#import engine::mesh
layout(location = 0) in vec3 a_position;
#ifdef VERTEX_NORMALS
layout(location = 1) in vec3 a_normal;
#endif
#ifdef VERTEX_UVS
layout(location = 2) in vec2 a_uv;
#endif
#ifdef VERTEX_COLORS
layout(location = 4) in vec4 a_color;
#endif
#define MESH_VARYINGS_OUT
#import engine::mesh_varyings
layout(location = 3) out vec4 v_color;
layout(location = 4) flat out vec4 v_instance_data;
void main() {
    mat4 model = mesh_world_from_local();
    v_instance_data = mesh_instance_data();
    vec4 world = model * vec4(a_position, 1.0);
    v_world_position = world.xyz;
#ifdef VERTEX_NORMALS
    v_world_normal = mesh_normal_to_world(model, a_normal);
#else
    v_world_normal = vec3(0.0, 1.0, 0.0);
#endif
#ifdef VERTEX_UVS
    v_uv = a_uv;
#else
    v_uv = vec2(0.0);
#endif
#ifdef VERTEX_COLORS
    v_color = a_color;
#else
    v_color = vec4(1.0);
#endif
    gl_Position = view.clip_from_world * world;
#ifdef BACKDROP
    gl_Position.z = gl_Position.w;  // on the far plane: behind all the scene drew
#endif
}
)";

// The order of steps matters. The cutoff is tested before alpha is forced to 1, and fog comes
// before the additive step, which multiplies alpha into the colour and then writes 0 for it.
// Emissive is added after lighting, so it shows in the dark and on unlit surfaces too. UVs go
// through two matrix rows: row (2, 0, 0.5) turns u = 0.25 into 1.0. Back faces flip the normal, so
// both sides are lit.
inline constexpr std::string_view STANDARD_MATERIAL_MODULE = R"(
#import engine::view
#import engine::fog
#import engine::lighting
#import engine::near_fade
layout(std140, binding = BINDING(1, 0)) uniform StandardMaterial {
    vec4 base_color;
    vec4 emissive;
    vec4 uv_row_0;
    vec4 uv_row_1;
    vec4 flags;  // x unlit, y fog (both also as pipeline defs), z alpha cutoff
} material;
layout(binding = BINDING(1, 1)) uniform sampler2D base_color_texture;
#import engine::mesh_varyings
layout(location = 3) in vec4 v_color;
layout(location = 0) out vec4 frag;
void main() {
    vec3 uvw = vec3(v_uv, 1.0);
    vec2 uv = vec2(dot(material.uv_row_0.xyz, uvw), dot(material.uv_row_1.xyz, uvw));
    vec4 color = material.base_color * texture(base_color_texture, uv);
#ifdef VERTEX_COLORS
    color *= v_color;
#endif
#ifdef ALPHA_MASK
    if (color.a < material.flags.z) discard;
    color.a = 1.0;
#endif
    // Unlit and fog are pipeline defs, not branches on the flags: a software
    // rasteriser runs both sides of a branch, so an unlit sky paid for every
    // light of the view on every pixel.
#ifdef STANDARD_UNLIT
    vec3 rgb = color.rgb;
#else
    vec3 n = normalize(gl_FrontFacing ? v_world_normal : -v_world_normal);
    vec3 rgb = apply_lighting(color.rgb, n, v_world_position);
#endif
    vec4 result = vec4(rgb + material.emissive.rgb, color.a);
#ifdef STANDARD_FOG
    result = apply_fog(result, v_world_position);
#endif
#ifdef ALPHA_ADD
    result = vec4(result.rgb * (result.a * near_camera_fade(v_world_position)), 0.0);
#endif
#ifdef ALPHA_OPAQUE
    result.a = 1.0;
#endif
    frag = result;
}
)";

// Positions are already in world space: there is no model matrix and no instance data, only the
// view's projection.
inline constexpr std::string_view GIZMO_VERTEX_MODULE = R"(
#import engine::view
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 0) out vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = view.clip_from_world * vec4(a_position, 1.0);
}
)";

// Writes the interpolated vertex colour as it is, without lighting or fog.
inline constexpr std::string_view GIZMO_FRAGMENT_MODULE = R"(
layout(location = 0) in vec4 v_color;
layout(location = 0) out vec4 frag;
void main() { frag = v_color; }
)";

// The names must match the #import lines exactly. The order is not one of dependency: the gizmo
// vertex module stands before the view module it imports, so imports cannot be resolved while the
// table is still being registered.
inline constexpr std::pair<std::string_view, std::string_view> ENGINE_MODULES[] = {
    {"engine::gizmo_vertex", GIZMO_VERTEX_MODULE},
    {"engine::gizmo_fragment", GIZMO_FRAGMENT_MODULE},
    {"engine::view", VIEW_MODULE},
    {"engine::mesh", MESH_MODULE},
    {"engine::mesh_varyings", MESH_VARYINGS_MODULE},
    {"engine::fog", FOG_MODULE},
    {"engine::lighting", LIGHTING_MODULE},
    {"engine::near_fade", NEAR_FADE_MODULE},
    {"engine::mesh_vertex", MESH_VERTEX_MODULE},
    {"engine::standard_material", STANDARD_MATERIAL_MODULE},
};

}  // namespace engine::detail
