// Linear scene fog by view depth: clear before the start distance, the fog
// colour beyond the end, linear between. Off when fog_params.x < 0.5.
vec3 apply_scene_fog(vec3 rgb, vec3 world_position, vec4 fog_color, vec4 fog_params, mat4 view_from_world) {
    if (fog_params.x < 0.5) return rgb;
    float depth = -(view_from_world * vec4(world_position, 1.0)).z;
    float factor = clamp((fog_params.z - depth) / max(fog_params.z - fog_params.y, 0.0001), 0.0, 1.0);
    return mix(fog_color.rgb, rgb, factor);
}
