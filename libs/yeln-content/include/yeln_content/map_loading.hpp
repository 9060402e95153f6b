#pragma once
// The map-loading portal table: one comma-separated row per portal between scenes.

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "yeln_content/error.hpp"

namespace yeln_content::map_loading {

struct MapLoadingPortal {
    std::uint32_t sourceSceneId = 0;
    float sourceX = 0, sourceZ = 0;
    std::uint32_t targetSceneId = 0;
    float targetX = 0, targetZ = 0;
    float targetYawDegrees = 0;
    // Trigger rectangle in the ground plane; corners sorted on each axis.
    float triggerMinX = 0, triggerMinZ = 0, triggerMaxX = 0, triggerMaxZ = 0;
};

// Rows in file order, or the error of the first bad line (no rows then).
std::expected<std::vector<MapLoadingPortal>, ContentError> parse_map_loading_portals(std::string_view text);

}  // namespace yeln_content::map_loading

namespace yeln_content {
using map_loading::MapLoadingPortal;
}
