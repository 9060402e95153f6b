// LIG light files, sampled across the day when they decode.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_sce/scene_global_light.hpp>

// Decodes a light file and samples its sun and scalar keys at five times, each wrapped first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_sce::scene_global_light;
    auto lig = decode_lig_light(std::span<const std::uint8_t>(data, size));
    if (!lig) return 0;
    // Covers a negative time, zero, and both 1440 and its double, so wrapping is exercised on
    // either side.
    for (float t : {-1.0f, 0.0f, 60.0f, 1440.0f, 2880.0f}) {
        (void)sample_color_keys(lig->sun_keys, wrap_time_of_day(t));
        (void)sample_scalar_keys(lig->scalar_keys, wrap_time_of_day(t));
    }
    return 0;
}
