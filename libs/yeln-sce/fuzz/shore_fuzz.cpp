// Shore definition files in both world frames.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/terrain_shore.hpp>

// Parses the same bytes as a shore definition twice, once with the compact world config and once
// with one whose four values are zero, and ignores both results.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)yeln_sce::terrain_shore::parse_terrain_shore_definition(bytes, "SHORE\\F.SH",
                                                                  yeln_sce::SceneWorldConfig::compact());
    (void)yeln_sce::terrain_shore::parse_terrain_shore_definition(bytes, "SHORE\\F.SH", {0.0f, 0.0f, 0.0f, 0.0f});
    return 0;
}
