#pragma once
// For the window module: an OpenGL 4.5 core context on an SDL window, without
// SDL in this header (the window is passed as an opaque SDL_Window pointer).

#include "engine/gpu/device.hpp"

namespace engine::gpu {

// Sets the SDL GL attributes (4.5 core, sRGB-capable, depth 24). Call after
// SDL video is initialised and before creating an SDL_WINDOW_OPENGL window.
void configure_sdl_gl_attributes();

// Creates a context on `sdl_window` and makes it current. The returned hooks
// own the context; the window must outlive them.
GpuResult<ExternalGlContext> create_sdl_gl_context(void* sdl_window);

// A hidden window of its own with a context on it. Without a display it
// falls back to SDL's offscreen video driver.
GpuResult<ExternalGlContext> create_hidden_sdl_gl_context(std::uint32_t width, std::uint32_t height);

}  // namespace engine::gpu
