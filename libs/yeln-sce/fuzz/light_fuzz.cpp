// LIO light files and the SCE light block.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/scene_light.hpp>

// Offers the same bytes to both light readers independently, then converts the raw direction of
// each instance in a block that was found.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)yeln_sce::scene_light::decode_lio_light(bytes);
    // The block lives for the whole if statement, so the loop can refer to its instances.
    if (auto block = yeln_sce::scene_light::find_sce_light_block(bytes))
        for (const auto& i : block->instances) (void)yeln_sce::scene_light::world_light_direction(i.direction_raw);
    return 0;
}
