#include "platform/error_box.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/app/quit_signal.hpp"
#include "engine/core/env.hpp"
#include "engine/core/text.hpp"
#include "engine/text/text.hpp"
#include "platform/window_system_errors.hpp"

namespace yeln_client::platform {

namespace {
std::atomic<ErrorBoxPresenter> g_presenter{&show_error_box_window};
// Why the last box of this thread could not be shown, for the log.
thread_local std::string t_failure;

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

namespace {

// The box's look: the system's dialog grey, dark text, one button.
constexpr std::int32_t TEXT_PIXELS = 13;
constexpr int MARGIN = 18;
constexpr int BUTTON_WIDTH = 88;
constexpr int BUTTON_HEIGHT = 26;
constexpr int MIN_WIDTH = 280;
constexpr std::uint32_t BACKGROUND = 0xffececec;
constexpr std::uint32_t INK = 0xff1e1e1e;
constexpr std::uint32_t BUTTON_FACE = 0xfffafafa;
constexpr std::uint32_t BUTTON_EDGE = 0xff8a8a8a;
// How often a waiting box looks at the quit flag.
constexpr std::uint32_t QUIT_POLL_MS = 20;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool holds(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A 32-bit ARGB picture the box is drawn into before it goes to the window.
class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), BACKGROUND) {}
    void fill(const Rect& r, std::uint32_t colour) {
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, h_); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, w_); ++x) at(x, y) = colour;
    }
    void frame(const Rect& r, std::uint32_t colour) {
        fill({r.x, r.y, r.w, 1}, colour);
        fill({r.x, r.y + r.h - 1, r.w, 1}, colour);
        fill({r.x, r.y, 1, r.h}, colour);
        fill({r.x + r.w - 1, r.y, 1, r.h}, colour);
    }
    // Coverage blended over what is there, in `colour`.
    void glyph(const engine::text::GlyphBitmap& g, int pen_x, int baseline, std::uint32_t colour) {
        for (std::uint32_t row = 0; row < g.rows; ++row) {
            const int y = baseline - g.top + static_cast<int>(row);
            if (y < 0 || y >= h_) continue;
            for (std::uint32_t col = 0; col < g.width; ++col) {
                const int x = pen_x + g.left + static_cast<int>(col);
                if (x < 0 || x >= w_) continue;
                const std::uint32_t a = g.coverage[static_cast<std::size_t>(row) * g.width + col];
                if (a == 0) continue;
                std::uint32_t& p = at(x, y);
                std::uint32_t out = 0xff000000;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const std::uint32_t under = (p >> shift) & 0xff, over = (colour >> shift) & 0xff;
                    out |= ((over * a + under * (255 - a) + 127) / 255) << shift;
                }
                p = out;
            }
        }
    }
    int width() const { return w_; }
    int height() const { return h_; }
    std::uint32_t* data() { return pixels_.data(); }

  private:
    std::uint32_t& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)]; }
    int w_, h_;
    std::vector<std::uint32_t> pixels_;
};

// The embedded faces: Tahoma first, the CJK face for what it lacks.
std::vector<std::shared_ptr<engine::text::FontFace>> box_faces() {
    std::vector<std::shared_ptr<engine::text::FontFace>> faces;
    const std::pair<std::string_view, std::uint32_t> wanted[] = {
        {engine::text::TAHOMA_FILE, 0}, {engine::text::NOTO_SANS_CJK_FILE, engine::text::NOTO_SANS_CJK_SC_INDEX}};
    for (const auto& [file, index] : wanted) {
        auto font = engine::text::Font::embedded(file, index);
        if (!font) continue;
        if (auto face = engine::text::FontFace::open(*font)) faces.push_back(std::move(*face));
    }
    return faces;
}

void draw_text(Canvas& canvas, std::span<const std::shared_ptr<engine::text::FontFace>> faces,
               const engine::text::TextLayout& layout, int left, int top, std::uint32_t colour) {
    for (const auto& g : layout.glyphs) {
        if (g.face >= faces.size()) continue;
        auto lock = faces[g.face]->lock();
        if (!lock.set_pixel_size(TEXT_PIXELS)) continue;
        if (const auto bitmap = lock.render(g.glyph))
            canvas.glyph(*bitmap, left + static_cast<int>(g.x), top + static_cast<int>(g.baseline), colour);
    }
}

int whole_pixels(float v) { return static_cast<int>(std::clamp(std::ceil(v), 0.0f, 4096.0f)); }

// The box drawn once: the sentence, and the button under it at the right.
struct DrawnBox {
    Canvas canvas;
    Rect button;
};

