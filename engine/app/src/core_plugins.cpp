/*
 * Registers the clocks and task pools as plugins; the clocks advance in the First schedule, ahead
 * of the systems of later frame schedules.
 */
#include "engine/app/core_plugins.hpp"

namespace engine {

void advance_time(ResMut<Time<Real>> real, ResMut<Time<Virtual>> virt, ResMut<Time<>> time,
                  ResOpt<TimeUpdateStrategy> strategy) {
    // The strategy is optional: without that resource a default-constructed one is used, so the
    // clocks still advance.
    update_time(strategy ? *strategy : TimeUpdateStrategy{}, real.write(), virt.write(), time.write());
}

void time_plugin(App& app) {
    app.init_resource<Time<Real>>()
        .init_resource<Time<Virtual>>()
        .init_resource<Time<>>()
        .init_resource<TimeUpdateStrategy>()
        .add_systems(First, system(advance_time).in_set<TimeSystems>());
}

void task_pool_plugin(App& app) {
    app.init_resource<ComputeTaskPool>().init_resource<AsyncComputeTaskPool>();
}

void core_plugins(App& app) {
    app.add_plugins(time_plugin, task_pool_plugin);
}

}  // namespace engine
