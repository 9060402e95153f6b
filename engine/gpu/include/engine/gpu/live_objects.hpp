#pragma once
// How many GPU textures exist right now, over every device of the process:
// a renderer's caches can be seen to let go of the textures of assets that
// are gone.

#include <cstdint>

namespace engine::gpu {

std::uint64_t live_textures();

}  // namespace engine::gpu
