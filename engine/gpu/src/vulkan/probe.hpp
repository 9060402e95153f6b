#pragma once
// Whether Vulkan can start on this machine, without creating a device.

#include <optional>
#include <string>

namespace engine::gpu::vulkan {

// Opens the Vulkan loader, creates an instance and looks for a physical device
// of Vulkan 1.2 or later with a graphics queue. Returns the reason when it
// cannot start; none when it can.
std::optional<std::string> probe();

}  // namespace engine::gpu::vulkan
