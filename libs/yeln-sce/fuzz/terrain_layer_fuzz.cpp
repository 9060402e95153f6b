// Terrain cell records and their slot preparation; the texture-name scan.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/terrain_atlas.hpp>
#include <yeln_sce/terrain_layer.hpp>

// Runs arbitrary bytes through the token scan and the grid parser, and prepares a grid that parses
// with four slot counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)yeln_sce::terrain_atlas::scan_scene_texture_tokens(bytes);
    auto grid = yeln_sce::terrain_layer::parse_sce_terrain_layer_grid(bytes);
    if (!grid) return 0;
    const std::array<yeln_sce::terrain_layer::PieceMap, 3> pieces{};
    // The counts include 300, which is more than a byte can number (0 to 255).
    for (std::size_t slots : {1u, 4u, 16u, 300u}) (void)yeln_sce::terrain_layer::prepare_sce_terrain_layer_grid(*grid, slots, pieces);
    return 0;
}
