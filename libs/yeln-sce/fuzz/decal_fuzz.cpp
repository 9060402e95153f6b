// Layer grids from SCE bytes through the decal refiner, on a fixed atlas.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/terrain_decal_refiner.hpp>

namespace {
// Parses a terrain layer grid from the input and refines it against a generated atlas under two
// scene paths. The atlas and its two-slot layout never vary, so only the input bytes change the
// outcome.
const yeln_dds::DecodedDdsImage& atlas() {
    // Built on the first call and reused by later inputs, which spares refilling 1 MiB each time.
    static const yeln_dds::DecodedDdsImage image = [] {
        yeln_dds::DecodedDdsImage img;
        img.width = 1024;
        img.height = 256;
        img.rgba.resize(std::size_t{img.width} * img.height * 4);
        // A row is 4096 bytes, and i * 7 alone repeats per row modulo 256. Adding i / 4096 shifts
        // each row by one: byte 0 is 0, byte 4096 is 1.
        for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
        return img;
    }();
    return image;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto grid = yeln_sce::terrain_layer::parse_sce_terrain_layer_grid(std::span<const std::uint8_t>(data, size));
    if (!grid || grid->cells_per_side > 64) return 0;
    yeln_sce::terrain_atlas::TerrainAtlasLayout layout;
    layout.slots = {{0, 0}, {1, 0}};
    layout.slot_count = 2;
    // Same dimensions as the atlas image; change both together.
    layout.width = 1024;
    layout.height = 256;
    for (const char* path : {"MAP\\100.SCE", "MAP\\10300.SCE"})
        (void)yeln_sce::terrain_decal_refiner::refine_terrain_decal_piece_maps(path, *grid, atlas(), layout);
    return 0;
}
