#pragma once
// The engine core in one include: ECS, app, schedules, states, messages.

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "engine/app/state.hpp"
#include "engine/app/system.hpp"
#include "engine/ecs/ecs.hpp"
