// Water name, height and tint from SCE bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/terrain_water.hpp>

// Puts the same arbitrary bytes through three water readers; the name comes first because the tint
// lookup takes it as an argument.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto name = yeln_sce::terrain_water::resolve_terrain_water_name(bytes);
    (void)yeln_sce::terrain_water::resolve_terrain_water_height(bytes);
    (void)yeln_sce::terrain_water::resolve_terrain_water_tint_hex(bytes, name);
    return 0;
}
