// Both DDS decoders and the flips over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_dds/dds.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto image = yeln_dds::decode_dds_to_rgba(bytes)) {
        yeln_dds::flip_dds_image_y(*image);
        yeln_dds::sanitize_terrain_atlas_pixels(image->rgba);
    }
    // The chain decoder checks every level against the data while the single-image decoder checks
    // only level 0, so one input can pass above and fail here.
    if (auto chain = yeln_dds::decode_dds_mipmap_chain_to_rgba(bytes)) yeln_dds::flip_dds_mip_chain_y(*chain);
    return 0;
}
