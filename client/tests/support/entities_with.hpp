#pragma once
// Every live entity of a headless app's world that has a T, in storage order.

#include <vector>

#include "engine/ecs/world.hpp"

namespace test_support {

template <class T>
std::vector<engine::Entity> entities_with(engine::World& w) {
    std::vector<engine::Entity> out;
    if (const auto* storage = w.find_storage<T>())
        for (std::size_t slot = 0; slot < storage->slot_count(); ++slot) {
            const engine::Entity e = storage->entity_at(slot);
            if (w.is_alive(e) && w.has<T>(e)) out.push_back(e);
        }
    return out;
}

}  // namespace test_support
