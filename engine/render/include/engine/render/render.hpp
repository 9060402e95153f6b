#pragma once
// The renderer: draws every active camera after PostUpdate by `order` across
// all targets (then by target), each target with its own depth buffer.

#include "engine/app/app.hpp"
#include "engine/app/observer.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/gizmos.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/material_binder.hpp"
#include "engine/render/mesh.hpp"

#include "engine/gpu/device.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Counts of the last frame.
struct RenderStats {
    std::uint64_t frames = 0;
    std::uint32_t draw_calls = 0;
    // Passes drawn this frame: camera views (into the window or an image) and
    // window overlays such as the UI.
    std::uint32_t views = 0;
    std::uint64_t triangles = 0;
    std::uint32_t opaque_items = 0;
    std::uint32_t mask_items = 0;
    std::uint32_t transparent_items = 0;
    std::uint32_t culled_items = 0;
    double extract_ms = 0.0;  // CPU: asset and material uploads
    double queue_ms = 0.0;    // CPU: culling, sorting, batching
    double draw_ms = 0.0;     // CPU: recording the passes
    // GPU time of the passes whose timer results arrived this frame (they
    // lag a frame or two), when the driver has timer queries.
    std::optional<double> gpu_ms;
    // Modified-asset events seen this frame, by kind ("mesh", "image", material names).
    std::map<std::string, std::uint32_t> modified_assets;
};

// Whether read-only storage buffers can be read in the vertex stage (else a
// material falls back to uniforms).
struct RenderCapabilities {
    bool vertex_storage_buffers = false;
    std::uint64_t max_storage_buffer_binding_size = 0;
    std::uint32_t max_texture_dimension_2d = 0;
    // GPU time per pass (render diagnostics, RenderStats::gpu_ms).
    bool timer_queries = false;
};

// The device's adapter and limits, inserted once the device exists.
struct RenderAdapter {
    gpu::AdapterInfo info;
    gpu::DeviceLimits limits;
};

// The last presented window frame, read back once, handed to `on_captured`.
struct ScreenshotRequest {
    std::function<void(Image)> on_captured;
};
void request_screenshot(World& world, std::function<void(Image)> on_captured);

// A screenshot as an entity: the frame drawn to the primary window is read
// back, ScreenshotCaptured is triggered on the entity (its observers get the
// image) and the entity is despawned. Without a window it is despawned with
// a warning and nothing is triggered.
//   commands.spawn(engine::Screenshot::primary_window()).observe(on_shot);
//   void on_shot(engine::Trigger<engine::ScreenshotCaptured> shot, ...) { shot->image ... }
struct Screenshot {
    static Screenshot primary_window() { return {}; }
};
struct ScreenshotCaptured {
    Image image;
};

// Every render system; the stages run in this order within it, in Last.
struct RenderSystems {};
namespace render_stage {
struct Extract {};        // device, surface size, meshes, images and storage buffers uploaded
struct PrepareAssets {};  // material values and bind groups
struct ManageViews {};    // cameras collected in order, projections sized
struct Queue {};          // drawable items, culled per camera
struct Sort {};           // sorted and batched, instance data laid out
struct Prepare {};        // instance data and gizmos uploaded
struct Render {};         // camera passes, window overlays, screenshots, present
struct Cleanup {};        // view visibility, timers, statistics
}  // namespace render_stage

// With this resource (render_diagnostics_plugin) the renderer writes, each
// frame, into the DiagnosticsStore: "render/<pass>/elapsed_cpu" and, where
// the driver has timer queries, "render/<pass>/elapsed_gpu" (milliseconds;
// a pass is a camera, named by its Name or "camera_<index>", or "ui"), and
// the counts below.
struct RenderDiagnostics {};
void render_diagnostics_plugin(App& app);
inline constexpr std::string_view RENDER_DRAW_CALLS = "render/draw_calls";
inline constexpr std::string_view RENDER_OPAQUE_ITEMS = "render/opaque_items";
inline constexpr std::string_view RENDER_MASK_ITEMS = "render/mask_items";
inline constexpr std::string_view RENDER_TRANSPARENT_ITEMS = "render/transparent_items";

// With a PrimaryGlContext (the window module) the device draws to the
// window; without one it makes a hidden context of its own.
struct RenderPlugin {
    // Back ends to try; a set this build cannot serve falls back to GL with a
    // warning that names what was asked.
    gpu::Backends backends = gpu::Backends{gpu::Backend::Gl};
    void build(App& app);
};

// Pixels of a render-target image as the GPU holds them (RGBA8, top row
// first); empty when the image has no GPU texture yet.
std::vector<std::uint8_t> read_back_image(World& world, AssetId<Image> image);

// What a window overlay (the UI) is handed each frame, after every camera
// has drawn and before the frame is presented. Passes without a colour
// texture draw onto the window surface.
struct WindowOverlayContext {
    gpu::Device& device;
    // The renderer's composer, with the engine's modules.
    gpu::ShaderComposer& composer;
    std::uint32_t width = 0;  // surface, physical pixels
    std::uint32_t height = 0;
    gpu::TextureFormat format = gpu::TextureFormat::Bgra8UnormSrgb;
    // No camera drew the window this frame: the overlay's first pass must
    // clear it to `clear_color` (the app's ClearColor).
    bool window_drawn = false;
    gpu::Color clear_color;
    RenderStats& stats;
    // The GPU copies of images (render targets drawn this frame included)
    // and storage buffers, for material bind groups.
    detail::MaterialResources resources;
    // A GPU timer for a pass of this name (none without timer queries), and
    // the pass's CPU time, for the render diagnostics.
    std::function<std::optional<gpu::TimerQuery>(std::string_view)> begin_pass;
    std::function<void(std::string_view, double)> end_pass;

    // The GPU texture of an image; none while it is not uploaded.
    std::optional<GpuImageView> image(AssetId<Image> id) const {
        return resources.image ? resources.image(resources.context, id) : std::nullopt;
    }
};

// Draws onto the window; returns whether it drew (the frame is then
// presented even when no camera drew the window). Overlays run in the order
// they were added.
using WindowOverlay = std::function<bool(World&, WindowOverlayContext&)>;
void add_window_overlay(App& app, WindowOverlay overlay);

// Composer modules of the engine's shaders ("engine::view", "engine::fog",
// "engine::lighting", "engine::mesh_vertex", "engine::standard_material"),
// for materials that reuse them. Adds or replaces a module.
void add_shader_module(World& world, std::string name, std::string source);

}  // namespace engine
