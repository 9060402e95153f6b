/*
 * Turns what the surface and the Vulkan calls report into plain decisions, without keeping any
 * state. Two functions pick a swapchain's present mode and size; the other two sort acquire and
 * present results into one SwapAction, where a code without a case of its own leads to a rebuild.
 */
#include "vulkan/swapchain_policy.hpp"

#include <algorithm>

namespace engine::gpu::vulkan {

VkPresentModeKHR choose_present_mode(bool vsync, std::span<const VkPresentModeKHR> supported) {
    const auto has = [&](VkPresentModeKHR m) { return std::find(supported.begin(), supported.end(), m) != supported.end(); };
    if (vsync) return has(VK_PRESENT_MODE_FIFO_RELAXED_KHR) ? VK_PRESENT_MODE_FIFO_RELAXED_KHR : VK_PRESENT_MODE_FIFO_KHR;
    if (has(VK_PRESENT_MODE_IMMEDIATE_KHR)) return VK_PRESENT_MODE_IMMEDIATE_KHR;
    if (has(VK_PRESENT_MODE_MAILBOX_KHR)) return VK_PRESENT_MODE_MAILBOX_KHR;
    return VK_PRESENT_MODE_FIFO_KHR;
}

std::optional<VkExtent2D> swapchain_extent(const VkSurfaceCapabilitiesKHR& caps, std::uint32_t drawable_width,
                                           std::uint32_t drawable_height) {
    VkExtent2D e = caps.currentExtent;
    // All ones: the surface takes the size of the swapchain made for it.
    if (e.width == UINT32_MAX || e.height == UINT32_MAX) {
        // The upper bound is raised to lo if it lies below it, so the minimum wins. A width of
        // 5000 within 1..4096 becomes 4096.
        const auto clamp = [](std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return std::min(std::max(v, lo), std::max(lo, hi)); };
        if (drawable_width == 0 || drawable_height == 0) return std::nullopt;
        e.width = clamp(drawable_width, caps.minImageExtent.width, caps.maxImageExtent.width);
        e.height = clamp(drawable_height, caps.minImageExtent.height, caps.maxImageExtent.height);
    }
    // Catches a zero extent fixed by the surface as well as one left by clamping to zero limits.
    if (e.width == 0 || e.height == 0) return std::nullopt;
    return e;
}

SwapAction after_acquire(VkResult result) {
    switch (result) {
        case VK_SUCCESS: return SwapAction::Proceed;
        // A success code: an image was acquired, so the frame can still use it.
        case VK_SUBOPTIMAL_KHR: return SwapAction::ProceedThenRecreate;
        case VK_NOT_READY:
        case VK_TIMEOUT: return SwapAction::Skip;
        case VK_ERROR_DEVICE_LOST: return SwapAction::DeviceLost;
        default: return SwapAction::Recreate;  // out of date, surface lost, out of memory…
    }
}

SwapAction after_present(VkResult result) {
    switch (result) {
        case VK_SUCCESS: return SwapAction::Proceed;
        case VK_ERROR_DEVICE_LOST: return SwapAction::DeviceLost;
        // Suboptimal shares this path, unlike after an acquire: the frame has already been queued
        // for presentation, so only the rebuild remains.
        default: return SwapAction::Recreate;  // suboptimal, out of date, surface lost…
    }
}

}  // namespace engine::gpu::vulkan
