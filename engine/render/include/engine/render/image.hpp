#pragma once
// Images: RGBA pixels with a format, mips and a sampler; render targets.

#include "engine/assets/assets.hpp"
#include "engine/gpu/types.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct Image {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    gpu::TextureFormat format = gpu::TextureFormat::Rgba8UnormSrgb;
    std::uint32_t mip_level_count = 1;
    // Every level, tightly packed, level 0 first; empty for a render target.
    std::vector<std::uint8_t> data;
    // Absent: the app's DefaultImageSampler.
    std::optional<gpu::SamplerDescriptor> sampler;
    // Cameras can draw into it; materials and the UI can sample it.
    bool render_target = false;
    // The pixels are dropped from the asset once they are on the GPU (saves
    // the CPU copy of textures nobody reads back).
    bool render_world_only = false;

    static Image from_rgba8(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels,
                            bool srgb = true);
    // A PNG file's pixels as RGBA8 (any bit depth, palette, grey or alpha
    // layout); an error names why the bytes are not a PNG this can read.
    static constexpr int MAX_PNG_SIDE = 16384;
    static std::expected<Image, std::string> from_png(std::span<const std::uint8_t> bytes, bool srgb = true);
    static Image solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
    static Image new_target(std::uint32_t width, std::uint32_t height);
    // Bytes all levels need; 0 when the size overflows.
    std::uint64_t expected_size() const;
};

// The sampler of images that name none.
struct DefaultImageSampler {
    gpu::SamplerDescriptor descriptor{.label = "default",
                                      .address_mode_u = gpu::AddressMode::Repeat,
                                      .address_mode_v = gpu::AddressMode::Repeat,
                                      .mag_filter = gpu::FilterMode::Linear,
                                      .min_filter = gpu::FilterMode::Linear,
                                      .mipmap_filter = gpu::FilterMode::Linear};
};

}  // namespace engine
