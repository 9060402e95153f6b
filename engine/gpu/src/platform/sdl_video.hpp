#pragma once

namespace engine::gpu::platform {

// SDL's offscreen video driver is in use: its windows show nowhere.
bool sdl_video_is_offscreen();

}  // namespace engine::gpu::platform
