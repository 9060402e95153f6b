// Scene segments with animated colour or UVs. The frame (colour and UV rows)
// comes from the shared frame buffer at the material's slot, or from the
// material's own fallback frame; then the legacy effect steps: texel x colour
// x vertex colour, the alpha test, the view's distance fog, the additive form
// (which fades out near the camera as all the engine's light does).
#import engine::view
#import engine::fog
#import engine::near_fade

struct AnimatedSceneMaterialFrame {
    vec4 base_color;
    vec4 uv_transform_row0;
    vec4 uv_transform_row1;
};

layout(std140, binding = BINDING(1, 0)) uniform AnimatedSceneMaterialSettings {
    AnimatedSceneMaterialFrame fallback_frame;
    vec4 render_params;  // x alpha-test reference (negative: none), y > 0.5 additive
} material;
layout(binding = BINDING(1, 1)) uniform sampler2D color_texture;
#import yeln::legacy_effect_color
layout(std430, binding = BINDING(1, 3)) readonly buffer AnimatedSceneFrames {
    AnimatedSceneMaterialFrame frames[];
} animated_frames;
layout(std140, binding = BINDING(1, 4)) uniform AnimatedSceneMaterialBinding {
    uvec4 slot_enabled;  // x slot, y shared buffer enabled
} frame_binding;

#import engine::mesh_varyings
layout(location = 3) in vec4 v_color;
layout(location = 0) out vec4 frag;

void main() {
    AnimatedSceneMaterialFrame frame = material.fallback_frame;
    if (frame_binding.slot_enabled.y != 0u) frame = animated_frames.frames[frame_binding.slot_enabled.x];
    vec4 color;
    if (!legacy_effect_color(color_texture, frame.base_color, frame.uv_transform_row0, frame.uv_transform_row1, v_uv,
                             v_color, material.render_params.x, color))
        discard;
    color = apply_fog(color, v_world_position);
    if (material.render_params.y > 0.5)
        color = vec4(color.rgb * (color.a * near_camera_fade(v_world_position)), 0.0);
    frag = color;
}
