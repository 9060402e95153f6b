#pragma once
// Small node helpers the skill screens share: absolute pixel layouts and the
// walk over a form's controls.

#include <optional>
#include <vector>

#include "engine/ecs/query.hpp"
#include "engine/ui/node.hpp"

namespace yeln_client::skill_nodes {

inline engine::Node absolute_px(float left, float top, float width, float height) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(left),
                        .top = engine::px(top),
                        .width = engine::px(width),
                        .height = engine::px(height)};
}

// Gives the node an absolute pixel layout (and shows it when asked), writing only a change.
inline void set_absolute_px(const engine::Query<engine::Mut<engine::Node>>& nodes, engine::Entity e, float left,
                            float top, float width, float height, bool show = false) {
    auto node = nodes.get(e);
    if (!node) return;
    engine::Node wanted = **node;
    wanted.position_type = engine::PositionType::Absolute;
    if (show) wanted.display = engine::Display::Flex;
    wanted.left = engine::px(left);
    wanted.top = engine::px(top);
    wanted.width = engine::px(width);
    wanted.height = engine::px(height);
    node->set_if_neq(wanted);
}

// The first descendant of `root` (not the root) that `matches`: an explicit
// stack from the root, each entity's children tested in order and pushed.
template <class ChildLists, class Match>
std::optional<engine::Entity> find_descendant(engine::Entity root, const ChildLists& children, Match&& matches) {
    std::vector<engine::Entity> stack{root};
    while (!stack.empty()) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        const auto kids = children.get(e);
        if (!kids) continue;
        for (const engine::Entity child : (*kids)->entities()) {
            if (matches(child)) return child;
            stack.push_back(child);
        }
    }
    return std::nullopt;
}

}  // namespace yeln_client::skill_nodes
