#pragma once
// English display names of the game's areas by scene id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_content::recovered_area_names {

std::optional<std::string_view> recovered_area_name(std::uint32_t scene_id);

// Never empty: the table's name, "Element Corridor" for 20100, else "Scene {id}".
std::string get_zone_name_for_scene(std::uint32_t scene_id);

}  // namespace yeln_content::recovered_area_names
