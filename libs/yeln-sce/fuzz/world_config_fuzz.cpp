// Which world frame a scene uses, from SCE bytes, for the wide scene and
// for any other.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/world_config.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)yeln_sce::world_config::resolve_scene_world_config("MAP\\90060.SCE", bytes);
    (void)yeln_sce::world_config::resolve_scene_world_config("MAP\\7.SCE", bytes);
    return 0;
}
