/*
 * Holds the GLSL text for drawing UI quads and for custom UI materials, with the names under which
 * the pieces import one another. The vertex stage maps window pixels to clip space and passes the
 * box's shape on; the fragment stage cuts by the clip, applies the texture, then scales alpha by
 * the shape's coverage. Material shaders replace that fragment stage but read the same vertex
 * outputs. Outputs and inputs are matched by location number, so a change to one in the vertex
 * text has to be repeated in the fragment and material texts.
 */
#pragma once
// The UI's shader modules (GLSL 4.50 for the renderer's composer).
//
// Every quad carries, per vertex, its window position, texture uv, linear
// colour, the point relative to the centre of the box its corners belong to
// (`local`, physical px) and, flat, that box's half size, corner radii,
// border ring widths, the clip rectangle and whether it samples its texture.

#include <string_view>
#include <utility>

namespace engine::detail {

// The vertex stage divides by xy after raising both to at least 1, so an empty target causes no
// division by zero.
inline constexpr std::string_view UI_VIEW_MODULE = R"(
layout(std140, binding = BINDING(0, 0)) uniform UiView {
    vec4 target_size;  // xy: physical pixels of the target
} ui_view;
)";

// The distance is negative inside, and coverage fades over one pixel around the edge. With half
// size 10 and radius 8, the pixel centre (-9.5, -9.5) is about 2.6 outside and gets 0, while
// (-9.5, 0) is 0.5 inside and gets 1. For a ring with borders 1, 2, 3, 4 the inner half size is
// (8.5, 6.5) and its centre (-0.5, -0.5), so the hole spans x -9..8 and y -7..6. An inner radius
// is the outer one less the wider adjoining border, not below 0.
inline constexpr std::string_view UI_SHAPE_MODULE = R"(
// Signed distance to a rounded box centred on the origin (y down; radii
// top-left, top-right, bottom-right, bottom-left).
float ui_sd_box(vec2 p, vec2 half_size, vec4 r) {
    float rad = p.x < 0.0 ? (p.y < 0.0 ? r.x : r.w) : (p.y < 0.0 ? r.y : r.z);
    rad = clamp(rad, 0.0, max(min(half_size.x, half_size.y), 0.0));
    vec2 q = abs(p) - half_size + vec2(rad);
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - rad;
}
// Coverage of the pixel centred at p: the box, or with non-zero border
// widths (left, right, top, bottom) only the ring between box and inner box.
float ui_box_coverage(vec2 p, vec2 half_size, vec4 radius, vec4 border) {
    float cover = clamp(0.5 - ui_sd_box(p, half_size, radius), 0.0, 1.0);
    if (any(greaterThan(border, vec4(0.0)))) {
        vec2 inner_half = max(half_size - 0.5 * vec2(border.x + border.y, border.z + border.w), vec2(0.0));
        vec2 inner_centre = 0.5 * vec2(border.x - border.y, border.z - border.w);
        vec4 inner_radius = max(radius - vec4(max(border.x, border.z), max(border.y, border.z),
                                              max(border.y, border.w), max(border.x, border.w)), vec4(0.0));
        cover *= clamp(0.5 + ui_sd_box(p - inner_centre, inner_half, inner_radius), 0.0, 1.0);
    }
    return cover;
}
)";

