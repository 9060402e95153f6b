// The SDL back end: real windows, or SDL's offscreen driver without a display.

#include "backend.hpp"
#include "engine/window/os_window.hpp"

#include "engine/core/text.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/gpu/sdl_gl.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>
#include <fmt/format.h>

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <clocale>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::detail {

namespace {

constexpr const char* TARGET = "engine::window::sdl";

struct VideoRef {
    ~VideoRef() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

// Holds the OS window; the GL context shares ownership so it dies first.
struct SdlWindowHandle {
    SDL_Window* window = nullptr;
    std::shared_ptr<VideoRef> video;
    ~SdlWindowHandle() {
        if (window) SDL_DestroyWindow(window);
    }
};

struct CursorHandle {
    SDL_Cursor* cursor = nullptr;
    ~CursorHandle() {
        if (cursor) SDL_FreeCursor(cursor);
    }
};

struct SdlWindowEntry {
    Entity entity;
    std::shared_ptr<SdlWindowHandle> handle;
    std::uint32_t id = 0;
    Window applied;
    CursorIcon applied_icon;
    std::unique_ptr<CursorHandle> cursor;
    bool has_gl = false;
    // A Vulkan window: the frame limiter's vsync setting, read at each present.
    std::shared_ptr<std::atomic<bool>> vsync;
};

}  // namespace

// The back end's state as a resource of the app.
struct SdlBackend {
    std::shared_ptr<VideoRef> video;
    std::vector<SdlWindowEntry> windows;
    bool gl_made = false;
    bool want_vulkan = false;  // the primary window is made for Vulkan
};

namespace {

// SDL unloads the EGL/GL libraries with the last GL window, which drops the
// only references to some of their allocations (the leak checker then reports
// them). They stay mapped until exit instead.
void pin_gl_libraries() {
#if defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
            for (std::string_view part : {"libEGL", "libGL", "_dri.so", "libgbm", "libglapi"})
                if (path.find(part) != std::string_view::npos) {
                    (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            return 0;
        },
        nullptr);
#endif
}

int clamp_int(double v) {
    if (!(v >= 1.0)) return 1;
    return v > 16384.0 ? 16384 : static_cast<int>(v);
}

KeyCode map_scancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KeyA) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Numpad1) + (s - SDL_SCANCODE_KP_1));
    static constexpr std::pair<SDL_Scancode, KeyCode> TABLE[] = {
        {SDL_SCANCODE_0, KeyCode::Digit0}, {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
        {SDL_SCANCODE_RETURN, KeyCode::Enter}, {SDL_SCANCODE_TAB, KeyCode::Tab},
        {SDL_SCANCODE_SPACE, KeyCode::Space}, {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace},
        {SDL_SCANCODE_DELETE, KeyCode::Delete}, {SDL_SCANCODE_INSERT, KeyCode::Insert},
        {SDL_SCANCODE_HOME, KeyCode::Home}, {SDL_SCANCODE_END, KeyCode::End},
        {SDL_SCANCODE_PAGEUP, KeyCode::PageUp}, {SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown},
        {SDL_SCANCODE_LEFT, KeyCode::ArrowLeft}, {SDL_SCANCODE_RIGHT, KeyCode::ArrowRight},
        {SDL_SCANCODE_UP, KeyCode::ArrowUp}, {SDL_SCANCODE_DOWN, KeyCode::ArrowDown},
        {SDL_SCANCODE_LSHIFT, KeyCode::ShiftLeft}, {SDL_SCANCODE_RSHIFT, KeyCode::ShiftRight},
        {SDL_SCANCODE_LCTRL, KeyCode::ControlLeft}, {SDL_SCANCODE_RCTRL, KeyCode::ControlRight},
        {SDL_SCANCODE_LALT, KeyCode::AltLeft}, {SDL_SCANCODE_RALT, KeyCode::AltRight},
        {SDL_SCANCODE_LGUI, KeyCode::SuperLeft}, {SDL_SCANCODE_RGUI, KeyCode::SuperRight},
        {SDL_SCANCODE_CAPSLOCK, KeyCode::CapsLock}, {SDL_SCANCODE_NUMLOCKCLEAR, KeyCode::NumLock},
        {SDL_SCANCODE_SCROLLLOCK, KeyCode::ScrollLock}, {SDL_SCANCODE_PRINTSCREEN, KeyCode::PrintScreen},
        {SDL_SCANCODE_PAUSE, KeyCode::Pause}, {SDL_SCANCODE_APPLICATION, KeyCode::ContextMenu},
        {SDL_SCANCODE_MINUS, KeyCode::Minus}, {SDL_SCANCODE_EQUALS, KeyCode::Equal},
        {SDL_SCANCODE_LEFTBRACKET, KeyCode::BracketLeft}, {SDL_SCANCODE_RIGHTBRACKET, KeyCode::BracketRight},
        {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash}, {SDL_SCANCODE_SEMICOLON, KeyCode::Semicolon},
        {SDL_SCANCODE_APOSTROPHE, KeyCode::Quote}, {SDL_SCANCODE_GRAVE, KeyCode::Backquote},
        {SDL_SCANCODE_COMMA, KeyCode::Comma}, {SDL_SCANCODE_PERIOD, KeyCode::Period},
        {SDL_SCANCODE_SLASH, KeyCode::Slash}, {SDL_SCANCODE_NONUSBACKSLASH, KeyCode::IntlBackslash},
        {SDL_SCANCODE_KP_0, KeyCode::Numpad0}, {SDL_SCANCODE_KP_PLUS, KeyCode::NumpadAdd},
        {SDL_SCANCODE_KP_MINUS, KeyCode::NumpadSubtract}, {SDL_SCANCODE_KP_MULTIPLY, KeyCode::NumpadMultiply},
        {SDL_SCANCODE_KP_DIVIDE, KeyCode::NumpadDivide}, {SDL_SCANCODE_KP_PERIOD, KeyCode::NumpadDecimal},
        {SDL_SCANCODE_KP_ENTER, KeyCode::NumpadEnter},
    };
    for (const auto& [sc, code] : TABLE)
        if (sc == s) return code;
    return KeyCode::Unidentified;
}

