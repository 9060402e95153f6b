// A decoded tile stitched twice over into a 2 × 1 shadow mask.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <yeln_dds/dds.hpp>
#include <yeln_sce/terrain_shadow.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = yeln_dds::decode_dds_to_rgba(std::span<const std::uint8_t>(data, size));
    if (!image || std::uint64_t{image->width} * image->height > 1u << 16) return 0;
    std::vector<yeln_sce::terrain_shadow::TerrainShadowTileImage> tiles = {{*image, "A", 0, 0}, {*image, "B", 1, 0}};
    tiles[1].image.rgba.resize(tiles[1].image.rgba.size() / 2);  // a short record reads as transparent
    (void)yeln_sce::terrain_shadow::stitch_terrain_shadow_tiles(tiles);
    return 0;
}
