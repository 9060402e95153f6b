// The renderer on a visible window made for Vulkan, on an X server of the
// test's own (Xvfb): frames presented through the swapchain, a resize, a
// lost device on the window, and GL on a remade window when the Vulkan
// surface cannot be made. Where no X server can be started, or it offers
// no Vulkan window, the cases skip with the reason.

#include "engine/gpu/fault_injection.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/render/render.hpp"
#include "engine/window/window.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "xvfb_server.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vulkan_window_test {

using namespace engine;

using test_display::screen_pixel;
using test_display::Xvfb;
// Generous: what is awaited is the app's own progress.
constexpr auto PATIENCE = std::chrono::seconds(60);

class VulkanWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new Xvfb(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (!server_->display()) GTEST_SKIP() << "no X server for a visible window: " << server_->why_not();
        saved_display_ = env("DISPLAY");
        saved_driver_ = env("SDL_VIDEODRIVER");
        ::setenv("DISPLAY", server_->display()->c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::setenv("YELN_VULKAN_VALIDATION", "1", 1);
    }
    void TearDown() override {
        app_.reset();
        restore("DISPLAY", saved_display_);
        restore("SDL_VIDEODRIVER", saved_driver_);
    }

    // The renderer on a visible primary window, asking for Vulkan first.
    App& start(float width, float height) {
        app_.emplace();
        Window win;
        win.title = "vulkan window";
        win.resolution = WindowResolution(width, height);
        const gpu::Backends backends{gpu::Backend::Vulkan, gpu::Backend::Gl};
        app_->add_plugins(InputPlugin{}, WindowPlugin{.primary_window = win, .backend = WindowBackend::Sdl, .graphics = backends},
                          TransformPlugin{}, VisibilityPlugin{}, RenderPlugin{.backends = backends});
        auto& w = app_->world();
        Camera cam;
        cam.clear_color = ClearColorConfig::custom({1, 0, 0, 1});
        camera_ = w.spawn(cam, Camera3d{}, Projection{}, Transform::from_xyz(0, 0, 5));
        StandardMaterial m;
        m.unlit = true;
        m.base_color = {0, 0, 1, 1};
        w.spawn(Mesh3d{w.get_resource_mut<Assets<Mesh>>()->add(Mesh::cube(2.0f))},
                MeshMaterial3d<StandardMaterial>{w.get_resource_mut<Assets<StandardMaterial>>()->add(m)}, Transform{});
        return *app_;
    }

    // The next frame's pixels, read back from what the window was shown.
    std::optional<Image> shot() {
        std::optional<Image> image;
        request_screenshot(app_->world(), [&](Image img) { image = std::move(img); });
        EXPECT_TRUE(app_->update());
        return image;
    }

    static void expect_frame(const Image& image, std::uint32_t width, std::uint32_t height,
                             std::array<int, 4> clear = {255, 0, 0, 255}) {
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        const auto px = [&](std::uint32_t x, std::uint32_t y) {
            const auto* p = &image.data[(std::size_t{y} * width + x) * 4];
            return std::array<int, 4>{p[0], p[1], p[2], p[3]};
        };
        EXPECT_EQ(px(1, 1), clear) << "the clear colour in the corner";
        EXPECT_EQ(px(width / 2, height / 2), (std::array<int, 4>{0, 0, 255, 255})) << "the cube in the middle";
    }

    // Frames until `done` holds; false when it never does.
    template <class Done>
    bool frames_until(Done done) {
        const auto until = std::chrono::steady_clock::now() + PATIENCE;
        while (std::chrono::steady_clock::now() < until) {
            if (!app_->update()) return false;
            if (done()) return true;
        }
        return false;
    }

    // A pixel of the window as the X server shows it (none without the tool).
    std::optional<std::array<int, 3>> shown(int x, int y) {
        SDL_Window* found = nullptr;
        for (Uint32 id = 1; id < 64 && !found; ++id) found = SDL_GetWindowFromID(id);
        int left = 0, top = 0;
        if (found) SDL_GetWindowPosition(found, &left, &top);
        return screen_pixel(*server_->display(), left + x, top + y);
    }

    Window& primary() {
        for (auto [e, win] : query<Entity, Mut<Window>>(app_->world()))
            if (app_->world().has<PrimaryWindow>(e)) return win.write();
        throw std::runtime_error("no primary window");
    }

    static std::optional<std::string> env(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }

    static inline Xvfb* server_ = nullptr;
    std::optional<App> app_;
    Entity camera_;
    std::optional<std::string> saved_display_, saved_driver_;
};

