#pragma once
// The skin textures of the form UI as engine images, decoded once and kept for
// the whole run, with the pictures derived from them (sub-images, skill icons,
// damage digits, opaque crops, white-keyed overlays, nine-slice frames). Keys
// are upper-cased game paths; a derived picture appends its operation and
// numbers. A failed request leaves no entry and is tried again next time.

#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"

#include "engine/assets/assets.hpp"
#include "engine/render/image.hpp"
#include "yeln_archive/catalog.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace yeln_dfm_client::skin::atlas_cache {

using ImageHandle = engine::Handle<engine::Image>;
using Catalog = yeln_archive::catalog::LpqCatalog;
using ImageStore = engine::Assets<engine::Image>;

// Pictures made at a node's size (nine-slice frames, captions) are made at
// most this many pixels a side and stretched beyond: real forms are a screen
// wide, and a hostile Width must not ask for gigabytes.
inline constexpr std::uint32_t MAX_RUNTIME_IMAGE_SIDE = 4096;

inline constexpr std::string_view HURT_DIGIT_PATH = "INTERFACE\\GCGENERAL\\HURTDIGIT.DDS";

// RGBA 8-bit sRGB, one layer, CPU pixels kept, nearest filtering and
// clamp-to-edge: the form of every picture the form UI makes at run time.
engine::Image build_rgba_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels);

struct CropRect {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

std::vector<std::uint8_t> crop_rgba(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                    const CropRect& rect);
std::vector<std::uint8_t> scale_rgba_nearest(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                             std::uint32_t source_height, std::uint32_t target_width,
                                             std::uint32_t target_height);
void unpremultiply_rgba(std::span<std::uint8_t> pixels);

// Form skin sheets store their alpha compressed; this is the raise applied to
// them on decode.
std::uint8_t raise_form_sheet_alpha(std::uint8_t alpha);
bool is_form_sheet_key(std::string_view upper_key);

class DfmAtlasCache {
  public:
    bool is_loaded(std::string_view path) const;
    // (1, 1) when nothing is cached under the path.
    std::pair<std::uint32_t, std::uint32_t> dimensions(std::string_view path) const;
    // Whole textures only; nothing for derived keys.
    std::optional<std::span<const std::uint8_t>> rgba_pixels(std::string_view path) const;

    std::optional<ImageHandle> load(std::string_view path, const Catalog& catalog, ImageStore& images);
    std::optional<ImageHandle> load_subimage_scaled(std::string_view path, const Catalog& catalog, ImageStore& images,
                                                    std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                                    std::uint32_t height, std::uint32_t target_width,
                                                    std::uint32_t target_height);
    std::optional<ImageHandle> load_premultiplied_subimage_scaled(std::string_view path, const Catalog& catalog,
                                                                  ImageStore& images, std::uint32_t x,
                                                                  std::uint32_t y, std::uint32_t width,
                                                                  std::uint32_t height, std::uint32_t target_width,
                                                                  std::uint32_t target_height);
    std::optional<ImageHandle> load_subimage_scaled_with_alpha_conversion(
        std::string_view path, const Catalog& catalog, ImageStore& images, std::uint32_t x, std::uint32_t y,
        std::uint32_t width, std::uint32_t height, std::uint32_t target_width, std::uint32_t target_height,
        bool premultiplied);
    std::optional<ImageHandle> load_skill_icon(std::uint32_t skill_id, bool primary_cell, const Catalog& catalog,
                                               ImageStore& images, std::uint32_t size);
    std::optional<ImageHandle> load_opaque_cropped(std::string_view path, const Catalog& catalog, ImageStore& images);
    std::optional<ImageHandle> load_white_keyed_overlay(std::string_view path, const Catalog& catalog,
                                                        ImageStore& images);
    std::optional<ImageHandle> load_white_keyed_overlay_cropped_scaled(std::string_view path, const Catalog& catalog,
                                                                       ImageStore& images, std::uint32_t target_width,
                                                                       std::uint32_t target_height);
    std::optional<ImageHandle> load_hurt_digit_glyph(std::uint32_t style, std::uint32_t glyph, const Catalog& catalog,
                                                     ImageStore& images, std::uint32_t target_width,
                                                     std::uint32_t target_height);
    // Needs the texture's pixels from an earlier load; reads no file.
    std::optional<ImageHandle> load_runtime_nine_slice(std::string_view path,
                                                       const nine_slice_compositor::NineSliceSpec& slices,
                                                       ImageStore& images);

    std::size_t entry_count() const { return handles_.size(); }

  private:
    std::optional<ImageHandle> cached(const std::string& key) const;
    ImageHandle store(const std::string& key, ImageStore& images, std::uint32_t width, std::uint32_t height,
                      std::vector<std::uint8_t> pixels);
    // The texture's size and pixels, loading it first when needed.
    struct Texture {
        std::uint32_t width, height;
        std::span<const std::uint8_t> pixels;
    };
    std::optional<Texture> texture(std::string_view path, const Catalog& catalog, ImageStore& images);
    std::optional<Texture> cached_texture(const std::string& key) const;
    std::optional<std::vector<std::uint8_t>> white_keyed(std::string_view path, const Catalog& catalog,
                                                          ImageStore& images, Texture& tex);

    std::unordered_map<std::string, ImageHandle> handles_;
    std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>> sizes_;
    std::unordered_map<std::string, std::vector<std::uint8_t>> pixels_;
};

}  // namespace yeln_dfm_client::skin::atlas_cache
