#pragma once
// The window path's decisions, apart from the Vulkan objects so they can be
// tested without a display: which present mode the frame limiter's vsync
// setting gets, the size of the swapchain, and what each acquire/present
// result means for this frame and the next.

#include "vulkan/loader.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace engine::gpu::vulkan {

// Vsync on: relaxed FIFO first (the adaptive vsync the GL path asks for),
// else FIFO. Vsync off: immediate, else mailbox, else FIFO (always there).
VkPresentModeKHR choose_present_mode(bool vsync, std::span<const VkPresentModeKHR> supported);

// The surface's own extent when it has one, else the window's pixel size
// clamped to the surface's limits. None for a zero-size surface (minimised):
// nothing is drawn to it.
std::optional<VkExtent2D> swapchain_extent(const VkSurfaceCapabilitiesKHR& caps, std::uint32_t drawable_width,
                                           std::uint32_t drawable_height);

enum class SwapAction : std::uint8_t {
    Proceed,              // go on with this frame
    ProceedThenRecreate,  // go on; the swapchain is rebuilt before the next frame
    Recreate,             // this frame is skipped; the swapchain is rebuilt before the next
    Skip,                 // this frame is skipped; the swapchain stays
    DeviceLost,           // nothing more is presented on this device
};

SwapAction after_acquire(VkResult result);
SwapAction after_present(VkResult result);

}  // namespace engine::gpu::vulkan
