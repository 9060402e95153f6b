#import engine::ui_material
// The round radar map: a disc inscribed in the node, centred on the player,
// the scene map 94 % opaque and a dark blue-grey beyond the map's edge.
layout(binding = BINDING(1, 0)) uniform sampler2D map_texture;
layout(std140, binding = BINDING(1, 2)) uniform RadarMap { vec4 params; } material;

void main() {
    float d = distance(ui_uv, vec2(0.5));
    float a = 1.0 - smoothstep(0.492, 0.5, d);
    if (a <= 0.0) {
        frag_color = vec4(0.0);
        return;
    }
    float span = material.params.z;
    float size = material.params.w;
    vec2 m = material.params.xy - vec2(span * 0.5) + ui_uv * span;
    if (m.x < 0.0 || m.y < 0.0 || m.x > size || m.y > size) {
        frag_color = vec4(0.02, 0.04, 0.06, 0.72 * a);
        return;
    }
    vec4 c = texture(map_texture, m / size);
    frag_color = vec4(c.rgb, c.a * 0.94 * a);
}
