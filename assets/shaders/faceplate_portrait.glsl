// A faceplate portrait: the colour of the portrait render, the alpha of the
// legacy mask, so the square render is cut to the faceplate's shape. The
// portrait's own alpha is not used.
#import engine::ui_material

layout(binding = BINDING(1, 0)) uniform sampler2D portrait_texture;
layout(binding = BINDING(1, 2)) uniform sampler2D portrait_mask;

void main() {
    vec3 color = texture(portrait_texture, ui_uv).rgb;
    float alpha = texture(portrait_mask, ui_uv).a;
    frag_color = vec4(color, alpha);
}