// Window y runs down and clip y runs up, hence the flipped sign: on a 64 pixel wide target x = 16
// becomes -0.5, and y = 0 becomes 1. The node uv runs from 0 at local = -half to 1 at +half,
// whatever part of the texture a_uv picks; the 1e-6 floor keeps it finite for a box without size.
inline constexpr std::string_view UI_VERTEX_MODULE = R"(
#import engine::ui_view
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec2 a_half;
layout(location = 5) in vec4 a_radius;
layout(location = 6) in vec4 a_border;
layout(location = 7) in vec4 a_clip;
layout(location = 8) in vec4 a_flags;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_color;
layout(location = 2) out vec2 v_local;
layout(location = 3) flat out vec2 v_half;
layout(location = 4) flat out vec4 v_radius;
layout(location = 5) flat out vec4 v_border;
layout(location = 6) flat out vec4 v_clip;
layout(location = 7) out vec2 v_position;
layout(location = 8) flat out vec4 v_flags;
layout(location = 9) out vec2 v_node_uv;
layout(location = 10) flat out vec2 v_node_size;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_local = a_local;
    v_half = a_half;
    v_radius = a_radius;
    v_border = a_border;
    v_clip = a_clip;
    v_position = a_position;
    v_flags = a_flags;
    v_node_size = 2.0 * a_half;
    v_node_uv = (a_local + a_half) / max(2.0 * a_half, vec2(1e-6));
    vec2 size = max(ui_view.target_size.xy, vec2(1.0));
    gl_Position = vec4(a_position.x / size.x * 2.0 - 1.0, 1.0 - a_position.y / size.y * 2.0, 0.0, 1.0);
}
)";

// The clip is tested at pixel centres: one from x 35.5 to 45 keeps columns 35 to 44. In v_flags, x
// turns on the texture and y the shape test. Coverage scales alpha alone, so the colour goes out
// without being multiplied by it.
inline constexpr std::string_view UI_FRAGMENT_MODULE = R"(
#import engine::ui_shape
layout(binding = BINDING(1, 0)) uniform sampler2D ui_texture;
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_color;
layout(location = 2) in vec2 v_local;
layout(location = 3) flat in vec2 v_half;
layout(location = 4) flat in vec4 v_radius;
layout(location = 5) flat in vec4 v_border;
layout(location = 6) flat in vec4 v_clip;
layout(location = 7) in vec2 v_position;
layout(location = 8) flat in vec4 v_flags;
layout(location = 0) out vec4 frag_color;
void main() {
    // The same rule as picking: min inclusive, max exclusive.
    if (v_position.x < v_clip.x || v_position.y < v_clip.y || v_position.x >= v_clip.z || v_position.y >= v_clip.w)
        discard;
    vec4 c = v_color;
    if (v_flags.x > 0.5) c *= texture(ui_texture, v_uv);
    // Plain rectangles (most of a form) skip the distance test.
    if (v_flags.y > 0.5) c.a *= ui_box_coverage(v_local, v_half, v_radius, v_border);
    if (c.a <= 0.0) discard;
    frag_color = c;
}
)";

// A material's fragment module imports this, supplies main and writes frag_color. ui_uv runs 0 to
// 1 over the node and ui_size is in physical pixels. The corner coverage passes zero borders, so
// it covers the whole rounded box and not a ring; a material has to multiply it in itself to get
// round corners.
inline constexpr std::string_view UI_MATERIAL_MODULE = R"(
#import engine::ui_shape
layout(location = 2) in vec2 ui_local;
layout(location = 3) flat in vec2 ui_half;
layout(location = 4) flat in vec4 ui_radius;
layout(location = 6) flat in vec4 ui_clip;
layout(location = 7) in vec2 ui_position;
layout(location = 9) in vec2 ui_uv;
layout(location = 10) flat in vec2 ui_size;
layout(location = 0) out vec4 frag_color;
float ui_corner_coverage() { return ui_box_coverage(ui_local, ui_half, ui_radius, vec4(0.0)); }
)";

// The first of each pair is the name that #import lines use, here and in material shaders, so
// renaming one means changing its importers too.
inline constexpr std::pair<std::string_view, std::string_view> UI_MODULES[] = {
    {"engine::ui_view", UI_VIEW_MODULE},         {"engine::ui_shape", UI_SHAPE_MODULE},
    {"engine::ui_vertex", UI_VERTEX_MODULE},     {"engine::ui_fragment", UI_FRAGMENT_MODULE},
    {"engine::ui_material", UI_MATERIAL_MODULE},
};

}  // namespace engine::detail
