/*
 * Removes an entity with all its descendants by a depth-first walk on an explicit stack, so a deep
 * hierarchy uses heap memory instead of call depth.
 */
#include "world_events/entity_tree.hpp"

#include <unordered_set>
#include <vector>

namespace yeln_client::net::server_event_apply {

void despawn_entity_tree(engine::Commands& commands, const ChildrenQuery& children, engine::Entity entity) {
    // Children first, in child order, then the entity itself.
    struct Frame {
        engine::Entity entity;
        std::size_t next_child = 0;
    };
    std::vector<Frame> stack{{entity}};
    std::unordered_set<engine::Entity> visited{entity};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto kids = children.get(top.entity);
        if (kids && top.next_child < (*kids)->size()) {
            const engine::Entity child = (**kids)[top.next_child++];
            // next_child has already advanced, since push_back may move the frames and invalidate
            // top. The visited set ends cycles and skips repeated children.
            if (visited.insert(child).second) stack.push_back({child});
            continue;
        }
        commands.entity(top.entity).try_despawn();
        stack.pop_back();
    }
}

}  // namespace yeln_client::net::server_event_apply
