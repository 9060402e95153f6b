#pragma once
// Windows as entities, their messages, and the back end that makes them real.
// This header stays free of SDL and GL.

#include "engine/app/app.hpp"
#include "engine/gpu/device.hpp"

#include <glm/vec2.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

enum class WindowMode : std::uint8_t { Windowed, BorderlessFullscreen };
// Vsync on or off; changeable at run time.
enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync };
enum class CursorGrabMode : std::uint8_t { None, Confined, Locked };

// Size in physical pixels plus the scale factor. Logical size is physical
// divided by the scale factor (the override when one is set).
class WindowResolution {
  public:
    WindowResolution() = default;
    WindowResolution(float logical_width, float logical_height) { set(logical_width, logical_height); }

    std::uint32_t physical_width() const { return physical_width_; }
    std::uint32_t physical_height() const { return physical_height_; }
    float width() const { return static_cast<float>(physical_width_) / scale_factor(); }
    float height() const { return static_cast<float>(physical_height_) / scale_factor(); }
    float scale_factor() const { return override_.value_or(base_scale_factor_); }
    float base_scale_factor() const { return base_scale_factor_; }
    std::optional<float> scale_factor_override() const { return override_; }

    // Logical size at the current scale factor.
    void set(float width, float height);
    void set_physical_resolution(std::uint32_t width, std::uint32_t height) {
        physical_width_ = width;
        physical_height_ = height;
    }
    // Keeps the logical size; non-finite or non-positive values are ignored.
    void set_scale_factor_override(std::optional<float> factor);
    void set_base_scale_factor(float factor);

    bool operator==(const WindowResolution&) const = default;

  private:
    std::uint32_t physical_width_ = 1280;
    std::uint32_t physical_height_ = 720;
    float base_scale_factor_ = 1.0f;
    std::optional<float> override_;
};

struct CursorOptions {
    bool visible = true;
    CursorGrabMode grab_mode = CursorGrabMode::None;
    bool operator==(const CursorOptions&) const = default;
};

struct Window {
    std::string title = "App";
    WindowResolution resolution{1280.0f, 720.0f};
    WindowMode mode = WindowMode::Windowed;
    PresentMode present_mode = PresentMode::AutoVsync;
    bool visible = true;  // create hidden with false, show later
    bool focused = false;
    bool resizable = true;
    CursorOptions cursor_options;

    float width() const { return resolution.width(); }
    float height() const { return resolution.height(); }
    std::uint32_t physical_width() const { return resolution.physical_width(); }
    std::uint32_t physical_height() const { return resolution.physical_height(); }
    float scale_factor() const { return resolution.scale_factor(); }

    // In physical pixels from the top left; absent outside the window.
    std::optional<glm::vec2> physical_cursor_position() const { return cursor_; }
    std::optional<glm::vec2> cursor_position() const {
        if (!cursor_) return std::nullopt;
        return *cursor_ / scale_factor();
    }
    void set_physical_cursor_position(std::optional<glm::vec2> p) { cursor_ = p; }

    bool operator==(const Window&) const = default;

  private:
    std::optional<glm::vec2> cursor_;
};

struct PrimaryWindow {};

enum class SystemCursorIcon : std::uint8_t { Default, Pointer, Text, Wait, Crosshair, Move, NotAllowed };

// RGBA8 pixels, rows top first; the hot spot is the pixel that clicks.
struct CustomCursor {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t hotspot_x = 0;
    std::uint32_t hotspot_y = 0;
    bool operator==(const CustomCursor&) const = default;
};

// On a window entity; the system cursor again by setting a SystemCursorIcon.
struct CursorIcon {
    std::variant<SystemCursorIcon, CustomCursor> icon = SystemCursorIcon::Default;
    bool operator==(const CursorIcon&) const = default;
};

// ---- messages
struct WindowResized {
    Entity window;
    float width = 0.0f;  // logical
    float height = 0.0f;
};
struct WindowCloseRequested {
    Entity window;
};
struct WindowClosed {
    Entity window;
};
struct WindowFocused {
    Entity window;
    bool focused = false;
};
struct WindowScaleFactorChanged {
    Entity window;
    double scale_factor = 1.0;
};
struct CursorMoved {
    Entity window;
    glm::vec2 position{0.0f};  // physical pixels
};
struct CursorEntered {
    Entity window;
};
struct CursorLeft {
    Entity window;
};

// How the runner waits between frames: continuously, or until an event
// arrives or the wait runs out (the frame limiter's reactive mode).
struct UpdateMode {
    enum class Kind : std::uint8_t { Continuous, Reactive };
    Kind kind = Kind::Continuous;
    std::chrono::milliseconds wait{0};
    static UpdateMode continuous() { return {}; }
    static UpdateMode reactive(std::chrono::milliseconds wait) { return {Kind::Reactive, wait}; }
    bool operator==(const UpdateMode&) const = default;
};
struct EventLoopSettings {
    UpdateMode focused_mode = UpdateMode::continuous();
    UpdateMode unfocused_mode = UpdateMode::continuous();
};

enum class ExitCondition : std::uint8_t { OnPrimaryClosed, OnAllClosed, DontExit };

// None keeps windows as plain entities (no OS window, no GL); Sdl opens
// real windows, falling back to Offscreen with a warning when no display
// is reachable; Offscreen uses SDL's offscreen driver (CI, tests).
enum class WindowBackend : std::uint8_t { None, Sdl, Offscreen };

// The primary window's GL context, for the renderer's device.
struct PrimaryGlContext {
    gpu::ExternalGlContext context;
};

// The primary window made for Vulkan (the renderer asked for it): the
// renderer's device presents to a surface on it. `fallback_gl` remakes the
// window for OpenGL (and inserts its PrimaryGlContext) when Vulkan cannot
// present there; call it on the main thread while the app's world is alive.
struct PrimaryVulkanSurface {
    gpu::ExternalVulkanSurface surface;
    std::function<gpu::GpuResult<gpu::ExternalGlContext>()> fallback_gl;
};

struct WindowSystems {};

struct WindowPlugin {
    std::optional<Window> primary_window = Window{};
    ExitCondition exit_condition = ExitCondition::OnPrimaryClosed;
    bool close_when_requested = true;
    WindowBackend backend = WindowBackend::Sdl;
    // The renderer's back ends: with Vulkan among them, a visible primary
    // window is made for Vulkan instead of OpenGL.
    gpu::Backends graphics = gpu::Backends{gpu::Backend::Gl};
    void build(App& app);
};

// Runs frames until AppExit, waiting between frames as EventLoopSettings says.
int window_runner(App& app);

}  // namespace engine
