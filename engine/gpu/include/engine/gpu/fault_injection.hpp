#pragma once
// Faults the tests inject into the Vulkan back end, to drive the paths a
// healthy driver never takes. Each is taken once, by the first device that
// meets it, on any thread.

namespace engine::gpu::fault_injection {

// The next queue submission does not run and reports the device lost.
void lose_device_on_next_submit();
// The next device made for a window gets no surface on it.
void fail_next_window_surface();

}  // namespace engine::gpu::fault_injection
