#pragma once
// UI nodes: the layout style a node asks for and what layout computed for it.
//
// A UI node is an entity with `Node`; its place in the tree is the ECS
// hierarchy (ChildOf / Children). Nodes without a UI parent are roots and lay
// out against the primary window. One logical UI pixel is one legacy form
// pixel; the window's scale factor (times `UiScale`) turns logical into
// physical pixels.
//
//   commands.spawn(engine::Node{.position_type = engine::PositionType::Absolute,
//                               .left = engine::px(10), .width = engine::percent(50)},
//                  engine::BackgroundColor{{0, 0, 0, 0.5}});

#include "engine/ecs/entity.hpp"
#include "engine/gpu/types.hpp"

#include <glm/mat2x2.hpp>
#include <glm/vec2.hpp>

#include <cstdint>
#include <optional>

namespace engine {

// UI colours (backgrounds, borders, tints, text) are sRGB-encoded components,
// as the legacy forms wrote them; this converts a linear colour.
gpu::Color srgb_from_linear(const gpu::Color& linear);

// A length: automatic, logical pixels, percent of the parent's content box
// (of the window for roots), or percent of the window's width / height.
struct Val {
    enum class Kind : std::uint8_t { Auto, Px, Percent, Vw, Vh };
    Kind kind = Kind::Auto;
    float value = 0.0f;

    bool is_auto() const { return kind == Kind::Auto; }
    bool operator==(const Val&) const = default;
};

inline constexpr Val auto_val() { return {}; }
inline constexpr Val px(float v) { return {Val::Kind::Px, v}; }
inline constexpr Val percent(float v) { return {Val::Kind::Percent, v}; }
inline constexpr Val vw(float v) { return {Val::Kind::Vw, v}; }
inline constexpr Val vh(float v) { return {Val::Kind::Vh, v}; }

// Four edges (padding, margin, border widths, absolute offsets).
struct UiRect {
    Val left, right, top, bottom;

    static constexpr UiRect all(Val v) { return {v, v, v, v}; }
    static constexpr UiRect axes(Val horizontal, Val vertical) { return {horizontal, horizontal, vertical, vertical}; }
    static constexpr UiRect px(float l, float r, float t, float b) {
        return {engine::px(l), engine::px(r), engine::px(t), engine::px(b)};
    }
    static constexpr UiRect zero() { return all(engine::px(0)); }
    bool operator==(const UiRect&) const = default;
};

// Corner radii; percent is of the node's smaller side.
struct BorderRadius {
    Val top_left = px(0), top_right = px(0), bottom_right = px(0), bottom_left = px(0);
    static constexpr BorderRadius all(Val v) { return {v, v, v, v}; }
    bool operator==(const BorderRadius&) const = default;
};

// None removes the node and its subtree from layout, drawing and picking.
enum class Display : std::uint8_t { Flex, None };
// Relative: placed by the parent's flex layout, then shifted by left/top
// (or right/bottom). Absolute: taken out of the flow and placed by
// left/top/right/bottom against the parent's padding box.
enum class PositionType : std::uint8_t { Relative, Absolute };
enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap, WrapReverse };
// Default means Stretch for align_items and align_content, and "the parent's
// align_items" for align_self.
enum class AlignItems : std::uint8_t { Default, Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class AlignSelf : std::uint8_t { Auto, Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class AlignContent : std::uint8_t {
    Default, Start, End, FlexStart, FlexEnd, Center, Stretch, SpaceBetween, SpaceEvenly, SpaceAround
};
enum class JustifyContent : std::uint8_t {
    Default, Start, End, FlexStart, FlexEnd, Center, Stretch, SpaceBetween, SpaceEvenly, SpaceAround
};

// Clip and Hidden both clip drawing and picking to the padding box; Scroll
// clips as well and shifts the children by the node's ScrollPosition.
enum class OverflowAxis : std::uint8_t { Visible, Clip, Hidden, Scroll };
struct Overflow {
    OverflowAxis x = OverflowAxis::Visible;
    OverflowAxis y = OverflowAxis::Visible;

    static constexpr Overflow visible() { return {}; }
    static constexpr Overflow clip() { return {OverflowAxis::Clip, OverflowAxis::Clip}; }
    static constexpr Overflow clip_x() { return {OverflowAxis::Clip, OverflowAxis::Visible}; }
    static constexpr Overflow clip_y() { return {OverflowAxis::Visible, OverflowAxis::Clip}; }
    static constexpr Overflow scroll() { return {OverflowAxis::Scroll, OverflowAxis::Scroll}; }
    static constexpr Overflow scroll_x() { return {OverflowAxis::Scroll, OverflowAxis::Visible}; }
    static constexpr Overflow scroll_y() { return {OverflowAxis::Visible, OverflowAxis::Scroll}; }
    bool is_visible() const { return x == OverflowAxis::Visible && y == OverflowAxis::Visible; }
    bool operator==(const Overflow&) const = default;
};

// The style of a node. Every field has the layout's default.
struct Node {
    Display display = Display::Flex;
    PositionType position_type = PositionType::Relative;
    Overflow overflow;

