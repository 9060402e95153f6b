#pragma once
// The clocks and task pools as resources of an app.

#include "engine/app/app.hpp"
#include "engine/tasks/task_pool.hpp"
#include "engine/time/time.hpp"

namespace engine {

// Clocks, run first in First. A set of its own so that other First systems
// can order against it.
struct TimeSystems {};

// Time<Real>, Time<Virtual>, Time<> and TimeUpdateStrategy (automatic unless
// already inserted); the clocks move at the start of every frame.
void time_plugin(App& app);

// ComputeTaskPool and AsyncComputeTaskPool, unless already inserted (tests
// insert the deterministic pools first).
void task_pool_plugin(App& app);

// Both of the above.
void core_plugins(App& app);

void advance_time(ResMut<Time<Real>> real, ResMut<Time<Virtual>> virt, ResMut<Time<>> time,
                  ResOpt<TimeUpdateStrategy> strategy);

}  // namespace engine