Key map_keysym(SDL_Keycode k) {
    static constexpr std::pair<SDL_Keycode, NamedKey> TABLE[] = {
        {SDLK_ESCAPE, NamedKey::Escape}, {SDLK_RETURN, NamedKey::Enter}, {SDLK_KP_ENTER, NamedKey::Enter},
        {SDLK_TAB, NamedKey::Tab}, {SDLK_SPACE, NamedKey::Space}, {SDLK_BACKSPACE, NamedKey::Backspace},
        {SDLK_DELETE, NamedKey::Delete}, {SDLK_INSERT, NamedKey::Insert}, {SDLK_HOME, NamedKey::Home},
        {SDLK_END, NamedKey::End}, {SDLK_PAGEUP, NamedKey::PageUp}, {SDLK_PAGEDOWN, NamedKey::PageDown},
        {SDLK_LEFT, NamedKey::ArrowLeft}, {SDLK_RIGHT, NamedKey::ArrowRight}, {SDLK_UP, NamedKey::ArrowUp},
        {SDLK_DOWN, NamedKey::ArrowDown}, {SDLK_LSHIFT, NamedKey::Shift}, {SDLK_RSHIFT, NamedKey::Shift},
        {SDLK_LCTRL, NamedKey::Control}, {SDLK_RCTRL, NamedKey::Control}, {SDLK_LALT, NamedKey::Alt},
        {SDLK_RALT, NamedKey::Alt}, {SDLK_LGUI, NamedKey::Super}, {SDLK_RGUI, NamedKey::Super},
        {SDLK_CAPSLOCK, NamedKey::CapsLock}, {SDLK_NUMLOCKCLEAR, NamedKey::NumLock},
        {SDLK_SCROLLLOCK, NamedKey::ScrollLock}, {SDLK_PRINTSCREEN, NamedKey::PrintScreen},
        {SDLK_PAUSE, NamedKey::Pause}, {SDLK_APPLICATION, NamedKey::ContextMenu},
        {SDLK_F1, NamedKey::F1}, {SDLK_F2, NamedKey::F2}, {SDLK_F3, NamedKey::F3}, {SDLK_F4, NamedKey::F4},
        {SDLK_F5, NamedKey::F5}, {SDLK_F6, NamedKey::F6}, {SDLK_F7, NamedKey::F7}, {SDLK_F8, NamedKey::F8},
        {SDLK_F9, NamedKey::F9}, {SDLK_F10, NamedKey::F10}, {SDLK_F11, NamedKey::F11}, {SDLK_F12, NamedKey::F12},
    };
    for (const auto& [sym, named] : TABLE)
        if (sym == k) return Key::of(named);
    // Character keys carry their code point; scancode-based keys carry a mask bit.
    if (k >= 0x20 && k != 0x7f && (k & SDLK_SCANCODE_MASK) == 0 && k <= 0x10ffff &&
        !(k >= 0xd800 && k <= 0xdfff)) {
        std::string s;
        text::append_utf8(s, static_cast<char32_t>(k));
        return Key::character(s);
    }
    return Key::unidentified();
}