TEST_F(VulkanWindow, PresentsResizesAndOutlivesALostDevice) {
    log::Capture log{log::Filter(log::Level::Info)};
    App& app = start(160, 120);
    if (!app.world().contains_resource<PrimaryVulkanSurface>())
        GTEST_SKIP() << "the X server gives no window for Vulkan here";
    ASSERT_TRUE(app.update());
    const auto* adapter = app.world().get_resource<RenderAdapter>();
    ASSERT_TRUE(adapter) << "no GPU device";
    if (adapter->info.backend != gpu::Backend::Vulkan)
        GTEST_SKIP() << "no Vulkan device on this machine: " << adapter->info.fallback_reason;
    EXPECT_EQ(log.count_containing("[GPU] Vulkan on"), 1u) << "the renderer line names Vulkan";
    EXPECT_FALSE(app.world().contains_resource<PrimaryGlContext>());

    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.update());
    auto image = shot();
    ASSERT_TRUE(image);
    expect_frame(*image, 160, 120);
    // What the X server shows of the window: the same frame, when the tool
    // to read its screen is there.
    if (auto corner = shown(2, 2)) {
        EXPECT_EQ(*corner, (std::array<int, 3>{255, 0, 0}));
        EXPECT_EQ(shown(80, 60), (std::array<int, 3>{0, 0, 255}));
    }

    // A resize reaches the window, then the surface and the swapchain.
    primary().resolution.set(240, 100);
    ASSERT_TRUE(frames_until([&] {
        const auto [w, h] = std::pair(primary().physical_width(), primary().physical_height());
        return w == 240 && h == 100;
    })) << "the window never took its new size";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.update());
    image = shot();
    ASSERT_TRUE(image);
    expect_frame(*image, 240, 100);
    // The swapchain has the new size: the clear colour reaches past the old width.
    if (auto middle = shown(120, 50)) {
        EXPECT_EQ(*middle, (std::array<int, 3>{0, 0, 255}));
        EXPECT_EQ(shown(230, 50), (std::array<int, 3>{255, 0, 0}));
    }

    // A lost device: a new one takes the window over, and what is drawn
    // after it (a new clear colour) is shown.
    gpu::fault_injection::lose_device_on_next_submit();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.update());
    app.world().get_mut<Camera>(camera_).write().clear_color = ClearColorConfig::custom({0, 1, 0, 1});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.update());
    image = shot();
    ASSERT_TRUE(image);
    expect_frame(*image, 240, 100, {0, 255, 0, 255});
    if (auto middle = shown(120, 50)) {
        EXPECT_EQ(*middle, (std::array<int, 3>{0, 0, 255}));
        EXPECT_EQ(shown(230, 50), (std::array<int, 3>{0, 255, 0}));
    }

    EXPECT_EQ(log.count_containing("the Vulkan device was lost"), 1u);
    EXPECT_EQ(log.count_containing("Vulkan validation"), 0u);
    EXPECT_EQ(log.count_containing("cannot be replaced"), 0u);
    EXPECT_EQ(log.count_containing("frames are not shown"), 0u);
    EXPECT_EQ(log.count_containing("using Gl"), 0u);
}

// When the new device cannot be made either (here: no surface on the window
// for it), the app runs on without showing frames, warned once.
TEST_F(VulkanWindow, ADeviceThatCannotBeReplacedIsWarnedOnceAndTheAppRunsOn) {
    log::Capture warnings{log::Filter(log::Level::Warn)};
    App& app = start(160, 120);
    if (!app.world().contains_resource<PrimaryVulkanSurface>())
        GTEST_SKIP() << "the X server gives no window for Vulkan here";
    ASSERT_TRUE(app.update());
    const auto* adapter = app.world().get_resource<RenderAdapter>();
    if (!adapter || adapter->info.backend != gpu::Backend::Vulkan) GTEST_SKIP() << "no Vulkan device on this machine";
    gpu::fault_injection::fail_next_window_surface();
    gpu::fault_injection::lose_device_on_next_submit();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(app.update());
    EXPECT_TRUE(shot()) << "the surface is still read back";
    EXPECT_EQ(warnings.count_containing("the Vulkan device was lost"), 1u);
    EXPECT_EQ(warnings.count_containing("cannot be replaced"), 1u);
    EXPECT_EQ(warnings.count_containing("[GPU]"), 2u);
    EXPECT_EQ(warnings.count_containing("Vulkan validation"), 0u);
}

TEST_F(VulkanWindow, NoSurfaceOnTheWindowDrawsOnGlWithOneWarning) {
    log::Capture warnings{log::Filter(log::Level::Warn)};
    App& app = start(160, 120);
    if (!app.world().contains_resource<PrimaryVulkanSurface>())
        GTEST_SKIP() << "the X server gives no window for Vulkan here";
    gpu::fault_injection::fail_next_window_surface();
    ASSERT_TRUE(app.update());
    const auto* adapter = app.world().get_resource<RenderAdapter>();
    ASSERT_TRUE(adapter) << "no GPU device";
    EXPECT_EQ(adapter->info.backend, gpu::Backend::Gl);
    EXPECT_NE(adapter->info.fallback_reason.find("surface"), std::string::npos) << adapter->info.fallback_reason;
    EXPECT_TRUE(app.world().contains_resource<PrimaryGlContext>()) << "the window was remade for GL";
    EXPECT_EQ(warnings.count_containing("[GPU]"), 1u);

    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.update());
    auto image = shot();
    ASSERT_TRUE(image);
    expect_frame(*image, 160, 120);
    if (auto middle = shown(80, 60)) EXPECT_EQ(*middle, (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(warnings.count_containing("[GPU]"), 1u);
}

}  // namespace vulkan_window_test
