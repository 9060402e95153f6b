// District files: the counted sections and the vertex blocks.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/terrain_dis.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)yeln_sce::terrain_dis::parse_dis_vertices(std::span<const std::uint8_t>(data, size));
    return 0;
}