MouseButton map_button(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_X1: return MouseButton::Back;
        case SDL_BUTTON_X2: return MouseButton::Forward;
        default: return MouseButton::Other;
    }
}

template <class T>
void write(World& world, T message) {
    if (auto* m = world.get_resource_mut_untracked<Messages<T>>()) m->write(std::move(message));
}

// Window points to drawable pixels; 1 when SDL reports nothing usable.
float pixel_ratio(SDL_Window* w) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    if (ww <= 0 || dw <= 0) return 1.0f;
    return static_cast<float>(dw) / static_cast<float>(ww);
}

void apply_swap_interval(World& world, PresentMode mode) {
    auto* gl = world.get_resource<PrimaryGlContext>();
    if (!gl || !gl->context.make_current || !gl->context.make_current()) return;
    int interval = mode == PresentMode::AutoVsync ? 1 : 0;
    // Adaptive vsync first, where the driver has it.
    if (interval == 1 && SDL_GL_SetSwapInterval(-1) == 0) return;
    if (SDL_GL_SetSwapInterval(interval) != 0)
        log::warn(TARGET, "[WINDOW] cannot set swap interval {}: {}", interval, SDL_GetError());
}

void apply_cursor_icon(SdlWindowEntry& entry, const CursorIcon& icon) {
    SDL_Cursor* made = nullptr;
    if (const auto* sys = std::get_if<SystemCursorIcon>(&icon.icon)) {
        SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
        switch (*sys) {
            case SystemCursorIcon::Default: id = SDL_SYSTEM_CURSOR_ARROW; break;
            case SystemCursorIcon::Pointer: id = SDL_SYSTEM_CURSOR_HAND; break;
            case SystemCursorIcon::Text: id = SDL_SYSTEM_CURSOR_IBEAM; break;
            case SystemCursorIcon::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
            case SystemCursorIcon::Crosshair: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
            case SystemCursorIcon::Move: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
            case SystemCursorIcon::NotAllowed: id = SDL_SYSTEM_CURSOR_NO; break;
        }
        made = SDL_CreateSystemCursor(id);
    } else {
        const auto& c = std::get<CustomCursor>(icon.icon);
        std::uint64_t need = std::uint64_t{c.width} * c.height * 4;
        if (c.width == 0 || c.height == 0 || c.width > 1024 || c.height > 1024 || need != c.rgba.size()) {
            log::warn(TARGET, "[WINDOW] custom cursor {}x{} with {} bytes refused", c.width, c.height, c.rgba.size());
            return;
        }
        std::vector<std::uint8_t> pixels = c.rgba;  // SDL wants mutable pixels
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            pixels.data(), static_cast<int>(c.width), static_cast<int>(c.height), 32, static_cast<int>(c.width * 4),
            SDL_PIXELFORMAT_RGBA32);
        if (surface) {
            int hx = static_cast<int>(std::min(c.hotspot_x, c.width - 1));
            int hy = static_cast<int>(std::min(c.hotspot_y, c.height - 1));
            made = SDL_CreateColorCursor(surface, hx, hy);
            SDL_FreeSurface(surface);
        }
    }
    if (!made) {
        // The offscreen driver has no cursors; nothing to show, nothing lost.
        log::debug(TARGET, "[WINDOW] cursor not created: {}", SDL_GetError());
        return;
    }
    SDL_SetCursor(made);
    auto next = std::make_unique<CursorHandle>();
    next->cursor = made;
    entry.cursor = std::move(next);
}

