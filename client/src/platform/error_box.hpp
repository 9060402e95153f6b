#pragma once
// A start-up error shown to the player in a small window of its own, for
// failures that come before (or instead of) the game window. The box waits
// until it is dismissed or a quit is asked for (a signal), so it is only
// shown where a display can show it: with the offscreen or dummy video
// driver, or with no display to open it on, it is skipped and the caller
// says so in its log.

#include <optional>
#include <string>
#include <string_view>

namespace yeln_client::platform {

// Why no box can be shown here (none: it can). `video_driver` is
// SDL_VIDEODRIVER; `display` and `wayland_display` are DISPLAY and
// WAYLAND_DISPLAY, which only count on systems that use them.
std::optional<std::string> error_box_unavailable(const std::optional<std::string>& video_driver,
                                                 const std::optional<std::string>& display,
                                                 const std::optional<std::string>& wayland_display);
// The same from the process environment.
std::optional<std::string> error_box_unavailable_here();

// The sentence broken into lines of at most `width` characters at spaces (a
// longer word, such as a path, is cut), since some systems' boxes do not wrap
// and run a long line off the screen.
std::string wrap_for_box(std::string_view sentence, std::size_t width = 72);

// Shows the box and returns once it is dismissed (OK, Enter, Escape or Space)
// or a quit is pending: a quit signal, or the box's window closed (its close
// button, Alt+F4), which asks for a quit as closing the game's window does.
// False when it could not be shown. The box is this process's own window: no
// helper process is made.
using ErrorBoxPresenter = bool (*)(std::string_view title, std::string_view sentence);
bool show_error_box_window(std::string_view title, std::string_view sentence);
// Why the last box this thread asked for could not be shown, taken once:
// empty if it was shown, or if a presenter of a test's own was asked.
std::string take_error_box_failure();

// The presenter in use; tests put their own in its place so no box ever waits on them.
ErrorBoxPresenter error_box_presenter();
void set_error_box_presenter(ErrorBoxPresenter presenter);

}  // namespace yeln_client::platform
