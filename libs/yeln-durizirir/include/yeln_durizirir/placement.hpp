#pragma once
// Tree placement records moved into engine space.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "yeln_durizirir/sce_placement.hpp"

namespace yeln_durizirir::placement {

// s scene units per world unit; a + b mirrors the X axis.
struct PlacementSpace {
    float s = 1.0f;
    float a = 0.0f;
    float b = 0.0f;
};

struct DurizIrirWorldPlacement {
    std::string asset_name;
    sce_placement::SceDurizIrirPlacement source;
    std::uint32_t record_id = 0;
    std::array<float, 3> position{};
    float yaw = 0.0f;            // radians
    float base_rotation = 0.0f;  // radians
    float scale = 1.0f;
};

std::vector<DurizIrirWorldPlacement> placements_to_world(
    std::span<const sce_placement::SceDurizIrirPlacement> list, const PlacementSpace& space,
    float height_offset, float base_rotation_degrees);

}  // namespace yeln_durizirir::placement