    Val left, right, top, bottom;  // negative values allowed
    Val width, height;
    Val min_width, min_height;
    Val max_width, max_height;
    // Width / height; with one side automatic the other follows it.
    std::optional<float> aspect_ratio;

    AlignItems align_items = AlignItems::Default;
    AlignSelf align_self = AlignSelf::Auto;
    AlignContent align_content = AlignContent::Default;
    JustifyContent justify_content = JustifyContent::Default;

    UiRect margin = UiRect::zero();  // negative allowed; auto margins absorb free space
    UiRect padding = UiRect::zero();
    UiRect border = UiRect::zero();
    BorderRadius border_radius;

    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    float flex_grow = 0.0f;
    float flex_shrink = 1.0f;
    Val flex_basis;
    Val row_gap = px(0);
    Val column_gap = px(0);

    bool operator==(const Node&) const = default;
};

// Multiplies the window's scale factor for every UI node.
struct UiScale {
    float scale = 1.0f;
};

// The layout's result, written in PostUpdate; systems read last frame's.
// Sizes are in physical pixels.
struct ComputedNode {
    glm::vec2 size{0.0f};          // border box
    glm::vec2 content_size{0.0f};  // extent of the children (and text) from the content box's origin
    float inverse_scale_factor = 1.0f;  // physical → logical
    // Resolved edges in physical pixels (left, right, top, bottom).
    glm::vec4 border{0.0f};
    glm::vec4 padding{0.0f};
    glm::vec4 border_radius{0.0f};  // top-left, top-right, bottom-right, bottom-left
    // Position in drawing order over every node (0 is drawn first); picking
    // walks it backwards.
    std::uint32_t stack_index = 0;
    // Shown: displayed, and its Visibility and its ancestors' do not hide it.
    bool visible = true;

    glm::vec2 logical_size() const { return size * inverse_scale_factor; }
    glm::vec2 logical_content_size() const { return content_size * inverse_scale_factor; }
    // Whether the node shows at a physical window point: it is shown and has
    // an area, the point lies inside the clip its ancestors put on it
    // (`clip`, its CalculatedClip; null when it has none) and inside its
    // border box placed by `transform`, rounded corners excluded. A hidden
    // node keeps its last box, so no test of a point against a node asks
    // less than this.
    bool shows_at(const struct UiGlobalTransform& transform, const struct CalculatedClip* clip,
                  glm::vec2 physical_point) const;
    bool operator==(const ComputedNode&) const = default;
};

// Maps node-centred coordinates (physical pixels) to window physical pixels
// (origin top left, y down). The UI has no rotation, so `matrix` stays the
// identity unless code sets a scale.
struct UiGlobalTransform {
    glm::mat2 matrix{1.0f};
    glm::vec2 translation{0.0f};  // the node's centre in the window

    glm::vec2 transform_point(glm::vec2 local) const { return matrix * local + translation; }
    // Node-centred coordinates of a window point; none for a singular matrix.
    std::optional<glm::vec2> inverse_transform_point(glm::vec2 window_point) const;
    bool operator==(const UiGlobalTransform&) const = default;
};

// A rectangle in window physical pixels.
struct UiClipRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
    bool empty() const { return !(max.x > min.x && max.y > min.y); }
    UiClipRect intersect(const UiClipRect& o) const;
    bool operator==(const UiClipRect&) const = default;
};

// The clip that clipping ancestors put on a node (absent: none). Written by
// layout; drawing and picking both honour it.
struct CalculatedClip {
    UiClipRect clip;
    bool operator==(const CalculatedClip&) const = default;
};

// How far a scrolling node's content is shifted, in logical pixels. Layout
// clamps it to [0, content - viewport] on each scrolling axis and writes the
// clamped value back when it differs.
struct ScrollPosition {
    glm::vec2 offset{0.0f};
    bool operator==(const ScrollPosition&) const = default;
};

// Order among siblings (higher is drawn later, on top); ties keep child
// order. Roots are siblings of each other, so a form root's ZIndex orders
// windows.
struct ZIndex {
    std::int32_t value = 0;
    bool operator==(const ZIndex&) const = default;
};

// Lifts a node (with its subtree) out of its parent's stacking and orders it
// among the roots by this value instead: overlays such as tooltips, menus
// and the cursor stay above any window whatever ZIndex the windows climb
// to. Roots without one count as 0 and are ordered by ZIndex among
// themselves; a global value above 0 is drawn above every such root.
struct GlobalZIndex {
    std::int32_t value = 0;
    bool operator==(const GlobalZIndex&) const = default;
};

struct BackgroundColor {
    gpu::Color color{0.0, 0.0, 0.0, 0.0};
    bool operator==(const BackgroundColor&) const = default;
};

// The colour of the border (Node::border gives its widths).
struct BorderColor {
    gpu::Color color{0.0, 0.0, 0.0, 0.0};
    bool operator==(const BorderColor&) const = default;
};

// An intrinsic size for nodes whose width or height is automatic, in
// logical pixels. Text and image nodes get theirs from the UI plugin; code
// may set one on any node.
struct ContentSize {
    glm::vec2 size{0.0f};
    bool operator==(const ContentSize&) const = default;
};

}  // namespace engine