void apply_cursor_options(SDL_Window* w, const CursorOptions& o) {
    SDL_ShowCursor(o.visible ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetWindowGrab(w, o.grab_mode == CursorGrabMode::Confined ? SDL_TRUE : SDL_FALSE);
    SDL_SetRelativeMouseMode(o.grab_mode == CursorGrabMode::Locked ? SDL_TRUE : SDL_FALSE);
}

std::shared_ptr<SdlWindowHandle> open_sdl_window(SdlBackend& be, const Window& window, Uint32 api) {
    Uint32 flags = api | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (window.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (window.mode == WindowMode::BorderlessFullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    auto handle = std::make_shared<SdlWindowHandle>();
    handle->video = be.video;
    float scale = window.scale_factor();
    handle->window = SDL_CreateWindow(window.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      clamp_int(window.physical_width() / static_cast<double>(scale)),
                                      clamp_int(window.physical_height() / static_cast<double>(scale)), flags);
    if (!handle->window) return nullptr;
    return handle;
}

// The primary window's GL context, published for the renderer.
gpu::GpuResult<gpu::ExternalGlContext> attach_gl(World& world, SdlBackend& be, SdlWindowEntry& entry,
                                                 PresentMode mode) {
    auto ctx = gpu::create_sdl_gl_context(entry.handle->window);
    if (!ctx) return ctx;
    // The context keeps the window alive, so it is always destroyed first.
    // Members die in reverse order: the context (second) before the window.
    auto keep = std::make_shared<std::pair<std::shared_ptr<SdlWindowHandle>, std::shared_ptr<void>>>(
        entry.handle, std::move(ctx->keep_alive));
    ctx->keep_alive = std::shared_ptr<void>(keep, keep.get());
    world.insert_resource(PrimaryGlContext{*ctx});
    be.gl_made = true;
    entry.has_gl = true;
    apply_swap_interval(world, mode);
    return ctx;
}

SdlWindowEntry* find_by_entity(SdlBackend& be, Entity e) {
    for (auto& w : be.windows)
        if (w.entity == e) return &w;
    return nullptr;
}

// Remakes the primary Vulkan window for OpenGL, when the renderer cannot
// present to it with Vulkan (SDL gives a window one API only).
gpu::GpuResult<gpu::ExternalGlContext> fall_back_to_gl(World& world, Entity e) {
    auto* be = world.get_resource_mut_untracked<SdlBackend>();
    const auto* window = world.get<Window>(e);
    SdlWindowEntry* entry = be ? find_by_entity(*be, e) : nullptr;
    if (!entry || !window) return std::unexpected(gpu::GpuError{gpu::GpuErrorKind::NoContext, "the window is gone"});
    gpu::configure_sdl_gl_attributes();
    auto handle = open_sdl_window(*be, *window, SDL_WINDOW_OPENGL);
    if (!handle)
        return std::unexpected(gpu::GpuError{gpu::GpuErrorKind::NoContext,
                                             fmt::format("the window cannot be made for OpenGL: {}", SDL_GetError())});
    pin_gl_libraries();
    SDL_HideWindow(entry->handle->window);
    entry->handle = handle;
    entry->id = SDL_GetWindowID(handle->window);
    entry->vsync.reset();
    world.remove_resource<PrimaryVulkanSurface>();
    apply_cursor_options(handle->window, window->cursor_options);
    if (window->visible) SDL_ShowWindow(handle->window);
    return attach_gl(world, *be, *entry, window->present_mode);
}

// The primary window's Vulkan surface hooks, published for the renderer.
void publish_vulkan_surface(World& world, SdlWindowEntry& entry, const Window& window) {
    unsigned count = 0;
    SDL_Vulkan_GetInstanceExtensions(entry.handle->window, &count, nullptr);
    std::vector<const char*> names(count);
    SDL_Vulkan_GetInstanceExtensions(entry.handle->window, &count, names.data());
    entry.vsync = std::make_shared<std::atomic<bool>>(window.present_mode == PresentMode::AutoVsync);
    gpu::ExternalVulkanSurface surface;
    for (unsigned i = 0; i < count; ++i) surface.instance_extensions.emplace_back(names[i]);
    SDL_Window* sw = entry.handle->window;
    surface.create_surface = [sw](void* instance) -> std::uint64_t {
        VkSurfaceKHR made{};
        if (SDL_Vulkan_CreateSurface(sw, static_cast<VkInstance>(instance), &made) != SDL_TRUE) {
            log::info(TARGET, "[WINDOW] no Vulkan surface: {}", SDL_GetError());
            return 0;
        }
        return reinterpret_cast<std::uint64_t>(made);
    };
    surface.drawable_size = [sw] {
        int w = 0, h = 0;
        // A minimised window has no surface to draw to.
        if ((SDL_GetWindowFlags(sw) & SDL_WINDOW_MINIMIZED) == 0) SDL_Vulkan_GetDrawableSize(sw, &w, &h);
        return std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(std::max(w, 0)),
                                                       static_cast<std::uint32_t>(std::max(h, 0))};
    };
    surface.vsync = [v = entry.vsync] { return v->load(); };
    surface.keep_alive = entry.handle;
    world.insert_resource(PrimaryVulkanSurface{std::move(surface), [w = &world, e = entry.entity] { return fall_back_to_gl(*w, e); }});
}

bool create_window(World& world, SdlBackend& be, Entity e, Window& window) {
    bool want_gl = !be.gl_made && world.has<PrimaryWindow>(e);
    std::shared_ptr<SdlWindowHandle> handle;
    bool vulkan = false;
    if (want_gl && be.want_vulkan) {
        handle = open_sdl_window(be, window, SDL_WINDOW_VULKAN);
        vulkan = handle != nullptr;
        // The renderer's fallback to GL gives the one warning.
        if (!vulkan) log::info(TARGET, "[WINDOW] no window for Vulkan ({}); the window is made for OpenGL", SDL_GetError());
    }
    if (!handle) {
        if (want_gl) gpu::configure_sdl_gl_attributes();
        handle = open_sdl_window(be, window, SDL_WINDOW_OPENGL);
    }
    if (!handle) {
        log::error(TARGET, "[WINDOW] cannot create window \"{}\": {}", window.title, SDL_GetError());
        return false;
    }
    pin_gl_libraries();
    SdlWindowEntry entry;
    entry.entity = e;
    entry.handle = handle;
    entry.id = SDL_GetWindowID(handle->window);
    if (vulkan) {
        publish_vulkan_surface(world, entry, window);
        be.gl_made = true;  // the primary window's graphics are made
    } else if (want_gl) {
        if (auto ctx = attach_gl(world, be, entry, window.present_mode); !ctx)
            log::error(TARGET, "[WINDOW] no GL context: {}", ctx.error().message());
    }
    // The real pixel size and ratio come from the OS.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(handle->window, &dw, &dh);
    window.resolution.set_base_scale_factor(pixel_ratio(handle->window));
    if (dw > 0 && dh > 0)
        window.resolution.set_physical_resolution(static_cast<std::uint32_t>(dw), static_cast<std::uint32_t>(dh));
    apply_cursor_options(handle->window, window.cursor_options);
    if (window.visible) SDL_ShowWindow(handle->window);
    entry.applied = window;
    if (const auto* icon = world.get<CursorIcon>(e)) {
        apply_cursor_icon(entry, *icon);
        entry.applied_icon = *icon;
    }
    be.windows.push_back(std::move(entry));
    return true;
}

SdlWindowEntry* find_by_id(SdlBackend& be, std::uint32_t id) {
    for (auto& w : be.windows)
        if (w.id == id) return &w;
    return nullptr;
}

// Creates windows for new Window entities and drops those whose entity is gone.
void sync_window_set(World& world, SdlBackend& be) {
    std::erase_if(be.windows, [&](const SdlWindowEntry& w) { return !world.has<Window>(w.entity); });
    std::vector<Entity> fresh;
    for (auto [e, w] : query<Entity, const Window&>(world)) {
        bool known = std::any_of(be.windows.begin(), be.windows.end(),
                                 [&](const SdlWindowEntry& x) { return x.entity == e; });
        if (!known) fresh.push_back(e);
    }
    for (Entity e : fresh) {
        auto window = world.get_mut<Window>(e);
        create_window(world, be, e, window.bypass_change_detection());
    }
}

struct PendingKeys {
    std::vector<KeyboardInput> keys;
};

void handle_window_event(World& world, SdlWindowEntry& entry, const SDL_WindowEvent& ev) {
    Entity e = entry.entity;
    auto window = world.get_mut<Window>(e);
    if (!window) return;
    switch (ev.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            int dw = 0, dh = 0;
            SDL_GL_GetDrawableSize(entry.handle->window, &dw, &dh);
            float old_scale = window->scale_factor();
            auto& resolution = window.write().resolution;
            resolution.set_base_scale_factor(pixel_ratio(entry.handle->window));
            resolution.set_physical_resolution(static_cast<std::uint32_t>(std::max(dw, 1)),
                                               static_cast<std::uint32_t>(std::max(dh, 1)));
            entry.applied.resolution = window->resolution;
            write(world, WindowResized{e, window->width(), window->height()});
            if (window->scale_factor() != old_scale)
                write(world, WindowScaleFactorChanged{e, window->scale_factor()});
            break;
        }
        case SDL_WINDOWEVENT_CLOSE: write(world, WindowCloseRequested{e}); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            bool focused = ev.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            window.write().focused = focused;
            entry.applied.focused = focused;
            write(world, WindowFocused{e, focused});
            if (!focused) release_all_input(world);
            break;
        }
        case SDL_WINDOWEVENT_ENTER: write(world, CursorEntered{e}); break;
        case SDL_WINDOWEVENT_LEAVE:
            window.write().set_physical_cursor_position(std::nullopt);
            entry.applied.set_physical_cursor_position(std::nullopt);
            write(world, CursorLeft{e});
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_HIDDEN:
            window.write().visible = ev.event == SDL_WINDOWEVENT_SHOWN;
            entry.applied.visible = window->visible;
            break;
        default: break;
    }
}

