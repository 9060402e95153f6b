#pragma once
// DDS textures to 8-bit RGBA, rows in stored order (never flipped here).

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace yeln_dds {

enum class DdsSourceFormat { Dxt1, Dxt3, Dxt5, Uncompressed };

struct DecodedDdsImage {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mip_count = 1;
    DdsSourceFormat format = DdsSourceFormat::Dxt1;
};

struct DecodedDdsMipChain {
    std::vector<std::uint8_t> rgba;  // level 0 first, each level right after the previous
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mip_count = 1;
    DdsSourceFormat format = DdsSourceFormat::Dxt1;
};

std::expected<DecodedDdsImage, std::string> decode_dds_to_rgba(std::span<const std::uint8_t> bytes);
std::expected<DecodedDdsMipChain, std::string> decode_dds_mipmap_chain_to_rgba(std::span<const std::uint8_t> bytes);

void flip_rgba_level_y(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
void flip_dds_image_y(DecodedDdsImage& image);
void flip_dds_mip_chain_y(DecodedDdsMipChain& chain);

// Fully transparent texels get black colour so they bleed nothing into filtering.
void sanitize_terrain_atlas_pixels(std::span<std::uint8_t> rgba);

}  // namespace yeln_dds
