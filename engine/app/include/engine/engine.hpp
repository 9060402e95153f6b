#pragma once
// The engine core in one include: ECS, app, schedules, states, messages,
// clocks. (Task pools and the core plugins have their own headers.)

#include "engine/app/app.hpp"
#include "engine/app/observer.hpp"
#include "engine/app/schedule.hpp"
#include "engine/app/state.hpp"
#include "engine/app/system.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/time/stopwatch.hpp"
#include "engine/time/time.hpp"
#include "engine/time/timer.hpp"
