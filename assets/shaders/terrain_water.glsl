// Water surface: navy (quality 0), animated frames tinted (1), or the live
// mirror image with a faint bump shimmer (2), cut by the scene's water mask.
#import engine::view
#import engine::fog

layout(std140, binding = BINDING(1, 0)) uniform TerrainWaterSettings {
    float scene_world_min;
    float scene_world_size;
    float water_opacity;
    float water_tile_repeat;
    vec4 water_tint;
    float reflection_quality;
    float bump_strength;
    float bump_tile_repeat;
    float bump_time_seconds;
    vec2 bump_scroll_speed;
    vec2 padding;
    mat4 reflection_clip_from_world;
} settings;
layout(binding = BINDING(1, 1)) uniform sampler2D water_frame_texture;
layout(binding = BINDING(1, 3)) uniform sampler2D water_mask_texture;
layout(binding = BINDING(1, 5)) uniform sampler2D reflection_texture;
layout(binding = BINDING(1, 7)) uniform sampler2D water_bump_texture;

#import engine::mesh_varyings
layout(location = 0) out vec4 frag;

void main() {
    vec2 scene_uv = clamp((v_world_position.xz - vec2(settings.scene_world_min)) / settings.scene_world_size,
                          vec2(0.0), vec2(1.0));
    scene_uv.x = 1.0 - scene_uv.x;
    vec2 mask_uv = vec2(scene_uv.x, 1.0 - scene_uv.y);
    float mask = texture(water_mask_texture, mask_uv).a;
    if (mask <= 0.01) discard;
    // The quality is a pipeline def (WATER_FLAT, WATER_FRAMES, else the
    // reflection), set from reflection_quality.
    vec4 color;
#ifdef WATER_FLAT
    {
        color = vec4(0.015, 0.045, 0.120, mask * settings.water_opacity);
    }
#else
#ifdef WATER_FRAMES
    {
        vec4 frame = texture(water_frame_texture, fract(scene_uv * settings.water_tile_repeat));
        float alpha = frame.a * mask * settings.water_opacity;
        if (alpha <= 0.02) discard;
        color = vec4(mix(frame.rgb, frame.rgb * settings.water_tint.rgb, 0.35), alpha);
    }
#else
    {
        vec2 bump_uv = fract(scene_uv * settings.bump_tile_repeat + settings.bump_scroll_speed * settings.bump_time_seconds);
        vec2 bump = texture(water_bump_texture, bump_uv).rg;
        vec4 clip = settings.reflection_clip_from_world * vec4(v_world_position, 1.0);
        vec2 ndc = clip.xy / max(clip.w, 0.0001) + (bump - 0.5) * settings.bump_strength * 0.1;
        // Image targets keep the GL row order: v grows upwards with ndc.y.
        vec2 uv = clamp(ndc * 0.5 + 0.5, vec2(0.001), vec2(0.999));
        color = vec4(texture(reflection_texture, uv).rgb * vec3(96.0 / 255.0, 112.0 / 255.0, 96.0 / 255.0),
                     mask * settings.water_opacity);
    }
#endif
#endif
    frag = apply_fog(color, v_world_position);
}
