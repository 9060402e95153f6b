#pragma once
// Keeps every message of one type a headless app wrote, for tests to read:
//   app.init_resource<test_support::Seen<M>>();
//   app.add_systems(engine::Last, test_support::record<M>);

#include <vector>

#include "engine/ecs/system_param.hpp"

namespace test_support {

template <class T>
struct Seen {
    std::vector<T> all;
};

template <class T>
void record(engine::MessageReader<T> reader, engine::ResMut<Seen<T>> seen) {
    for (const auto& m : reader.read()) seen.write().all.push_back(m);
}

}  // namespace test_support