DrawnBox draw_box(std::string_view sentence) {
    const auto faces = box_faces();
    engine::text::LayoutOptions options;
    options.pixel_size = TEXT_PIXELS;
    const auto text = faces.empty() ? engine::text::TextLayout{}
                                    : engine::text::layout_text(faces, wrap_for_box(sentence), options);
    const auto ok = faces.empty() ? engine::text::TextLayout{} : engine::text::layout_text(faces, "OK", options);
    const int width = std::max(MIN_WIDTH, whole_pixels(text.width) + 2 * MARGIN);
    const int text_height = whole_pixels(text.height);
    const Rect button{width - MARGIN - BUTTON_WIDTH, MARGIN + text_height + MARGIN, BUTTON_WIDTH, BUTTON_HEIGHT};
    DrawnBox box{Canvas(width, button.y + button.h + MARGIN), button};
    draw_text(box.canvas, faces, text, MARGIN, MARGIN, INK);
    box.canvas.fill(button, BUTTON_FACE);
    box.canvas.frame(button, BUTTON_EDGE);
    draw_text(box.canvas, faces, ok, button.x + (button.w - whole_pixels(ok.width)) / 2,
              button.y + (button.h - whole_pixels(ok.height)) / 2, INK);
    return box;
}

void present(SDL_Window* window, Canvas& canvas) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr) return;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(canvas.data(), canvas.width(), canvas.height(), 32,
                                                              canvas.width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (picture == nullptr) return;
    SDL_BlitSurface(picture, nullptr, target, nullptr);
    SDL_FreeSurface(picture);
    SDL_UpdateWindowSurface(window);
}

enum class Answer { None, Dismissed, Quit };

// What an event says to the box. Its button and keys dismiss it and the
// start-up goes on; closing its window (the close button, Alt+F4) ends the
// game, as closing the game's own window would.
Answer answer_to(const SDL_Event& e, const Rect& button, bool& pressed_on_button) {
    switch (e.type) {
        case SDL_QUIT: return Answer::Quit;
        case SDL_WINDOWEVENT: return e.window.event == SDL_WINDOWEVENT_CLOSE ? Answer::Quit : Answer::None;
        case SDL_KEYDOWN: {
            const auto key = e.key.keysym.sym;
            const bool ok = key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE || key == SDLK_SPACE;
            return ok ? Answer::Dismissed : Answer::None;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) pressed_on_button = button.holds(e.button.x, e.button.y);
            return Answer::None;
        case SDL_MOUSEBUTTONUP: {
            const bool clicked = e.button.button == SDL_BUTTON_LEFT && std::exchange(pressed_on_button, false) &&
                                 button.holds(e.button.x, e.button.y);
            return clicked ? Answer::Dismissed : Answer::None;
        }
        default: return Answer::None;
    }
}

// Holds the video subsystem for the box's lifetime.
struct VideoSubsystem {
    bool up = false;
    VideoSubsystem() {
        // The client's own quit handlers stay in place (SDL would add its own).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window's picture goes up as the window system's own image, not
        // through a GPU renderer that a one-off box would have to load.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~VideoSubsystem() {
        if (up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    }
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
};

}  // namespace

bool show_error_box_window(std::string_view title, std::string_view sentence) {
    // Drawn in a window of this process, never by a helper process: nothing
    // can outlive the client, and the box closes as soon as a quit is asked for.
    if (engine::quit_signal_pending()) return true;
    // Made first and dropped last: an error of the window system about the
    // box, however late it comes in, is logged rather than ending the process.
    WindowSystemErrorGuard errors;
    t_failure.clear();
    VideoSubsystem video;
    if (!video.up) {
        t_failure = "the window system could not be reached: " + std::string(SDL_GetError());
        return false;
    }
    DrawnBox box = draw_box(sentence);
    const std::string t(title);
    SDL_Window* window = SDL_CreateWindow(t.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          box.canvas.width(), box.canvas.height(), SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        t_failure = "its window could not be made: " + std::string(SDL_GetError());
        return false;
    }
    SDL_RaiseWindow(window);
    present(window, box.canvas);
    bool pressed_on_button = false;
    std::uint32_t idle_polls = 0;
    for (bool open = true; open && !engine::quit_signal_pending();) {
        SDL_Event e;
        // Polled, never waited for: while SDL waits, each event it takes in
        // has it post itself a wake-up addressed to the box's window over a
        // second connection, which the X server may handle only after the
        // box has gone (a BadWindow that ended the process).
        if (SDL_PollEvent(&e) == 0) {
            if (errors.window_gone(window)) {
                // Destroyed by someone else: as good as closed.
                engine::raise_quit_signal();
                break;
            }
            SDL_Delay(QUIT_POLL_MS);
            // A picture put up before the window system mapped the window
            // is lost, and an expose may never follow: put it up again now
            // and then while nothing happens, so the box never stays blank.
            if (++idle_polls % 10 == 0) present(window, box.canvas);
            continue;
        }
        do {
            const Answer answer = answer_to(e, box.button, pressed_on_button);
            if (answer == Answer::Quit) engine::raise_quit_signal();
            if (answer != Answer::None) open = false;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) present(window, box.canvas);
        } while (open && SDL_PollEvent(&e) != 0);
    }
    errors.mark_gone_window_unmapped(window);
    SDL_DestroyWindow(window);
    return true;
}

std::string take_error_box_failure() { return std::exchange(t_failure, std::string()); }

ErrorBoxPresenter error_box_presenter() { return g_presenter.load(); }

void set_error_box_presenter(ErrorBoxPresenter presenter) {
    g_presenter.store(presenter ? presenter : &show_error_box_window);
}

}  // namespace yeln_client::platform
