// The one place the layer talks to SDL: context creation on a window.

#include "engine/gpu/sdl_gl.hpp"
#include "platform/sdl_video.hpp"

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <string_view>

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace engine::gpu {

namespace {
// SDL_GetError() reports the latest failure, so this has to be called directly after the SDL call
// that failed, before another SDL call can replace the text.
GpuError no_context(std::string_view what) {
    return GpuError{GpuErrorKind::NoContext, fmt::format("{}: {}", what, SDL_GetError())};
}

// Mesa unloads its driver with the last context, which drops the driver's
// globals and with them the only references to some of its allocations (the
// leak checker then reports them). The driver stays mapped until exit.
void keep_gl_driver_loaded() {
#if defined(__linux__)
    // The walk visits the loaded shared objects one by one; the callback returns 0 to carry on, as
    // a non-zero value would end it early.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
            // RTLD_NOLOAD loads nothing new: it reopens a library that is already mapped, and
            // RTLD_NODELETE then marks it to stay. The handle can be dropped because the flag does
            // the pinning.
            if (path.ends_with("_dri.so")) (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

// Clamps before the cast, so 3000000000 becomes 2147483647 and not a negative size.
int to_int(std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, INT_MAX)); }

// Releases context, window and video subsystem in the reverse of the order they are made. The two
// flags tell what was made here from what the caller lent.
struct ContextOwner {
    SDL_GLContext context = nullptr;
    SDL_Window* window = nullptr;
    bool owns_window = false;
    bool owns_video = false;
    ~ContextOwner() {
        if (context) SDL_GL_DeleteContext(context);
        if (owns_window && window) SDL_DestroyWindow(window);
        if (owns_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// The hooks capture raw handles, so they are valid while `keep_alive` holds the owner. The context
// must already exist, since the driver has to be mapped before it can be pinned.
ExternalGlContext hooks_for(std::shared_ptr<ContextOwner> owner) {
    keep_gl_driver_loaded();
    SDL_Window* window = owner->window;
    SDL_GLContext context = owner->context;
    ExternalGlContext hooks;
    hooks.make_current = [window, context] { return SDL_GL_MakeCurrent(window, context) == 0; };
    hooks.swap_buffers = [window] { SDL_GL_SwapWindow(window); };
    hooks.drawable_size = [window] {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        return std::pair<std::uint32_t, std::uint32_t>(static_cast<std::uint32_t>(std::max(w, 0)),
                                                       static_cast<std::uint32_t>(std::max(h, 0)));
    };
    hooks.keep_alive = std::move(owner);
    return hooks;
}
}  // namespace

// SDL applies these attributes to windows and contexts created afterwards, so the call must come
// before the window is made.
void configure_sdl_gl_attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
}

// `owns_window` stays false: the caller's window is left alone and must outlive the returned
// hooks.
GpuResult<ExternalGlContext> create_sdl_gl_context(void* sdl_window) {
    if (!sdl_window) return std::unexpected(GpuError{GpuErrorKind::NoContext, "no window for the GL context"});
    auto owner = std::make_shared<ContextOwner>();
    owner->window = static_cast<SDL_Window*>(sdl_window);
    owner->context = SDL_GL_CreateContext(owner->window);
    if (!owner->context) return std::unexpected(no_context("cannot create an OpenGL 4.5 core context"));
    return hooks_for(std::move(owner));
}

GpuResult<ExternalGlContext> create_hidden_sdl_gl_context(std::uint32_t width, std::uint32_t height) {
    auto owner = std::make_shared<ContextOwner>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // No display reachable: the offscreen driver still gives an EGL context.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::unexpected(no_context("cannot start SDL video"));
    }
    // Ownership is noted as soon as a step succeeds, so an early return below undoes just the
    // steps already taken.
    owner->owns_video = true;
    configure_sdl_gl_attributes();
    // A width or height of 0 is raised to 1.
    owner->window = SDL_CreateWindow("gpu", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     to_int(std::max(width, 1u)), to_int(std::max(height, 1u)),
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!owner->window) return std::unexpected(no_context("cannot create a hidden GL window"));
    owner->owns_window = true;
    owner->context = SDL_GL_CreateContext(owner->window);
    if (!owner->context) return std::unexpected(no_context("cannot create an OpenGL 4.5 core context"));
    return hooks_for(std::move(owner));
}

}  // namespace engine::gpu

namespace engine::gpu::platform {

// SDL returns null while no video driver is initialised; that counts as not offscreen.
bool sdl_video_is_offscreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::string_view(driver) == "offscreen";
}

}  // namespace engine::gpu::platform
