#pragma once
// Errors the X server reports to this process while a window of its own is
// up outside the engine (the start-up box). Xlib's own handler prints such
// an error and ends the process; while a guard is held the error is logged
// and kept instead, and the process goes on. Where the window system is not
// X (or the build has no X library), a guard does nothing.

#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace yeln_client::platform {

inline constexpr std::string_view WINDOW_SYSTEM_LOG_TARGET = "yeln_client::platform::window_system_errors";

// Held from before the video subsystem starts until after it has quit: SDL
// keeps the handler it finds at its start as the one its own defers to, and
// puts that back before it closes its connections, which is when the error
// of a request it sent last comes in.
class WindowSystemErrorGuard {
  public:
    WindowSystemErrorGuard();
    ~WindowSystemErrorGuard();
    WindowSystemErrorGuard(const WindowSystemErrorGuard&) = delete;
    WindowSystemErrorGuard& operator=(const WindowSystemErrorGuard&) = delete;

    // Whether the server has said, since the guard was made, that `window`
    // is no window it knows (another client destroyed it, say).
    bool window_gone(SDL_Window* window) const;
    // Before a gone window is destroyed: SDL hides a window it holds shown
    // first and waits for the server's word that it was unmapped, which for
    // a window destroyed elsewhere it may never get. The word is put at the
    // head of SDL's queue, so the wait ends.
    void mark_gone_window_unmapped(SDL_Window* window) const;

  private:
    // The handlers found in place, put back at the end (as plain function pointers).
    using AnyFunction = void (*)();
    AnyFunction previous_ = nullptr;
    AnyFunction previous_io_ = nullptr;
};

// The errors a guard kept so far, a sentence each (at most the first few of
// a burst), taken: the caller writes them to its log.
std::vector<std::string> take_window_system_errors();

}  // namespace yeln_client::platform
