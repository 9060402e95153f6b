/*
 * Answers where the pointer falls on interface nodes, from their computed layout and parent links.
 * The full test takes the cursor inside the window, checks the node's own transform and clip
 * there, then rules the node out if a blocker from another tree stacks above it. That last step
 * relies on the hovered blocker already recorded, not on a new hit test.
 */
#include "engine/ui/node_hits.hpp"

#include <cmath>

namespace engine {

namespace {
// Interface trees are shallow; the bound only stops a broken parent loop.
constexpr int MAX_DEPTH = 256;
}  // namespace

bool UiNodeHits::shows_at(Entity e, glm::vec2 physical) const {
    const auto node = nodes.get(e);
    if (!node) return false;
    const auto& [computed, transform, clip] = *node;
    return computed.shows_at(transform, clip, physical);
}

std::optional<glm::vec2> UiNodeHits::local_point(Entity e, glm::vec2 physical) const {
    const auto node = nodes.get(e);
    if (!node) return std::nullopt;
    const auto& [computed, transform, clip] = *node;
    if (!computed.shows_at(transform, clip, physical)) return std::nullopt;
    const auto centred = transform.inverse_transform_point(physical);
    if (!centred) return std::nullopt;
    // The inverse transform measures from the node's centre, so half the size moves the origin to
    // the top left: in a 200 by 40 node, (0, 0) becomes (100, 20).
    return glm::clamp(*centred + computed.size * 0.5f, glm::vec2(0.0f), computed.size);
}

std::optional<UiPointer> UiNodeHits::pointer() const {
    const auto window = windows.single();
    if (!window) return std::nullopt;
    const Window& w = **window;
    const auto p = w.physical_cursor_position();
    // The negated range test also rejects NaN, which fails every comparison.
    if (!p || !(p->x >= 0.0f && p->y >= 0.0f && p->x < static_cast<float>(w.physical_width()) &&
                p->y < static_cast<float>(w.physical_height())))
        return std::nullopt;
    const float scale = w.scale_factor();
    return UiPointer{*p, std::isfinite(scale) && scale > 0.0f ? *p / scale : *p};
}

// A node lies in itself; a parent loop without `e` ends as false.
bool UiNodeHits::lies_in(Entity node, Entity e) const {
    for (int depth = 0; depth < MAX_DEPTH; ++depth) {
        if (node == e) return true;
        const auto parent = parents.get(node);
        if (!parent) return false;
        node = (*parent)->parent;
    }
    return false;
}

Entity UiNodeHits::root_of(Entity e) const {
    for (int depth = 0; depth < MAX_DEPTH; ++depth) {
        const auto parent = parents.get(e);
        if (!parent) return e;
        e = (*parent)->parent;
    }
    return e;
}

bool UiNodeHits::under_pointer(Entity e) const {
    const auto at = pointer();
    return at && shows_at(e, at->physical) && !under_higher_window(e);
}

bool UiNodeHits::under_higher_window(Entity e) const {
    // Within one tree the blocker covers nothing here, whatever the stacking order.
    if (!hovered || !hovered->blocker || root_of(*hovered->blocker) == root_of(e)) return false;
    const auto blocker = nodes.get(*hovered->blocker);
    const auto node = nodes.get(e);
    // A blocker gone since the pointer met it covers nothing.
    return blocker && node && std::get<0>(*blocker).stack_index > std::get<0>(*node).stack_index;
}

}  // namespace engine
