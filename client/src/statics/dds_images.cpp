/*
 * Turns DDS bytes into engine images with a chosen sampler and adds them to the image store. The
 * converters that keep one level go through single_level, while the mipmapped one decodes the
 * whole chain itself. Both routes refuse a format other than 8-bit RGBA before decoding and finish
 * in store, which checks the pixel count and yields the handle. Decode errors and size mismatches
 * are reported through the source's catalog; a refused format or a failed insert gives none
 * without a message.
 */
#include "statics/dds_images.hpp"

#include <vector>

#include <yeln_dds/dds.hpp>

namespace yeln_client::dds_images {

namespace {

using engine::gpu::AddressMode;
using engine::gpu::FilterMode;
using engine::gpu::TextureFormat;

bool is_rgba8(TextureFormat format) {
    return format == TextureFormat::Rgba8Unorm || format == TextureFormat::Rgba8UnormSrgb;
}

// Magnification and minification are linear for every texture here; callers choose U, V and the
// filter between mip levels. Nearest is enough for an image with one level, while the mipmapped
// converter passes Linear so that neighbouring levels blend.
engine::gpu::SamplerDescriptor sampler(AddressMode u, AddressMode v, FilterMode mipmap) {
    return {.label = "",
            .address_mode_u = u,
            .address_mode_v = v,
            .address_mode_w = AddressMode::ClampToEdge,
            .mag_filter = FilterMode::Linear,
            .min_filter = FilterMode::Linear,
            .mipmap_filter = mipmap,
            .lod_min_clamp = 0.0f,
            .lod_max_clamp = 32.0f,
            .anisotropy_clamp = 1};
}

void warn_unusable(const DdsSource& from, std::string_view reason) {
    if (from.catalog) from.catalog->warn_unusable(from.path, reason);
}

// Reserves an index, fills it and returns its strong handle. The pixels must
// match the size the image declares, so a decoder slip cannot reach the GPU.
std::optional<ImageHandle> store(engine::Image image, ImageStore& images, const DdsSource& from) {
    image.render_world_only = true;
    // Zero is tested separately because an image of size 0 without pixels would pass the equality
    // test.
    if (image.expected_size() == 0 || image.expected_size() != image.data.size()) {
        warn_unusable(from, "its decoded pixels do not fill its size");
        return std::nullopt;
    }
    ImageHandle handle = images.reserve_handle();
    // The image goes in under the reserved id, which ties it to the handle returned below. If the
    // insert fails the handle is dropped and the caller gets none.
    if (!images.insert(handle.id(), std::move(image))) return std::nullopt;
    return handle;
}

// Level 0 with an optional pixel step applied in place before the pixels move into the image.
template <class Step>
std::optional<ImageHandle> single_level(DdsBytes bytes, ImageStore& images, TextureFormat format,
                                        const engine::gpu::SamplerDescriptor& descriptor, const DdsSource& from,
                                        Step&& step) {
    // The decoder yields RGBA8 bytes and the image is only told whether they are sRGB, so no other
    // format could be honoured.
    if (!is_rgba8(format)) return std::nullopt;
    auto decoded = yeln_dds::decode_dds_to_rgba(bytes);
    if (!decoded) {
        warn_unusable(from, decoded.error());
        return std::nullopt;
    }
    // The step edits the decoded buffer in place, so it has to run before that buffer is moved
    // into the image.
    step(std::span<std::uint8_t>(decoded->rgba));
    engine::Image image = engine::Image::from_rgba8(decoded->width, decoded->height, std::move(decoded->rgba),
                                                    format == TextureFormat::Rgba8UnormSrgb);
    image.sampler = descriptor;
    return store(std::move(image), images, from);
}

void no_step(std::span<std::uint8_t>) {}

}  // namespace

// Starts at byte 3, the first pixel's alpha, and advances one pixel at a time. A single value in
// 11..244 settles the answer: 255, 128 returns Blend at the second pixel. Values nearer the ends
// only set below_full, so 255, 250, 4 gives Mask.
TextureAlphaClass classify_texture_alpha(std::span<const std::uint8_t> rgba) {
    bool below_full = false;
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        const std::uint8_t a = rgba[i];
        if (a >= 11 && a <= 244) return TextureAlphaClass::Blend;
        below_full |= a != 255;
    }
    return below_full ? TextureAlphaClass::Mask : TextureAlphaClass::Opaque;
}

