/*
 * Tests boxes and points against the gathered panel rectangles: `meets` consults both lists,
 * `holds` only `rects`.
 */
#include "core/panel_cover.hpp"

#include <algorithm>

namespace yeln_client::panel_covers {

namespace {
bool shares_more_than_a_touch(const PanelRect& r, glm::vec2 corner, glm::vec2 far) {
    // The overlap must exceed one pixel on both axes: with a panel ending at x = 200, a box
    // starting at 199 misses, one at 198.5 can meet.
    return corner.x < r.max.x - 1.0f && far.x > r.min.x + 1.0f && corner.y < r.max.y - 1.0f && far.y > r.min.y + 1.0f;
}
}  // namespace

bool PanelCovers::meets(glm::vec2 corner, glm::vec2 size) const {
    const glm::vec2 far = corner + size;
    const auto meets_one = [&](const PanelRect& r) { return shares_more_than_a_touch(r, corner, far); };
    return std::ranges::any_of(rects, meets_one) || std::ranges::any_of(wholes, meets_one);
}

bool PanelCovers::holds(glm::vec2 logical) const {
    return std::ranges::any_of(rects, [&](const PanelRect& r) {
        return logical.x >= r.min.x && logical.y >= r.min.y && logical.x < r.max.x && logical.y < r.max.y;
    });
}

}  // namespace yeln_client::panel_covers
