// Legacy effect cards and glows: texel x colour x vertex colour through an
// affine UV transform, the legacy alpha test (alpha >= 1/255 passes) and,
// for additive effects, premultiplied colour with alpha 0 so the effect
// only ever brightens what lies behind it, fading out near the camera as
// all the engine's light does.
#import engine::near_fade
layout(std140, binding = BINDING(1, 0)) uniform LegacyEffectSettings {
    vec4 base_color;
    vec4 uv_transform_row0;
    vec4 uv_transform_row1;
    vec4 render_params;  // x alpha-test reference (negative: none), y > 0.5 additive
} material;
layout(binding = BINDING(1, 1)) uniform sampler2D color_texture;
#import yeln::legacy_effect_color

#import engine::mesh_varyings
layout(location = 3) in vec4 v_color;
layout(location = 0) out vec4 frag;

void main() {
    vec4 color;
    if (!legacy_effect_color(color_texture, material.base_color, material.uv_transform_row0,
                             material.uv_transform_row1, v_uv, v_color, material.render_params.x, color))
        discard;
    float near = near_camera_fade(v_world_position);
    if (material.render_params.y > 0.5) {
        color = vec4(color.rgb * (color.a * near), 0.0);
    } else {
#ifdef ALPHA_ADD
        color.rgb *= near;
#endif
    }
    frag = color;
}
