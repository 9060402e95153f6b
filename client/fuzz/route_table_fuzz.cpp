// The map-loading table comes from the game data: any bytes must parse
// without fault, and every route search over what parsed must end with a hop
// that is a destination of the start's links.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "maps_pvp/world_map.hpp"

namespace map_ui = yeln_client::dfm_gameplay_map_ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto graph = map_ui::parse_route_table(text);
    std::size_t searches = 0;
    for (const auto& [from, destinations] : graph) {
        if (destinations.empty() || from == 0) std::abort();
        for (const auto& [to, unused] : graph) {
            (void)unused;
            if (++searches > 64) return 0;
            const auto hop = map_ui::next_route_hop(graph, from, to);
            if (hop && std::ranges::find(destinations, *hop) == destinations.end()) std::abort();
        }
        if (const auto hop = map_ui::next_route_hop(graph, from, destinations.back()); !hop && from != destinations.back())
            std::abort();
    }
    return 0;
}
