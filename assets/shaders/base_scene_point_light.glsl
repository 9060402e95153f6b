// The scene's local lights from the point-light grid: at most `grid.y`
// lights per cell, read with texel loads. `two_sided` takes |n . L| as the
// Lambert term instead of max(n . L, 0).
vec3 scene_safe_normalize(vec3 v, vec3 fallback) {
    float len2 = dot(v, v);
    return len2 > 1e-8 ? v / sqrt(len2) : fallback;
}

vec3 scene_point_lighting(sampler2D ambient_tex, sampler2D attenuation_spot_tex, sampler2D color_falloff_tex,
                          sampler2D direction_spot_tex, sampler2D position_range_tex, vec4 grid, float world_min,
                          float world_size, vec3 world_position, vec3 world_normal, bool two_sided) {
    float cells = grid.x;
    float slots = grid.y;
    if (cells <= 0.0 || slots <= 0.0) return vec3(0.0);
    vec2 grid_uv = clamp((world_position.xz - vec2(world_min)) / max(world_size, 0.0001), vec2(0.0), vec2(0.999999));
    ivec2 cell = ivec2(floor(grid_uv * cells));
    vec3 n = scene_safe_normalize(world_normal, vec3(0.0, 1.0, 0.0));
    vec3 sum = vec3(0.0);
    int slot_count = int(slots);
    for (int i = 0; i < 6 && i < slot_count; ++i) {
        ivec2 at = ivec2(cell.x * slot_count + i, cell.y);
        vec4 position_range = texelFetch(position_range_tex, at, 0);
        float range = position_range.w;
        if (range <= 0.0) continue;
        vec3 to_light = position_range.xyz - world_position;
        float d = length(to_light);
        if (d <= 0.0001 || d > range) continue;
        vec4 ambient = texelFetch(ambient_tex, at, 0);
        vec4 color_falloff = texelFetch(color_falloff_tex, at, 0);
        vec4 direction_spot = texelFetch(direction_spot_tex, at, 0);
        vec4 attenuation_spot = texelFetch(attenuation_spot_tex, at, 0);
        vec3 l = to_light / d;
        float lambert = two_sided ? abs(dot(n, l)) : max(dot(n, l), 0.0);
        float authored = min(1.0 / max(max(attenuation_spot.x, 0.0) + max(attenuation_spot.y, 0.0) * d +
                                           max(attenuation_spot.z, 0.0) * d * d,
                                       0.0001),
                             1.0);
        float fade = clamp(1.0 - d / max(range, 0.0001), 0.0, 1.0);
        fade *= fade;
        fade *= fade;
        float spot = 1.0;
        float outer = direction_spot.w;
        if (outer > -0.5) {
            float inner = max(outer, attenuation_spot.w);
            float c = dot(-l, scene_safe_normalize(direction_spot.xyz, vec3(0.0, -1.0, 0.0)));
            if (c < outer) {
                spot = 0.0;
            } else if (c < inner) {
                spot = pow(clamp((c - outer) / max(inner - outer, 0.0001), 0.0, 1.0), max(color_falloff.w, 0.0001));
            }
        }
        sum += (ambient.rgb * 0.06 + color_falloff.rgb * lambert * 0.68) * authored * fade * spot;
    }
    return sum;
}
