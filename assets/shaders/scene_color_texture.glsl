// The material's colour texture (binding 1 beside its block at 0).
layout(binding = BINDING(1, 1)) uniform sampler2D color_texture;

// The texel under uv; white for a mesh without UVs.
vec4 scene_color_texel(vec2 uv) {
#ifdef VERTEX_UVS
    return texture(color_texture, uv);
#else
    return vec4(1.0);
#endif
}
