/*
 * Groups map-loading portals by source scene at construction, so a lookup returns a view of the
 * catalog's own rows, empty for unknown scenes.
 */
#include "yeln_content/portals.hpp"

namespace yeln_content::portals {

PortalsCatalog::PortalsCatalog(std::vector<MapLoadingPortal> rows) {
    for (auto& row : rows) by_source_[row.sourceSceneId].push_back(row);
}

std::span<const MapLoadingPortal> PortalsCatalog::get_portals_for_scene(std::uint32_t scene_id) const {
    auto it = by_source_.find(scene_id);
    if (it == by_source_.end()) return {};
    return it->second;
}

}  // namespace yeln_content::portals
