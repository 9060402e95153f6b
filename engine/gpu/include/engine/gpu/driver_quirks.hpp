#pragma once
// Work-arounds for faults of particular drivers, decided from what the
// adapter says of itself.

#include "engine/gpu/types.hpp"

namespace engine::gpu {

// Mesa's software rasteriser (llvmpipe, and lavapipe on Vulkan) before 25.1
// filters anisotropically by visiting every texel of a bounding box taken
// from the coordinates' differences across a pixel quad; neither a shader's
// explicit gradients nor the sampler's clamp bound it. Where the coordinates
// jump inside a quad, as they do at the cell edges of a tile atlas, one quad
// reads up to about 10^9 texels and a frame stalls for minutes. A version
// that cannot be read counts as affected: a stall is worse than a blur.
bool anisotropic_filtering_stalls(const AdapterInfo& info);

// Turns anisotropic filtering off where it stalls (the samplers then filter
// as with a clamp of 1); true when it did.
bool apply_driver_quirks(const AdapterInfo& info, DeviceFeatures& features, DeviceLimits& limits);

}  // namespace engine::gpu
