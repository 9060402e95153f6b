/*
 * Works out which screen rectangles a UI node really paints, so that a point can be tested against
 * the painted area and not against the node's whole box. boxes() gathers local rectangles from the
 * node's components, moves them through its transform and cuts them to its clip, and at() asks
 * whether one of them holds the point. The sizes, transforms, clips and text layouts are read as
 * layout left them on the entity, so a query sees the current frame only after layout has run.
 */
#include "engine/ui/drawn.hpp"

#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/material.hpp"
#include "engine/ui/text.hpp"

#include <glm/glm.hpp>

#include <algorithm>

namespace engine {

namespace {

struct LocalBox {
    glm::vec2 min, max;  // node-centred physical pixels
};

// The four strips of a ring of widths (left, right, top, bottom) inside the box.
void ring(std::vector<LocalBox>& out, glm::vec2 half, glm::vec4 widths) {
    // Widths are held to half the box, so opposite strips can meet but not cross. With half = (50,
    // 20) a left width of 80 becomes 50 and fills the left half. Strips overlap at the corners,
    // which a contains test does not mind.
    const glm::vec4 w = glm::clamp(widths, glm::vec4(0.0f), glm::vec4(half.x, half.x, half.y, half.y));
    if (w.x > 0.0f) out.push_back({{-half.x, -half.y}, {-half.x + w.x, half.y}});
    if (w.y > 0.0f) out.push_back({{half.x - w.y, -half.y}, {half.x, half.y}});
    if (w.z > 0.0f) out.push_back({{-half.x, -half.y}, {half.x, -half.y + w.z}});
    if (w.w > 0.0f) out.push_back({{-half.x, half.y - w.w}, {half.x, half.y}});
}

bool seen(const gpu::Color& c) { return c.a > UI_VISIBLE_ALPHA; }

}  // namespace

UiDrawnParts::UiDrawnParts(World& world) : world_(&world) {
    // A snapshot: an entity that gains a material after construction is not in it. The sort is
    // what lets boxes() use a binary search.
    detail::ui_material_entities(world, materials_);
    std::sort(materials_.begin(), materials_.end());
}

std::vector<UiClipRect> UiDrawnParts::boxes(Entity e) const {
    std::vector<UiClipRect> out;
    const World& world = *world_;
    const auto* node = world.get<ComputedNode>(e);
    const auto* transform = world.get<UiGlobalTransform>(e);
    // The negated comparison turns away a NaN size as well as an empty one.
    if (!node || !transform || !node->visible || !(node->size.x > 0.0f && node->size.y > 0.0f)) return out;
    const glm::vec2 half = node->size * 0.5f;
    std::vector<LocalBox> local;
    const LocalBox whole{-half, half};

    const auto* fill = world.get<BackgroundColor>(e);
    // One painter of the full box is enough: once covered is set, borders and text are not looked
    // at.
    bool covered = fill && seen(fill->color);
    if (const auto* image = world.get<ImageNode>(e); !covered && image && seen(image->color)) {
        const auto* images = world.get_resource<Assets<Image>>();
        // Not loaded yet draws nothing, as the UI pass skips it.
        if (images && images->contains(image->image.id())) {
            if (image->image_mode == NodeImageMode::Sliced && !image->slicer.draw_center) {
                // The slice widths are scaled up to physical pixels here; an inverse factor of 0.5
                // gives a scale of 2.
                const float scale = node->inverse_scale_factor > 0.0f ? 1.0f / node->inverse_scale_factor : 1.0f;
                const auto& s = image->slicer;
                ring(local, half, glm::vec4(s.left, s.right, s.top, s.bottom) * scale);
            } else {
                covered = true;
            }
        }
    }
    if (!covered && std::binary_search(materials_.begin(), materials_.end(), e)) covered = true;
    if (covered) {
        local = {whole};
    } else {
        if (const auto* border = world.get<BorderColor>(e); border && seen(border->color))
            ring(local, half, node->border);
        const auto* text = world.get<Text>(e);
        const auto* layout = world.get<ComputedTextLayout>(e);
        if (text && layout && seen(text->color) && !layout->layout.glyphs.empty() && !layout->layout.lines.empty()) {
            // Border and padding are ordered left, right, top, bottom, so x and z give the top
            // left corner of the content.
            const glm::vec2 origin =
                -half + glm::vec2(node->border.x + node->padding.x, node->border.z + node->padding.z);
            const float line_height = layout->layout.height / static_cast<float>(layout->layout.lines.size());
            for (std::size_t i = 0; i < layout->layout.lines.size(); ++i) {
                const auto& line = layout->layout.lines[i];
                if (line.glyph_count == 0 || !(line.width > 0.0f)) continue;
                const glm::vec2 at = origin + glm::vec2(line.x, line_height * static_cast<float>(i));
                local.push_back({at, at + glm::vec2(line.width, line_height)});
            }
        }
    }

    const auto* clip = world.get<CalculatedClip>(e);
    for (const LocalBox& b : local) {
        const glm::vec2 a = transform->transform_point(b.min), c = transform->transform_point(b.max);
        // A transform that flips an axis swaps the two corners, so min and max put them back in
        // order before clipping.
        UiClipRect r{glm::min(a, c), glm::max(a, c)};
        if (clip) r = r.intersect(clip->clip);
        if (!r.empty()) out.push_back(r);
    }
    return out;
}

bool UiDrawnParts::at(Entity e, glm::vec2 physical) const {
    const auto parts = boxes(e);
    return std::any_of(parts.begin(), parts.end(), [&](const UiClipRect& r) { return r.contains(physical); });
}

}  // namespace engine
