#pragma once
// Map-loading portals grouped by their source scene.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "yeln_content/map_loading.hpp"

namespace yeln_content::portals {

class PortalsCatalog {
public:
    explicit PortalsCatalog(std::vector<MapLoadingPortal> rows);
    // The scene's rows in input order; empty when it has none.
    std::span<const MapLoadingPortal> get_portals_for_scene(std::uint32_t scene_id) const;

private:
    std::unordered_map<std::uint32_t, std::vector<MapLoadingPortal>> by_source_;
};

}  // namespace yeln_content::portals
