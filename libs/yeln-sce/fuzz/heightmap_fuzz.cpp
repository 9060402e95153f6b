// Heightmap and node maps, then the mesh and queries built on them.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/heightmap.hpp>
#include <yeln_sce/terrain_mesh.hpp>
#include <yeln_sce/terrain_space.hpp>

// Parses a heightmap and, if that succeeds, feeds it to the height range query, the placement
// exclusion query and, for narrow maps, the mesh builder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto map = yeln_sce::heightmap::parse_sce_heightmap(bytes);
    if (!map) return 0;
    const auto config = yeln_sce::SceneWorldConfig::compact();
    (void)yeln_sce::terrain_space::get_world_height_range(*map);
    // Gives the exclusion query below a mask taken from the input's own node map.
    map->placement_exclusion_mask = map->node_map_208;
    (void)yeln_sce::terrain_space::excludes_authored_placement_at_world_position(*map, 10.0f, 250.0f, config);
    // Wider maps skip only the mesh build; the queries above have already run.
    if (map->width <= 33) (void)yeln_sce::terrain_mesh::build_terrain_mesh_data(*map, 0.5f, config);
    return 0;
}