void clear_light_card_fringe(std::span<std::uint8_t> rgba) {
    // The bound keeps the four-byte fill inside the buffer when its length is not a multiple of 4.
    // Colour is cleared along with alpha because linear filtering would otherwise mix the hidden
    // colour into neighbouring texels.
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4)
        if (rgba[i + 3] <= 2) std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(i), 4, std::uint8_t{0});
}

AddressMode engine_address_mode(std::uint32_t legacy_mode) {
    switch (legacy_mode) {
        case 2:
            return AddressMode::MirrorRepeat;
        case 3:
        case 4:
        case 5:
            return AddressMode::ClampToEdge;
        default:
            return AddressMode::Repeat;
    }
}

std::optional<ImageHandle> dds_to_engine_image(DdsBytes bytes, ImageStore& images, DdsSource from) {
    // Legacy mode 1 takes the default case of engine_address_mode, which is Repeat.
    return dds_to_engine_image_addressed_with_format(bytes, images, 1, 1, TextureFormat::Rgba8UnormSrgb, from);
}

std::optional<ImageHandle> dds_to_engine_image_addressed_with_format(DdsBytes bytes, ImageStore& images,
                                                                     std::uint32_t legacy_u,
                                                                     std::uint32_t legacy_v,
                                                                     TextureFormat format, DdsSource from) {
    return single_level(
        bytes, images, format,
        sampler(engine_address_mode(legacy_u), engine_address_mode(legacy_v), FilterMode::Nearest), from, no_step);
}

std::optional<ImageHandle> dds_to_engine_image_clamp_with_format(DdsBytes bytes, ImageStore& images,
                                                                 TextureFormat format, DdsSource from) {
    return single_level(bytes, images, format,
                        sampler(AddressMode::ClampToEdge, AddressMode::ClampToEdge, FilterMode::Nearest), from,
                        no_step);
}

std::optional<std::pair<ImageHandle, TextureAlphaClass>> dds_to_engine_image_with_class(DdsBytes bytes,
                                                                                        ImageStore& images,
                                                                                        DdsSource from) {
    TextureAlphaClass alpha = TextureAlphaClass::Opaque;
    // The lambda runs inside single_level, the last point where the pixels are at hand before they
    // move into the store. Thus alpha is already set whenever a handle comes back.
    auto handle = single_level(bytes, images, TextureFormat::Rgba8UnormSrgb,
                               sampler(AddressMode::Repeat, AddressMode::Repeat, FilterMode::Nearest), from,
                               [&](std::span<std::uint8_t> rgba) { alpha = classify_texture_alpha(rgba); });
    if (!handle) return std::nullopt;
    return std::pair{std::move(*handle), alpha};
}

std::optional<ImageHandle> dds_to_engine_light_card_image(DdsBytes bytes, ImageStore& images, DdsSource from) {
    return single_level(bytes, images, TextureFormat::Rgba8UnormSrgb,
                        sampler(AddressMode::ClampToEdge, AddressMode::ClampToEdge, FilterMode::Nearest), from,
                        clear_light_card_fringe);
}

std::optional<ImageHandle> dds_to_engine_mipmapped_image_addressed_with_format(DdsBytes bytes,
                                                                               ImageStore& images,
                                                                               std::uint32_t legacy_u,
                                                                               std::uint32_t legacy_v,
                                                                               TextureFormat format,
                                                                               DdsSource from) {
    if (!is_rgba8(format)) return std::nullopt;
    auto chain = yeln_dds::decode_dds_mipmap_chain_to_rgba(bytes);
    if (!chain) {
        warn_unusable(from, chain.error());
        return std::nullopt;
    }
    // The buffer holds the pixels of the whole chain, so the image is filled field by field with
    // its level count instead of through from_rgba8 as in single_level.
    engine::Image image;
    image.width = chain->width;
    image.height = chain->height;
    image.format = format;
    image.mip_level_count = chain->mip_count;
    image.data = std::move(chain->rgba);
    image.sampler = sampler(engine_address_mode(legacy_u), engine_address_mode(legacy_v), FilterMode::Linear);
    return store(std::move(image), images, from);
}

}  // namespace yeln_client::dds_images
