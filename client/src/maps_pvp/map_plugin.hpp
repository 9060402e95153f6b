#pragma once
// Registers the map screens: the texture cache, zoom and world-map state,
// the route table, the radar map material and the systems of the radar, the
// area map and the world map.

#include "engine/app/app.hpp"

namespace yeln_client::dfm_gameplay_map_ui {

// The radar map's UI material; the assembly adds it with the other materials.
void material_plugin(engine::App& app);
void plugin(engine::App& app);

}  // namespace yeln_client::dfm_gameplay_map_ui
