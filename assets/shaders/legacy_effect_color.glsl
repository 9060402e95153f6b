// The legacy effect colour, shared by the effect and the animated scene
// materials: the texel under the affinely transformed uv (white without
// uvs) times the colour and the vertex colour, and the alpha test at
// `alpha_reference` (negative: none); and how much of the light a glow
// keeps at its distance from the camera.
bool legacy_effect_color(sampler2D color_texture, vec4 base_color, vec4 row0, vec4 row1, vec2 uv, vec4 vertex_color,
                         float alpha_reference, out vec4 color) {
#ifdef VERTEX_UVS
    vec4 texel = texture(color_texture, vec2(dot(row0.xy, uv) + row0.z, dot(row1.xy, uv) + row1.z));
#else
    vec4 texel = vec4(1.0);
#endif
    color = texel * base_color;
#ifdef VERTEX_COLORS
    color *= vertex_color;
#endif
    return !(alpha_reference >= 0.0 && color.a < alpha_reference);
}

// Light that adds fades out as the camera comes up to it: full from 6 units
// off, none within 1. A glow card the camera nears or passes through
// (backing through a gate, say) never lays itself over the whole view.
float legacy_effect_near_fade(vec3 world_position, vec3 camera_position) {
    return clamp((distance(world_position, camera_position) - 1.0) / 5.0, 0.0, 1.0);
}
