// The particle tail and the material region readers over arbitrary bytes,
// tried at every offset as the model decoder does.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_thing/material_region.hpp>
#include <yeln_thing/particle_tail.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (std::size_t t = 0; t + 4 <= size; ++t) {
        if (yeln_thing::decoder::try_parse_particle_tail_at(bytes, t)) break;
    }
    const std::uint32_t index_count = size > 0 ? data[0] * 3u : 0u;
    (void)yeln_thing::decoder::read_material_region(bytes, index_count);
    return 0;
}
