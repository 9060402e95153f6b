#include "hud/panel_covers.hpp"

#include <algorithm>

namespace yeln_client::panel_covers {

namespace {

// Deep enough for any form; a deeper tree is cut rather than overflowing the stack.
constexpr int MAX_DEPTH = 64;

PanelRect rect_of(const engine::ComputedNode& computed, const engine::UiGlobalTransform& transform,
                  const engine::CalculatedClip* clip) {
    glm::vec2 min = transform.translation - computed.size * 0.5f, max = transform.translation + computed.size * 0.5f;
    if (clip) {
        min = glm::max(min, clip->clip.min);
        max = glm::min(max, clip->clip.max);
    }
    const float s = computed.inverse_scale_factor;
    return {min * s, max * s};
}

void gather(engine::Entity e, const PanelNodeQueries& q, std::vector<PanelRect>& out, int depth) {
    if (depth > MAX_DEPTH) return;
    const auto node = q.nodes.get(e);
    if (!node) return;
    const auto& [computed, transform, image, fill, text, clip] = *node;
    // A hidden node hides its subtree with it.
    if (!computed.visible) return;
    const bool drawn = (image && image->color.a > 0.01) || (fill && fill->color.a > 0.01) ||
                       (text && !text->text.empty() && text->color.a > 0.01);
    if (drawn && computed.size.x > 0.0f && computed.size.y > 0.0f) {
        const PanelRect r = rect_of(computed, transform, clip);
        if (r.max.x > r.min.x && r.max.y > r.min.y) out.push_back(r);
    }
    if (const auto kids = q.children.get(e))
        for (const engine::Entity child : (*kids)->entities()) gather(child, q, out, depth + 1);
}

}  // namespace

bool PanelCovers::meets(glm::vec2 corner, glm::vec2 size) const {
    const glm::vec2 far = corner + size;
    return std::ranges::any_of(rects, [&](const PanelRect& r) {
        return corner.x < r.max.x - 1.0f && far.x > r.min.x + 1.0f && corner.y < r.max.y - 1.0f &&
               far.y > r.min.y + 1.0f;
    });
}

void gather_panel_covers(engine::ResMut<PanelCovers> covers, PanelNodeQueries q) {
    std::vector<PanelRect> rects;
    for (const engine::Entity root : q.roots) gather(root, q, rects, 0);
    for (auto [computed, transform] : q.whole)
        if (computed.visible) rects.push_back(rect_of(computed, transform, nullptr));
    if (covers->rects != rects) covers.write().rects = std::move(rects);
}

void plugin(engine::App& app) {
    app.init_resource<PanelCovers>();
    app.add_systems(engine::Update, gather_panel_covers);
}

}  // namespace yeln_client::panel_covers
