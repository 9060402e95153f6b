#include "platform/error_box.hpp"

#include <SDL2/SDL.h>

#include <atomic>

#include "engine/core/env.hpp"
#include "engine/core/text.hpp"

namespace yeln_client::platform {

namespace {
std::atomic<ErrorBoxPresenter> g_presenter{&show_system_error_box};

bool has_text(const std::optional<std::string>& value) {
    return value && !engine::text::trim(*value).empty();
}
}  // namespace

std::optional<std::string> error_box_unavailable(const std::optional<std::string>& video_driver,
                                                 const std::optional<std::string>& display,
                                                 const std::optional<std::string>& wayland_display) {
    if (video_driver) {
        const std::string driver = engine::text::ascii_lower(engine::text::trim(*video_driver));
        if (driver == "offscreen" || driver == "dummy") return "the video driver is " + driver;
    }
#if defined(_WIN32) || defined(__APPLE__)
    (void)display, (void)wayland_display;
#else
    if (!has_text(display) && !has_text(wayland_display)) return std::string("there is no display");
#endif
    return std::nullopt;
}

std::optional<std::string> error_box_unavailable_here() {
    return error_box_unavailable(engine::env::var("SDL_VIDEODRIVER"), engine::env::var("DISPLAY"),
                                 engine::env::var("WAYLAND_DISPLAY"));
}

bool show_system_error_box(std::string_view title, std::string_view sentence) {
    // Needs no initialised video subsystem: it is meant for before the window.
    const std::string t(title);
    const std::string s(sentence);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), s.c_str(), nullptr) == 0;
}

ErrorBoxPresenter error_box_presenter() { return g_presenter.load(); }

void set_error_box_presenter(ErrorBoxPresenter presenter) {
    g_presenter.store(presenter ? presenter : &show_system_error_box);
}

}  // namespace yeln_client::platform
