// The scene's local lights from the point-light grid: the cell under a
// fragment holds up to six lights in five float textures read with texel
// loads. The including shader defines the five texture bindings
// (POINT_LIGHT_AMBIENT_BINDING, POINT_LIGHT_ATTENUATION_BINDING,
// POINT_LIGHT_COLOR_BINDING, POINT_LIGHT_DIRECTION_BINDING,
// POINT_LIGHT_POSITION_BINDING) and POINT_LIGHT_TWO_SIDED for a two-sided
// Lambert term.

layout(binding = BINDING(MATERIAL_BIND_GROUP, POINT_LIGHT_AMBIENT_BINDING)) uniform sampler2D point_light_ambient;
layout(binding = BINDING(MATERIAL_BIND_GROUP, POINT_LIGHT_ATTENUATION_BINDING)) uniform sampler2D point_light_attenuation;
layout(binding = BINDING(MATERIAL_BIND_GROUP, POINT_LIGHT_COLOR_BINDING)) uniform sampler2D point_light_color;
layout(binding = BINDING(MATERIAL_BIND_GROUP, POINT_LIGHT_DIRECTION_BINDING)) uniform sampler2D point_light_direction;
layout(binding = BINDING(MATERIAL_BIND_GROUP, POINT_LIGHT_POSITION_BINDING)) uniform sampler2D point_light_position;

vec3 point_light_safe_normalize(vec3 v, vec3 fallback) {
    float len_sq = dot(v, v);
    return len_sq > 0.00000001 ? v / sqrt(len_sq) : fallback;
}

// grid: (cells per side, slots per cell, 0, 0).
// A grid without cells or slots is SCENE_POINT_LIGHT_GRID_OFF, set by every
// material that imports this: a software rasteriser would run a loop guarded
// by a uniform all the same.
vec3 get_scene_point_lighting(vec3 world_position, vec3 world_normal, vec4 grid, vec2 world_min, vec2 world_size) {
#ifdef SCENE_POINT_LIGHT_GRID_OFF
    return vec3(0.0);
#else
    float cells = grid.x;
    float slots = grid.y;
    vec2 grid_uv = clamp((world_position.xz - world_min) / max(world_size, vec2(0.0001)), vec2(0.0), vec2(0.999999));
    ivec2 cell = ivec2(floor(grid_uv * cells));
    vec3 normal = point_light_safe_normalize(world_normal, vec3(0.0, 1.0, 0.0));
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 6; ++i) {
        if (float(i) >= slots) break;
        ivec2 texel = ivec2(cell.x * int(slots) + i, cell.y);
        vec4 position_range = texelFetch(point_light_position, texel, 0);
        float range = position_range.w;
        // A cell's lights fill its slots from the first: an empty one ends them.
        if (range <= 0.0) break;
        vec3 to_light = position_range.xyz - world_position;
        float d = length(to_light);
        if (d <= 0.0001 || d > range) continue;
        vec4 ambient = texelFetch(point_light_ambient, texel, 0);
        vec4 color_falloff = texelFetch(point_light_color, texel, 0);
        vec4 direction_spot = texelFetch(point_light_direction, texel, 0);
        vec4 attenuation_spot = texelFetch(point_light_attenuation, texel, 0);
        vec3 l = to_light / d;
#ifdef POINT_LIGHT_TWO_SIDED
        float lambert = abs(dot(normal, l));
#else
        float lambert = max(dot(normal, l), 0.0);
#endif
        float authored = min(1.0 / max(max(attenuation_spot.x, 0.0) + max(attenuation_spot.y, 0.0) * d +
                                           max(attenuation_spot.z, 0.0) * d * d,
                                       0.0001),
                             1.0);
        float fade = clamp(1.0 - d / max(range, 0.0001), 0.0, 1.0);
        fade = fade * fade;
        fade = fade * fade;
        float spot = 1.0;
        float outer = direction_spot.w;
        if (outer > -0.5) {
            float inner = max(outer, attenuation_spot.w);
            float c = dot(-l, point_light_safe_normalize(direction_spot.xyz, vec3(0.0, -1.0, 0.0)));
            if (c < outer) {
                spot = 0.0;
            } else if (c < inner) {
                spot = pow(clamp((c - outer) / max(inner - outer, 0.0001), 0.0, 1.0), max(color_falloff.w, 0.0001));
            }
        }
        sum += (ambient.rgb * 0.06 + color_falloff.rgb * lambert * 0.68) * authored * fade * spot;
    }
    return sum;
#endif
}

// Ambient plus the sun's Lambert term plus the grid's lights, clamped to [0, 1].
vec3 get_scene_lighting(vec3 ambient, vec3 sun, float lambert, vec3 world_position, vec3 world_normal, vec4 grid,
                        float world_min, float world_size) {
    vec3 points = get_scene_point_lighting(world_position, world_normal, grid, vec2(world_min), vec2(world_size));
    return clamp(ambient + sun * lambert + points, vec3(0.0), vec3(1.0));
}
