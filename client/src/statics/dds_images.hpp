#pragma once
// Legacy DDS textures to engine images: decode to 8-bit RGBA, wrap the pixels
// with a fixed sampler and format, add the image to the store and hand back a
// strong handle. Every member gives none when the bytes do not decode; given
// the file they came from, it also says so, once per file.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <engine/assets/assets.hpp>
#include <engine/gpu/types.hpp>
#include <engine/render/image.hpp>
#include <yeln_archive/catalog.hpp>

namespace yeln_client::dds_images {

using ImageStore = engine::Assets<engine::Image>;
using ImageHandle = engine::Handle<engine::Image>;
using DdsBytes = std::span<const std::uint8_t>;

// The archive file the bytes were read from: a texture that does not decode
// is warned about through its catalog, once per file, however often a reader
// tries it again. Without a catalog nothing is said.
struct DdsSource {
    const yeln_archive::catalog::LpqCatalog* catalog = nullptr;
    std::string_view path;
};

// What a texture's alpha channel holds.
enum class TextureAlphaClass : std::uint8_t {
    Opaque = 0,  // every alpha 255, or no pixels
    Mask = 1,    // some alpha below 255, none in 11..=244
    Blend = 2,   // some alpha in 11..=244
};

TextureAlphaClass classify_texture_alpha(std::span<const std::uint8_t> rgba);

// Pixels whose alpha is 2 or less become (0, 0, 0, 0), so light cards show no fringe.
void clear_light_card_fringe(std::span<std::uint8_t> rgba);

// Legacy sampler address values: 2 mirror; 3, 4, 5 clamp; anything else repeat.
engine::gpu::AddressMode engine_address_mode(std::uint32_t legacy_mode);

// Level 0 with repeat addressing, sRGB.
std::optional<ImageHandle> dds_to_engine_image(DdsBytes bytes, ImageStore& images, DdsSource from = {});
// Level 0 with the legacy U and V modes in one of the two 8-bit RGBA formats
// (any other format is refused).
std::optional<ImageHandle> dds_to_engine_image_addressed_with_format(DdsBytes bytes, ImageStore& images,
                                                                     std::uint32_t legacy_u,
                                                                     std::uint32_t legacy_v,
                                                                     engine::gpu::TextureFormat format,
                                                                     DdsSource from = {});
std::optional<ImageHandle> dds_to_engine_image_clamp_with_format(DdsBytes bytes, ImageStore& images,
                                                                 engine::gpu::TextureFormat format,
                                                                 DdsSource from = {});
// Level 0, repeat, sRGB, with the class of its alpha channel.
std::optional<std::pair<ImageHandle, TextureAlphaClass>> dds_to_engine_image_with_class(DdsBytes bytes,
                                                                                        ImageStore& images,
                                                                                        DdsSource from = {});
// Level 0, clamped, sRGB, with near-transparent pixels cleared.
std::optional<ImageHandle> dds_to_engine_light_card_image(DdsBytes bytes, ImageStore& images, DdsSource from = {});
// Every mip level, trilinear, with the legacy modes and the given format.
std::optional<ImageHandle> dds_to_engine_mipmapped_image_addressed_with_format(
    DdsBytes bytes, ImageStore& images, std::uint32_t legacy_u, std::uint32_t legacy_v,
    engine::gpu::TextureFormat format, DdsSource from = {});

}  // namespace yeln_client::dds_images
