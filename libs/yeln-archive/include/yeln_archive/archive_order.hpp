#pragma once
// Priority of the archive pairs: later archives override earlier ones. Within a
// family the base comes first, numbered continuations next, the update last.

#include <array>
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yeln_archive::archive_order {

inline constexpr std::array<std::string_view, 44> ARCHIVE_ORDER = {
    "audio.bhl",      "audioupdate.bhl",     "config.bhl",    "configupdate.bhl", "cttw.bhl",
    "cttw1.bhl",      "cttwupdate.bhl",      "effect.bhl",    "effect2.bhl",      "effectupdate.bhl",
    "font.bhl",       "fontupdate.bhl",      "help.bhl",      "helpupdate.bhl",   "icons.bhl",
    "Icons1.bhl",     "iconsupdate.bhl",     "interface.bhl", "interfaceupdate.bhl", "lights.bhl",
    "lights2.bhl",    "lightsupdate.bhl",    "map.bhl",       "map1.bhl",         "map2.bhl",
    "mapupdate.bhl",  "mapdata.bhl",         "MapData1.bhl",  "mapdata2.bhl",     "mapdataupdate.bhl",
    "mesh.bhl",       "mesh2.bhl",           "meshupdate.bhl", "mics.bhl",        "micsupdate.bhl",
    "shader.bhl",     "shaderupdate.bhl",    "shadowmap.bhl", "shadowmapupdate.bhl", "shore.bhl",
    "shoreupdate.bhl", "durizirir.bhl",      "durizirir2.bhl", "durizirirupdate.bhl",
};

// Position in ARCHIVE_ORDER, letter case ignored.
std::optional<std::size_t> order_index(std::string_view name);

// Listed names by order index; unlisted ones after them, by lower-cased bytes.
std::strong_ordering compare_archive_names(std::string_view a, std::string_view b);

// Stable, so spellings that differ only in case keep their given order.
void sort_archive_names(std::vector<std::string>& names);

}  // namespace yeln_archive::archive_order
