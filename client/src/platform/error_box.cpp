#include "platform/error_box.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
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

namespace {

// Characters, not bytes: a UTF-8 continuation byte adds none.
std::size_t chars_in(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return n;
}

// The bytes of the first `n` characters of `text`.
std::size_t bytes_of_chars(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xc0) != 0x80 && seen++ == n) break;
    }
    return at;
}

}  // namespace

std::string wrap_for_box(std::string_view sentence, std::size_t width) {
    width = std::max<std::size_t>(width, 1);
    std::string out;
    std::size_t line = 0;  // characters on the current line
    for (std::size_t at = 0; at < sentence.size();) {
        if (sentence[at] == ' ') {
            ++at;
            continue;
        }
        if (sentence[at] == '\n') {
            out += '\n';
            line = 0;
            ++at;
            continue;
        }
        std::size_t end = sentence.find_first_of(" \n", at);
        if (end == std::string_view::npos) end = sentence.size();
        std::string_view word = sentence.substr(at, end - at);
        at = end;
        while (!word.empty()) {
            const std::size_t n = chars_in(word);
            if (line > 0 && line + 1 + std::min(n, width) > width) {
                out += '\n';
                line = 0;
            } else if (line > 0) {
                out += ' ';
                ++line;
            }
            const std::size_t take = bytes_of_chars(word, width - line);
            out.append(word.substr(0, take));
            line += chars_in(word.substr(0, take));
            word.remove_prefix(take);
        }
    }
    return out;
}

bool show_system_error_box(std::string_view title, std::string_view sentence) {
    // Needs no initialised video subsystem: it is meant for before the window.
    const std::string t(title);
    const std::string s = wrap_for_box(sentence);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), s.c_str(), nullptr) == 0;
}

ErrorBoxPresenter error_box_presenter() { return g_presenter.load(); }

void set_error_box_presenter(ErrorBoxPresenter presenter) {
    g_presenter.store(presenter ? presenter : &show_system_error_box);
}

}  // namespace yeln_client::platform