// Byte offset of the n-th code point of `s` (the end when n is past it).
std::size_t byte_offset(const std::string& s, std::int64_t n) {
    std::size_t i = 0;
    for (std::int64_t k = 0; k < n && i < s.size(); ++k) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) ++i;
    }
    return i;
}

Entity entity_for(SdlBackend& be, std::uint32_t id) {
    if (auto* w = find_by_id(be, id)) return w->entity;
    return be.windows.empty() ? Entity{} : be.windows.front().entity;
}

void handle_event(World& world, SdlBackend& be, PendingKeys& pending, const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT: {
            bool asked = false;
            for (auto& w : be.windows) {
                if (!world.has<PrimaryWindow>(w.entity)) continue;
                write(world, WindowCloseRequested{w.entity});
                asked = true;
            }
            // No window to close (not open yet, or none at all): the quit
            // must not be lost.
            if (!asked) write(world, AppExit::success());
            break;
        }
        case SDL_WINDOWEVENT:
            if (auto* w = find_by_id(be, ev.window.windowID)) handle_window_event(world, *w, ev.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyboardInput k;
            k.key_code = map_scancode(ev.key.keysym.scancode);
            k.logical_key = map_keysym(ev.key.keysym.sym);
            k.state = ev.type == SDL_KEYDOWN ? ButtonState::Pressed : ButtonState::Released;
            k.repeat = ev.key.repeat != 0;
            k.window = entity_for(be, ev.key.windowID);
            pending.keys.push_back(std::move(k));
            // Alt+F4 asks to close the window, as the desktop's close button
            // does, also where no window manager takes the chord (full
            // screen, a bare display).
            if (ev.type == SDL_KEYDOWN && ev.key.repeat == 0 && ev.key.keysym.scancode == SDL_SCANCODE_F4 &&
                (ev.key.keysym.mod & KMOD_ALT) != 0)
                if (const auto* w = find_by_id(be, ev.key.windowID)) write(world, WindowCloseRequested{w->entity});
            break;
        }
        case SDL_TEXTINPUT: {
            std::string text = text::to_valid_utf8_lossy(std::string_view(ev.text.text));
            // The text belongs to the key press just before it.
            if (!pending.keys.empty() && pending.keys.back().state == ButtonState::Pressed &&
                !pending.keys.back().text)
                pending.keys.back().text = text;
            write(world, Ime{Ime::Kind::Commit, std::move(text), std::nullopt, entity_for(be, ev.text.windowID)});
            break;
        }
        case SDL_TEXTEDITING: {
            std::string text = text::to_valid_utf8_lossy(std::string_view(ev.edit.text));
            std::size_t from = byte_offset(text, std::max<Sint32>(ev.edit.start, 0));
            std::size_t to = byte_offset(text, std::int64_t{std::max<Sint32>(ev.edit.start, 0)} +
                                                   std::max<Sint32>(ev.edit.length, 0));
            write(world, Ime{Ime::Kind::Preedit, std::move(text), std::pair{from, to},
                             entity_for(be, ev.edit.windowID)});
            break;
        }
        case SDL_MOUSEMOTION: {
            write(world, MouseMotion{{static_cast<float>(ev.motion.xrel), static_cast<float>(ev.motion.yrel)}});
            auto* entry = find_by_id(be, ev.motion.windowID);
            if (!entry) break;
            auto window = world.get_mut<Window>(entry->entity);
            if (!window) break;
            float ratio = pixel_ratio(entry->handle->window);
            glm::vec2 p{static_cast<float>(ev.motion.x) * ratio, static_cast<float>(ev.motion.y) * ratio};
            window.write().set_physical_cursor_position(p);
            entry->applied.set_physical_cursor_position(p);
            write(world, CursorMoved{entry->entity, p});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            write(world, MouseButtonInput{map_button(ev.button.button),
                                          ev.type == SDL_MOUSEBUTTONDOWN ? ButtonState::Pressed
                                                                         : ButtonState::Released,
                                          entity_for(be, ev.button.windowID)});
            break;
        case SDL_MOUSEWHEEL: {
            float sign = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // SDL reports wheel steps (lines); it has no pixel unit.
            write(world, MouseWheel{MouseScrollUnit::Line, ev.wheel.preciseX * sign, ev.wheel.preciseY * sign,
                                    entity_for(be, ev.wheel.windowID)});
            break;
        }
        default: break;
    }
}

