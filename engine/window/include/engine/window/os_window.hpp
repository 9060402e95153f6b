#pragma once
// The OS side of a window, for code that talks to the video layer itself.

#include <cstdint>
#include <optional>

#include "engine/ecs/world.hpp"

namespace engine {

// The video layer's id of the OS window behind `window`, which events pushed
// to the video layer must carry to reach it; none without an OS window.
std::optional<std::uint32_t> os_window_id(const World& world, Entity window);

}  // namespace engine
