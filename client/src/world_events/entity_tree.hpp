#pragma once
// Removal of an actor with everything hung below it, shared by the arms that
// take actors out of the world.

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"

namespace yeln_client::net::server_event_apply {

using ChildrenQuery = engine::Query<const engine::Children&>;

// Removes an entity with all its descendants; an entity already gone is no
// error. Iterative, so a deep or cyclic hierarchy cannot exhaust the stack.
void despawn_entity_tree(engine::Commands& commands, const ChildrenQuery& children, engine::Entity entity);

}  // namespace yeln_client::net::server_event_apply