// What a frame has taken so far, for the events whose meaning depends on
// the ones before them.
struct FrameInput {
    bool motion = false;   // the pointer moved
    bool button = false;   // a mouse button changed
    bool release = false;  // a mouse button was released
    bool keys = false;     // a key or typed text came
    bool commit = false;   // a key that ends or leaves what is typed was pressed
};

bool is_key_event(Uint32 type) {
    return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT || type == SDL_TEXTEDITING;
}

// Enter sends, Tab moves on, Escape leaves: what they do depends on the text
// typed before them, and the text after them belongs to what comes next.
bool is_commit_key(const SDL_Event& ev) {
    if (ev.type != SDL_KEYDOWN) return false;
    const auto code = ev.key.keysym.scancode;
    return code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER || code == SDL_SCANCODE_RETURN2 ||
           code == SDL_SCANCODE_TAB || code == SDL_SCANCODE_ESCAPE;
}

bool waits_for_next_frame(const FrameInput& taken, const SDL_Event& ev) {
    // A frame sees one pointer position and one focus. A click followed by
    // typing, a second click or a move in the same frame would be read as if
    // all of it happened where the frame ends: the text in the box clicked
    // last, both clicks at the last point. So the rest of the queue waits for
    // the next frame; a fast player's input keeps its order, a frame apart.
    if (taken.button && (is_key_event(ev.type) || ev.type == SDL_MOUSEMOTION || ev.type == SDL_MOUSEWHEEL))
        return true;
    // The same for Enter, Tab and Escape amid typing: each gets a frame
    // between the text before it and the text after it.
    if (is_commit_key(ev) && taken.keys) return true;
    if (taken.commit && ev.type != SDL_KEYUP && is_key_event(ev.type)) return true;
    // A frame's motion is made with the buttons as the frame sees them: a
    // press or release after a move waits, so a drag starts from its own
    // press and the move that brought the pointer there is no part of it.
    if (ev.type == SDL_MOUSEBUTTONDOWN) return taken.keys || taken.release || taken.motion;
    if (ev.type == SDL_MOUSEBUTTONUP) return taken.keys || taken.motion;
    return false;
}

