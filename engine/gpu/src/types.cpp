/*
 * Answers size and capability questions about texture and vertex formats, and computes the length
 * of a full mip chain. The functions are pure lookups without shared state; a value outside the
 * enum falls through to a size of 4.
 */
#include "engine/gpu/types.hpp"

#include <algorithm>
#include <bit>

namespace engine::gpu {

std::uint32_t bytes_per_texel(TextureFormat format) {
    switch (format) {
        case TextureFormat::Rgba8Unorm:
        case TextureFormat::Rgba8UnormSrgb:
        case TextureFormat::Bgra8Unorm:
        case TextureFormat::Bgra8UnormSrgb:
        case TextureFormat::Depth32Float:
        case TextureFormat::Depth24Plus: return 4;
        case TextureFormat::Rgba16Float: return 8;
        case TextureFormat::Rgba32Float: return 16;
    }
    return 4;
}

bool is_depth_format(TextureFormat format) {
    return format == TextureFormat::Depth32Float || format == TextureFormat::Depth24Plus;
}

// Excludes 32-bit float colour and both depth formats; the other formats count as filterable.
bool is_filterable_format(TextureFormat format) { return format != TextureFormat::Rgba32Float && !is_depth_format(format); }

// The bit width of the larger side is the number of halvings down to 1, plus one: 1024x600 gives
// 11 levels. A 0x0 size counts as 1x1 and gives 1.
std::uint32_t full_mip_level_count(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t largest = std::max({width, height, 1u});
    return static_cast<std::uint32_t>(std::bit_width(largest));
}

std::uint32_t vertex_format_size(VertexFormat format) {
    switch (format) {
        case VertexFormat::Float32:
        case VertexFormat::Uint32:
        case VertexFormat::Sint32:
        case VertexFormat::Unorm8x4:
        case VertexFormat::Uint8x4: return 4;
        case VertexFormat::Float32x2:
        case VertexFormat::Uint32x2:
        case VertexFormat::Sint32x2:
        case VertexFormat::Uint16x4: return 8;
        case VertexFormat::Float32x3:
        case VertexFormat::Uint32x3:
        case VertexFormat::Sint32x3: return 12;
        case VertexFormat::Float32x4:
        case VertexFormat::Uint32x4:
        case VertexFormat::Sint32x4: return 16;
    }
    return 4;
}

}  // namespace engine::gpu
