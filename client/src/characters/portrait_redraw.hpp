#pragma once
// The hero and target portraits hold a frozen, studio-lit pose, so their
// picture only changes when what their camera sees changes. Their cameras
// keep their last image (engine::KeepLastImage) and are asked to draw again
// only in a frame where something they show differs from what they last drew:
// the camera's placement, projection or target, the meshes on its layers
// (entity, transform, visibility, mesh, material values, textures, pose
// palette) or the lights on them.

#include <cstdint>
#include <unordered_map>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>

namespace yeln_client::portrait_capture {

// What each kept camera last drew, by camera.
struct PortraitRedrawMemory {
    std::unordered_map<engine::Entity, std::uint64_t> drawn;
    std::uint64_t image_events = 0;
    std::uint64_t mesh_events = 0;
};

// Every frame, after the world has moved and before the renderer extracts:
// sets `redraw` on each active KeepLastImage camera whose view changed. A
// camera that was off draws in the frame it is switched on again.
void request_portrait_redraws(engine::World& world);

// Registers the system in Last, ahead of the renderer.
void redraw_plugin(engine::App& app);

}  // namespace yeln_client::portrait_capture