void take(FrameInput& taken, const SDL_Event& ev) {
    if (ev.type == SDL_MOUSEMOTION) taken.motion = true;
    if (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) taken.button = true;
    if (ev.type == SDL_MOUSEBUTTONUP) taken.release = true;
    if (is_key_event(ev.type)) taken.keys = true;
    if (is_commit_key(ev)) taken.commit = true;
}

void sdl_pump_events(World& world) {
    auto* be = world.get_resource_mut_untracked<SdlBackend>();
    if (!be) return;
    sync_window_set(world, *be);
    PendingKeys pending;
    FrameInput taken;
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (waits_for_next_frame(taken, ev)) break;
        if (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) break;
        take(taken, ev);
        handle_event(world, *be, pending, ev);
    }
    for (auto& k : pending.keys) write(world, std::move(k));
}

// Pushes what the app changed on Window components out to the OS windows.
void sdl_apply_window_changes(World& world) {
    auto* be = world.get_resource_mut_untracked<SdlBackend>();
    if (!be) return;
    sync_window_set(world, *be);
    for (auto& entry : be->windows) {
        const Window* w = world.get<Window>(entry.entity);
        if (!w) continue;
        SDL_Window* sw = entry.handle->window;
        Window& a = entry.applied;
        if (w->title != a.title) SDL_SetWindowTitle(sw, w->title.c_str());
        if (w->mode != a.mode)
            SDL_SetWindowFullscreen(sw, w->mode == WindowMode::BorderlessFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (w->resizable != a.resizable) SDL_SetWindowResizable(sw, w->resizable ? SDL_TRUE : SDL_FALSE);
        if (w->resolution.physical_width() != a.resolution.physical_width() ||
            w->resolution.physical_height() != a.resolution.physical_height()) {
            double ratio = pixel_ratio(sw);
            SDL_SetWindowSize(sw, clamp_int(w->resolution.physical_width() / ratio),
                              clamp_int(w->resolution.physical_height() / ratio));
        }
        if (w->visible != a.visible) {
            if (w->visible)
                SDL_ShowWindow(sw);
            else
                SDL_HideWindow(sw);
        }
        if (w->cursor_options != a.cursor_options) apply_cursor_options(sw, w->cursor_options);
        if (w->present_mode != a.present_mode && entry.has_gl) apply_swap_interval(world, w->present_mode);
        if (entry.vsync) entry.vsync->store(w->present_mode == PresentMode::AutoVsync);
        a = *w;
        // A window without an icon shows the system's own pointer.
        static const CursorIcon system_default{};
        const auto* icon = world.get<CursorIcon>(entry.entity);
        if (const CursorIcon& wanted = icon ? *icon : system_default; !(wanted == entry.applied_icon)) {
            apply_cursor_icon(entry, wanted);
            entry.applied_icon = wanted;
        }
    }
}

#if !defined(_WIN32)
bool utf8_character_type() {
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    if (!name) return false;
    const std::string n = text::ascii_lower(name);
    return n.find("utf-8") != std::string::npos || n.find("utf8") != std::string::npos;
}
#endif

// Titles go to the video layer as UTF-8, and X11 turns them into the window's
// name properties by the C library's character type. That stays "C" (ASCII)
// until someone sets it, and then the UTF-8 name is never written and the
// plain one carries the UTF-8 bytes as Latin-1: "YELN —" shows as "YELN â".
void use_utf8_character_type() {
#if !defined(_WIN32)
    if (utf8_character_type()) return;
    for (const char* name : {"C.UTF-8", "C.utf8", ""}) {
        const std::string before = std::setlocale(LC_CTYPE, nullptr) ? std::setlocale(LC_CTYPE, nullptr) : "C";
        if (std::setlocale(LC_CTYPE, name) && utf8_character_type()) return;
        std::setlocale(LC_CTYPE, before.c_str());
    }
    log::warn(TARGET, "[WINDOW] no UTF-8 character type; window titles beyond ASCII may show wrongly");
#endif
}

bool start_video(bool offscreen) {
    // Quit signals are the engine's (see quit_signal.hpp), not SDL events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    use_utf8_character_type();
    if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (offscreen) {
        log::error(TARGET, "[WINDOW] offscreen video driver failed: {}", SDL_GetError());
        return false;
    }
    log::warn(TARGET, "[WINDOW] no display ({}); using the offscreen video driver", SDL_GetError());
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    log::error(TARGET, "[WINDOW] offscreen video driver failed: {}", SDL_GetError());
    return false;
}

}  // namespace

