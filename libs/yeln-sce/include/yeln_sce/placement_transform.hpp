#pragma once
// One placement in world-space numbers.

#include <array>
#include <cstdint>
#include <optional>

#include "yeln_sce/object_placement.hpp"
#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::placement_transform {

// Four columns of four, in file order.
using Matrix4 = std::array<float, 16>;

struct PlacementTransform {
    std::optional<Matrix4> matrix;
    std::array<float, 3> translation{};
    float rotation_y = 0.0f;
    float scale = 1.0f;
    std::uint32_t texture_variant = 0;
};

PlacementTransform create_placement_transform(const object_placement::SceObjectPlacement& placement,
                                              const SceneWorldConfig& config);

}  // namespace yeln_sce::placement_transform
