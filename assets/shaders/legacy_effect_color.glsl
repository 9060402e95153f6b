// The legacy effect colour, shared by the effect and the animated scene
// materials: the texel under the affinely transformed uv (white without
// uvs) times the colour and the vertex colour, and the alpha test at
// `alpha_reference` (negative: none).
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