bool install_sdl_backend(App& app, bool offscreen, gpu::Backends graphics) {
    if (!start_video(offscreen)) return false;
    auto& be = app.world().insert_resource(SdlBackend{});
    be.video = std::make_shared<VideoRef>();
    // The offscreen driver has no Vulkan surface: Vulkan renders headless there.
    const char* driver = SDL_GetCurrentVideoDriver();
    be.want_vulkan = graphics.contains(gpu::Backend::Vulkan) && !(driver && std::string_view(driver) == "offscreen");
    app.world().insert_resource(WindowWaiter{[](std::chrono::milliseconds wait) {
        auto ms = wait.count();
        return SDL_WaitEventTimeout(nullptr, static_cast<int>(std::clamp<decltype(ms)>(ms, 0, INT_MAX))) == 1;
    }});
    // Windows that exist now open now, so the renderer finds its context at build time.
    sync_window_set(app.world(), be);
    app.add_systems(First, system(sdl_pump_events).in_set<WindowSystems>());
    app.add_systems(Last, system(sdl_apply_window_changes).in_set<WindowSystems>());
    return true;
}

}  // namespace engine::detail

namespace engine {

std::optional<std::uint32_t> os_window_id(const World& world, Entity window) {
    const auto* be = world.get_resource<detail::SdlBackend>();
    if (!be) return std::nullopt;
    for (const auto& w : be->windows)
        if (w.entity == window) return w.id;
    return std::nullopt;
}

}  // namespace engine
