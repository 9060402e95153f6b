#pragma once
// The flexbox solver behind the UI layout: a flat tree of styled boxes in
// logical pixels, laid out into sizes and positions relative to each
// parent's border box. Free of the ECS so it stays cheap to drive.

#include "engine/ui/node.hpp"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace engine::detail {

struct FlexBox {
    const Node* style = nullptr;
    std::vector<std::uint32_t> children;  // displayed UI children, in child order
    // Leaf content: text measured by width, or a fixed intrinsic size.
    bool has_text = false;
    std::optional<glm::vec2> content;  // logical px

    // Results, logical px.
    glm::vec2 position{0.0f};  // border box, from the parent's border box top left
    glm::vec2 size{0.0f};      // border box
    glm::vec2 content_extent{0.0f};  // children's extent from the content box's origin

    // A small memo of measurements (known width, known height) -> size.
    struct Memo {
        float w, h;  // NaN: unknown
        glm::vec2 size;
    };
    std::vector<Memo> memo;
};

struct FlexContext {
    glm::vec2 viewport{0.0f};  // window, logical px (for vw / vh)
    // Measures a text box: its size for an optional content-box width (logical px).
    std::function<glm::vec2(std::uint32_t box, std::optional<float> width)> measure_text;
};

// Lays out the tree under `root` against a parent area of `parent` (logical px).
void flex_layout_root(std::vector<FlexBox>& boxes, std::uint32_t root, glm::vec2 parent, const FlexContext& ctx);

// A resolved length against a base (none: percent of an unknown base).
inline std::optional<float> resolve_val(const Val& v, std::optional<float> base, glm::vec2 viewport) {
    float out = 0.0f;
    switch (v.kind) {
        case Val::Kind::Auto: return std::nullopt;
        case Val::Kind::Px: out = v.value; break;
        case Val::Kind::Percent:
            if (!base) return std::nullopt;
            out = *base * v.value / 100.0f;
            break;
        case Val::Kind::Vw: out = viewport.x * v.value / 100.0f; break;
        case Val::Kind::Vh: out = viewport.y * v.value / 100.0f; break;
    }
    // Hostile values (NaN, huge) must not poison the whole tree.
    if (!std::isfinite(out)) return std::nullopt;
    return std::clamp(out, -1.0e7f, 1.0e7f);
}

}  // namespace engine::detail
