#pragma once
// What the ECS side of the window module needs of a back end.

#include "engine/window/window.hpp"

#include <chrono>
#include <functional>

namespace engine::detail {

// Blocks until an OS event is queued or `wait` passes; true: an event came.
struct WindowWaiter {
    std::function<bool(std::chrono::milliseconds)> wait;
};

// Installs the SDL back end: its event pump in First and window sync in Last.
// False (with a logged error) when SDL video cannot start at all.
bool install_sdl_backend(App& app, bool offscreen, gpu::Backends graphics);

}  // namespace engine::detail
