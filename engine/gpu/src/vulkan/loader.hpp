#pragma once
// The Vulkan loader, opened at run time: a build with Vulkan must still start
// on a machine that has no loader, and fall back to GL.

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan.h>

namespace engine::gpu::vulkan {

// Null when no loader is installed.
PFN_vkGetInstanceProcAddr loader_entry();

}  // namespace engine::gpu::vulkan
