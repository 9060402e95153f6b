// The sound block walk after the placements and the block searches behind it.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/scene_sound.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)yeln_sce::scene_sound::find_scene_sound_regions(bytes);
    return 0;
}
