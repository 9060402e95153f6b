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

// Keeps the drivers and layers an instance loaded in memory for the rest of
// the process, as the window module does for GL drivers: unloaded with the
// instance, what they keep in their globals would show as leaks (and their
// frames could not be named).
void pin_vulkan_libraries();

}  // namespace engine::gpu::vulkan
