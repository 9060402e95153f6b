#pragma once
// The one place where the client's engine application is put together: the
// engine's plugins with the client's settings, the embedded pictures, every
// program plugin, the top-level state, the shared resources and the systems
// the entry point registers itself, all in one fixed order. A subsystem that
// lands adds its row here, at its place in that order.

#include <memory>
#include <string>

#include "engine/app/app.hpp"
#include "engine/gpu/backend.hpp"
#include "engine/log/log.hpp"
#include "engine/window/window.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"

namespace yeln_client::app_assembly {

// Where the engine looks for loose asset files: beside the executable.
struct AssetRoot {
    std::string path;
};

// Keeps the client log's extra layer on the engine log for as long as the
// application lives.
class ClientLogLayer {
  public:
    explicit ClientLogLayer(std::shared_ptr<engine::log::Layer> layer);
    ~ClientLogLayer();
    ClientLogLayer(ClientLogLayer&& other) noexcept;
    ClientLogLayer& operator=(ClientLogLayer&&) = delete;
    ClientLogLayer(const ClientLogLayer&) = delete;
    ClientLogLayer& operator=(const ClientLogLayer&) = delete;

  private:
    engine::log::LayerId id_ = 0;
    bool owned_ = false;
};

struct DefaultPluginSettings {
    // The window mode comes from the saved options; the title names the initial scene.
    bool windowed = false;
    std::string initial_scene;
    engine::gpu::Backends backends{engine::gpu::Backend::Gl};
    // The client log's layer; none when the log file cannot be opened.
    std::shared_ptr<engine::log::Layer> file_log_layer;
    std::string asset_root = ".";
    // Sdl on a desktop; Offscreen or None in tests.
    engine::WindowBackend window_backend = engine::WindowBackend::Sdl;
};

struct Assembly {
    DefaultPluginSettings engine;
    yeln_dfm_client::controller::option_plus::DfmOptionPlusSettings options;
    scene_state::DurizIrirCatalog catalog;
    scene_state::AvailableScenes scenes;
};

// "YELN — " and the scene path.
std::string window_title(std::string_view scene_path);

// The primary window as the client opens it: hidden until the splash shows
// it, the operating-system cursor hidden (the game draws its own).
engine::Window primary_window(bool windowed, std::string_view initial_scene);

// Nearest filtering and clamped edges for every image that names no sampler.
engine::gpu::SamplerDescriptor default_image_sampler();

// The engine's plugin group with the client's log layer, window, asset root,
// image sampler and GPU back ends.
void add_default_plugins(engine::App& app, const DefaultPluginSettings& settings);

// Everything, in order; the game data and the scene list move into the app.
void assemble(engine::App& app, Assembly assembly);

}  // namespace yeln_client::app_assembly
