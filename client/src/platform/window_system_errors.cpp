#include "platform/window_system_errors.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/log/log.hpp"

#if defined(YELN_HAVE_X11)
#include <X11/Xlib.h>
#endif

// The window system's header defines macros (None, Bool, Status) that other
// files' names would meet: the helpers stand outside the module's namespace,
// which keeps this file out of the source batches.
namespace {

// A window that is gone can draw one refusal a frame; the log keeps the first few.
constexpr std::size_t MAX_KEPT = 8;

std::mutex g_mutex;
std::vector<std::string> g_kept;
// The windows the server said it does not know, since the guard was made.
std::vector<std::uint64_t> g_gone;

[[maybe_unused]] void keep(std::string sentence) {
    engine::log::warn(yeln_client::platform::WINDOW_SYSTEM_LOG_TARGET, "{}", sentence);
    const std::lock_guard lock(g_mutex);
    if (g_kept.size() < MAX_KEPT) g_kept.push_back(std::move(sentence));
}

#if defined(YELN_HAVE_X11)
// Says what was refused, in the words Xlib's own handler uses, and returns:
// the process goes on. Nothing is sent to the server from here.
int on_x_error(Display* display, XErrorEvent* error) {
    char what[160] = {};
    XGetErrorText(display, error->error_code, what, sizeof what);
    char request[80] = {};
    const std::string code = std::to_string(error->request_code);
    // The core requests are named in Xlib's database; an extension's are not.
    const std::string unnamed = "request " + code;
    XGetErrorDatabaseText(display, "XRequest", code.c_str(), unnamed.c_str(), request, sizeof request);
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        const std::lock_guard lock(g_mutex);
        if (g_gone.size() < MAX_KEPT && std::ranges::find(g_gone, error->resourceid) == g_gone.end())
            g_gone.push_back(error->resourceid);
    }
    keep(fmt::format("The window system refused {} for resource 0x{:x}: {}.", request, error->resourceid, what));
    return 0;
}

// A lost connection cannot be lived through (Xlib ends the process once
// this returns); the log says what happened.
int on_x_io_error(Display*) {
    keep("The connection to the window system was lost while the message box was up.");
    return 0;
}

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);
#endif

#if defined(YELN_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
// The window's connection and id as SDL keeps them; none off X.
std::optional<SDL_SysWMinfo> x11_info(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return info;
}
#endif

}  // namespace

namespace yeln_client::platform {

WindowSystemErrorGuard::WindowSystemErrorGuard() {
#if defined(YELN_HAVE_X11)
    {
        const std::lock_guard lock(g_mutex);
        g_gone.clear();
    }
    previous_ = reinterpret_cast<AnyFunction>(XSetErrorHandler(&on_x_error));
    previous_io_ = reinterpret_cast<AnyFunction>(XSetIOErrorHandler(&on_x_io_error));
#endif
}

WindowSystemErrorGuard::~WindowSystemErrorGuard() {
#if defined(YELN_HAVE_X11)
    XSetErrorHandler(reinterpret_cast<ErrorHandler>(previous_));
    XSetIOErrorHandler(reinterpret_cast<IoErrorHandler>(previous_io_));
#endif
}

bool WindowSystemErrorGuard::window_gone(SDL_Window* window) const {
#if defined(YELN_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    const auto info = x11_info(window);
    if (!info) return false;
    const std::uint64_t id = info->info.x11.window;
    const std::lock_guard lock(g_mutex);
    return std::ranges::find(g_gone, id) != g_gone.end();
#else
    (void)window;
    return false;
#endif
}

void WindowSystemErrorGuard::mark_gone_window_unmapped(SDL_Window* window) const {
#if defined(YELN_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    const auto info = x11_info(window);
    if (!info || !window_gone(window)) return;
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = info->info.x11.display;
    unmapped.xunmap.event = info->info.x11.window;
    unmapped.xunmap.window = info->info.x11.window;
    XPutBackEvent(info->info.x11.display, &unmapped);
#else
    (void)window;
#endif
}

std::vector<std::string> take_window_system_errors() {
    const std::lock_guard lock(g_mutex);
    return std::exchange(g_kept, {});
}

}  // namespace yeln_client::platform
