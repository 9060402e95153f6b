/*
 * Turns DDS sheets from the catalog into images and keeps their handles, so that repeated requests
 * do no work. A whole sheet is stored under its upper-cased path with handle, size and RGBA
 * pixels. Crops, scaled pieces, white-keyed overlays, digits and nine-slice pictures are computed
 * on the CPU from those pixels and stored under the path plus a suffix, with handle and size only.
 * The load functions look for their key first and build only on a miss. A failure stores nothing,
 * so the next call tries again. Nine-slice pictures need their sheet to be loaded beforehand.
 */
#include "yeln_dfm_client/skin/atlas_cache.hpp"

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "yeln_dds/dds.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace yeln_dfm_client::skin::atlas_cache {

namespace {

std::string upper(std::string_view path) { return engine::text::ascii_upper(path); }

// Bounds of the pixels with alpha above 8; nothing when there are none.
std::optional<CropRect> visible_bounds(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                       std::uint32_t height) {
    // The minimums start beyond the last column and row, so the first visible pixel replaces them.
    std::uint32_t min_x = width, min_y = height, max_x = 0, max_y = 0;
    bool any = false;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // The 3 selects the alpha byte. The index is computed in std::size_t so that large
            // sheets do not wrap at 32 bits; pixels beyond a short buffer count as invisible.
            const std::size_t i = (std::size_t{y} * width + x) * 4 + 3;
            if (i >= pixels.size() || pixels[i] <= 8) continue;
            any = true;
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
    if (!any) return std::nullopt;
    // Both ends are inclusive, hence the 1: visible columns 3 to 7 give x 3 and width 5.
    return CropRect{min_x, min_y, max_x - min_x + 1, max_y - min_y + 1};
}

std::uint32_t round_u32(float v) { return engine::saturating_round<std::uint32_t>(v); }

std::uint32_t at_least_one(std::uint32_t v) { return std::max<std::uint32_t>(v, 1); }

}  // namespace

// Takes over the pixel buffer. A caller that still needs the pixels has to pass a copy, as load
// does.
engine::Image build_rgba_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
    engine::Image image = engine::Image::from_rgba8(width, height, std::move(pixels), true);
    image.sampler = engine::gpu::SamplerDescriptor{.label = "form skin"};  // nearest, clamp-to-edge, lod 0..32
    image.render_world_only = false;
    return image;
}

// Copies the rectangle row by row into a buffer that has the size of the rectangle whatever the
// source holds; rows that could not be read stay transparent black.
std::vector<std::uint8_t> crop_rgba(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                    const CropRect& rect) {
    std::vector<std::uint8_t> out(std::size_t{rect.width} * rect.height * 4, 0);
    const std::size_t row_bytes = std::size_t{rect.width} * 4;
    for (std::uint32_t i = 0; i < rect.height; ++i) {
        // Byte offset of the row's first pixel: in a sheet 4 wide, x 2 and y 1 give (1 * 4 + 2) *
        // 4 = 24. The 64-bit type keeps the product from wrapping.
        const std::uint64_t start = ((std::uint64_t{rect.y} + i) * source_width + rect.x) * 4;
        // This tests the end of the buffer, not the end of the source row. A rectangle wider than
        // the sheet would pick up pixels of the next row, so callers must clamp it first.
        if (start + row_bytes > pixels.size()) continue;  // callers keep rectangles inside; stay safe anyway
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(start), row_bytes,
                    out.begin() + static_cast<std::ptrdiff_t>(i * row_bytes));
    }
    return out;
}

// Each target pixel takes one source pixel without blending, so colours and alpha values stay
// exactly as they were. The result has the target size even when the source is empty; it is then
// fully transparent.
std::vector<std::uint8_t> scale_rgba_nearest(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                             std::uint32_t source_height, std::uint32_t target_width,
                                             std::uint32_t target_height) {
    std::vector<std::uint8_t> out(std::size_t{target_width} * target_height * 4, 0);
    if (source_width == 0 || source_height == 0 || target_width == 0) return out;
    for (std::uint32_t i = 0; i < target_height; ++i) {
        // Rounds down, so the index stays below the source height: from 2 to 4 rows the sources
        // are 0, 0, 1, 1, and from 4 to 2 they are 0 and 2.
        const std::uint64_t sy = std::uint64_t{i} * source_height / target_height;
        for (std::uint32_t j = 0; j < target_width; ++j) {
            const std::uint64_t sx = std::uint64_t{j} * source_width / target_width;
            const std::uint64_t si = (sy * source_width + sx) * 4;
            if (si + 4 > pixels.size()) continue;
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(si), 4,
                        out.begin() + static_cast<std::ptrdiff_t>((std::size_t{i} * target_width + j) * 4));
        }
    }
    return out;
}

// Divides the colours by the alpha, in place. With alpha 128 a colour of 64 becomes (64 * 255 +
// 64) / 128 = 128; the a / 2 makes the division round to nearest. Fully transparent pixels become
// black, which avoids a division by zero, and a colour above its alpha is capped at 255.
void unpremultiply_rgba(std::span<std::uint8_t> pixels) {
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        const std::uint32_t a = pixels[i + 3];
        if (a == 255) continue;
        for (std::size_t c = 0; c < 3; ++c)
            pixels[i + c] = a == 0 ? 0
                                   : static_cast<std::uint8_t>(
                                         std::min<std::uint32_t>((pixels[i + c] * 255u + a / 2) / a, 255));
    }
}

// Makes faint pixels more opaque but leaves values up to 16 alone, so the nearly invisible ones
// stay so. Alpha 17 gives 42 + 40 = 82, and from 86 on the cap makes the result 255.
std::uint8_t raise_form_sheet_alpha(std::uint8_t alpha) {
    if (alpha <= 16) return alpha;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(5u * alpha / 2, 215) + 40);
}

// Expects an upper-cased key and looks at the part after the last backslash: "UI\GCFORMIMG2.DDS"
// qualifies. Without a backslash the whole key is compared.
bool is_form_sheet_key(std::string_view upper_key) {
    const auto slash = upper_key.rfind('\\');
    const std::string_view name = slash == std::string_view::npos ? upper_key : upper_key.substr(slash + 1);
    return name == "GCFORM.DDS" || name.starts_with("GCFORMIMG");
}

// Only looks the path up in any letter case; it does not load anything.
bool DfmAtlasCache::is_loaded(std::string_view path) const { return handles_.contains(upper(path)); }

// A sheet that is not loaded reports 1 by 1 instead of an error, so use is_loaded to tell the two
// cases apart.
std::pair<std::uint32_t, std::uint32_t> DfmAtlasCache::dimensions(std::string_view path) const {
    const auto it = sizes_.find(upper(path));
    return it == sizes_.end() ? std::pair<std::uint32_t, std::uint32_t>{1, 1} : it->second;
}

// The span points into the cache's own buffer and holds only while that entry stays unchanged.
// Pixels of form sheets already have their raised alpha.
std::optional<std::span<const std::uint8_t>> DfmAtlasCache::rgba_pixels(std::string_view path) const {
    const auto it = pixels_.find(upper(path));
    if (it == pixels_.end()) return std::nullopt;
    return std::span<const std::uint8_t>(it->second);
}

// Expects the finished key, upper-cased and with its suffix; unlike the public lookups it does not
// convert a path.
std::optional<ImageHandle> DfmAtlasCache::cached(const std::string& key) const {
    const auto it = handles_.find(key);
    if (it == handles_.end()) return std::nullopt;
    return it->second;
}

// Hands the picture to the image store and records handle and size together under one key. The
// pixels are moved into the image and not kept; load adds them to `pixels_` itself.
ImageHandle DfmAtlasCache::store(const std::string& key, ImageStore& images, std::uint32_t width,
                                 std::uint32_t height, std::vector<std::uint8_t> pixels) {
    ImageHandle handle = images.add(build_rgba_image(width, height, std::move(pixels)));
    handles_.insert_or_assign(key, handle);
    sizes_.insert_or_assign(key, std::pair{width, height});
    return handle;
}

// Loads a whole sheet once. The key is upper-cased, so paths that differ only in letter case share
// an entry, while the catalog receives the path as the caller wrote it.
std::optional<ImageHandle> DfmAtlasCache::load(std::string_view path, const Catalog& catalog, ImageStore& images) {
    const std::string key = upper(path);
    if (auto hit = cached(key)) return hit;
    // An unreadable file returns without a warning; only a file that is there but does not decode
    // is reported.
    const auto bytes = catalog.read_file_by_path(path);
    if (!bytes) return std::nullopt;
    auto decoded = yeln_dds::decode_dds_to_rgba(*bytes);
    if (!decoded) {
        // Asked for again each frame while the form shows: said once.
        catalog.warn_unusable(path, decoded.error());
        return std::nullopt;
    }
    std::vector<std::uint8_t> pixels = std::move(decoded->rgba);
    // Done before the pixels are uploaded and kept, so every picture cut from the sheet carries
    // the raised alpha and none of them has to apply it again.
    if (is_form_sheet_key(key))
        for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = raise_form_sheet_alpha(pixels[i]);
    // The pixels are passed as a copy here, because the next line moves the original into the
    // cache. Swapping the two lines would upload an empty buffer.
    ImageHandle handle = store(key, images, decoded->width, decoded->height, pixels);
    pixels_.insert_or_assign(key, std::move(pixels));
    return handle;
}

// Needs both a size and pixels, so it finds whole sheets but not the derived pictures, which have
// no entry in `pixels_`.
std::optional<DfmAtlasCache::Texture> DfmAtlasCache::cached_texture(const std::string& key) const {
    const auto size = sizes_.find(key);
    const auto px = pixels_.find(key);
    if (size == sizes_.end() || px == pixels_.end()) return std::nullopt;
    return Texture{size->second.first, size->second.second, px->second};
}

// Makes sure the sheet is loaded, then returns its size and pixels for cutting.
std::optional<DfmAtlasCache::Texture> DfmAtlasCache::texture(std::string_view path, const Catalog& catalog,
                                                             ImageStore& images) {
    if (!load(path, catalog, images)) return std::nullopt;
    return cached_texture(upper(path));
}

// Cuts and scales without touching the colours. Use the premultiplied variant for sheets whose
// colours are already multiplied by their alpha.
std::optional<ImageHandle> DfmAtlasCache::load_subimage_scaled(std::string_view path, const Catalog& catalog,
                                                               ImageStore& images, std::uint32_t x, std::uint32_t y,
                                                               std::uint32_t width, std::uint32_t height,
                                                               std::uint32_t target_width,
                                                               std::uint32_t target_height) {
    return load_subimage_scaled_with_alpha_conversion(path, catalog, images, x, y, width, height, target_width,
                                                      target_height, false);
}

// The same cut, but the piece is converted to straight alpha. The cached sheet keeps its
// premultiplied pixels.
std::optional<ImageHandle> DfmAtlasCache::load_premultiplied_subimage_scaled(
    std::string_view path, const Catalog& catalog, ImageStore& images, std::uint32_t x, std::uint32_t y,
    std::uint32_t width, std::uint32_t height, std::uint32_t target_width, std::uint32_t target_height) {
    return load_subimage_scaled_with_alpha_conversion(path, catalog, images, x, y, width, height, target_width,
                                                      target_height, true);
}

// Clamps the rectangle to the sheet, cuts it, converts it if asked and scales it to the target
// size.
std::optional<ImageHandle> DfmAtlasCache::load_subimage_scaled_with_alpha_conversion(
    std::string_view path, const Catalog& catalog, ImageStore& images, std::uint32_t x, std::uint32_t y,
    std::uint32_t width, std::uint32_t height, std::uint32_t target_width, std::uint32_t target_height,
    bool premultiplied) {
    // All arguments that affect the pixels are in the key, the conversion included; otherwise the
    // two variants would return each other's picture. A plain cut reads like
    // "A.DDS#SUB:0:0:40:40:20:20".
    const std::string key = fmt::format("{}#SUB:{}{}:{}:{}:{}:{}:{}", upper(path), premultiplied ? "STRAIGHT_ALPHA:" : "",
                                        x, y, width, height, target_width, target_height);
    if (auto hit = cached(key)) return hit;
    const auto tex = texture(path, catalog, images);
    if (!tex) return std::nullopt;
    const std::uint32_t W = tex->width, H = tex->height;
    // In a sheet 100 wide, x 80 with width 40 is cut down to 20. An origin outside the sheet gives
    // a width or height of 0, with the origin moved to the last pixel so that W - 1 never wraps on
    // an empty sheet.
    const CropRect rect{std::min(x, W == 0 ? 0 : W - 1), std::min(y, H == 0 ? 0 : H - 1),
                        x < W ? std::min(width, W - x) : 0, y < H ? std::min(height, H - y) : 0};
    std::vector<std::uint8_t> piece = crop_rgba(tex->pixels, W, rect);
    if (premultiplied) unpremultiply_rgba(piece);
    // A target of no pixels still makes a picture: one pixel on that side.
    const std::uint32_t tw = at_least_one(target_width), th = at_least_one(target_height);
    // A clamped piece is stretched to the full target size, and an empty one becomes a transparent
    // picture of that size.
    if (rect.width != tw || rect.height != th) piece = scale_rgba_nearest(piece, rect.width, rect.height, tw, th);
    return store(key, images, tw, th, std::move(piece));
}

// Looks in the update folder first and in the ordinary one second, so an updated icon hides the
// old one. The result is `size` pixels on each side.
std::optional<ImageHandle> DfmAtlasCache::load_skill_icon(std::uint32_t skill_id, bool primary_cell,
                                                          const Catalog& catalog, ImageStore& images,
                                                          std::uint32_t size) {
    const std::string file = fmt::format("{}.DDS", skill_id);
    std::string path = "ICONSUPDATE\\SKILLS\\" + file;
    if (!load(path, catalog, images)) {
        path = "ICONS\\SKILLS\\" + file;
        if (!load(path, catalog, images)) return std::nullopt;
    }
    // The load above succeeded, so this is the sheet's real width and not the 1 by 1 placeholder.
    const std::uint32_t W = dimensions(path).first;
    // Sheets 80 or more wide hold the learned and the unlearned cell side by side.
    const std::uint32_t x = primary_cell || W < 80 ? 0 : 40;
    // A sheet narrower than 40 is used over its full width. A height below 40 is clamped inside
    // the call.
    return load_subimage_scaled(path, catalog, images, x, 0, std::min<std::uint32_t>(W, 40), 40, size, size);
}

// Cuts the sheet down to the smallest rectangle around its visible pixels and keeps its size
// unscaled. The alpha values inside the rectangle are copied as they are, so faint pixels there
// stay faint.
std::optional<ImageHandle> DfmAtlasCache::load_opaque_cropped(std::string_view path, const Catalog& catalog,
                                                              ImageStore& images) {
    const std::string base = upper(path);
    const std::string key = base + "#OPAQUE";
    if (auto hit = cached(key)) return hit;
    if (!pixels_.contains(base) && !load(path, catalog, images)) return std::nullopt;
    const auto tex = cached_texture(base);
    // Empty sheets and sheets without a visible pixel give no picture, as there is no rectangle to
    // cut.
    if (!tex || tex->width == 0 || tex->height == 0) return std::nullopt;
    const auto bounds = visible_bounds(tex->pixels, tex->width, tex->height);
    if (!bounds) return std::nullopt;
    return store(key, images, bounds->width, bounds->height, crop_rgba(tex->pixels, tex->width, *bounds));
}

// Returns a copy of the sheet in which nearly white pixels are transparent, and fills `tex` with
// the size and pixels of the source. The change is made on the copy because the cached pixels also
// serve the other pictures. On failure `tex` is left as it was.
std::optional<std::vector<std::uint8_t>> DfmAtlasCache::white_keyed(std::string_view path, const Catalog& catalog,
                                                                     ImageStore& images, Texture& tex) {
    const auto loaded = texture(path, catalog, images);
    if (!loaded) return std::nullopt;
    tex = *loaded;
    std::vector<std::uint8_t> out(tex.pixels.begin(), tex.pixels.end());
    // All three colours must reach 232: (240, 235, 232) turns transparent, (255, 255, 231) stays.
    // Only the alpha changes, the colour bytes remain.
    for (std::size_t i = 0; i + 4 <= out.size(); i += 4)
        if (out[i + 3] != 0 && out[i] >= 232 && out[i + 1] >= 232 && out[i + 2] >= 232) out[i + 3] = 0;
    return out;
}

// Keeps the full sheet size, so positions in the overlay match those in the sheet.
std::optional<ImageHandle> DfmAtlasCache::load_white_keyed_overlay(std::string_view path, const Catalog& catalog,
                                                                   ImageStore& images) {
    const std::string key = upper(path) + "#WHITE_KEYED_OVERLAY";
    if (auto hit = cached(key)) return hit;
    Texture tex{};
    auto keyed = white_keyed(path, catalog, images, tex);
    if (!keyed) return std::nullopt;
    return store(key, images, tex.width, tex.height, std::move(*keyed));
}

// Keys out the white, trims the empty border and scales the rest to the target. The proportions
// are not kept: the trimmed piece fills both sides of the target.
std::optional<ImageHandle> DfmAtlasCache::load_white_keyed_overlay_cropped_scaled(std::string_view path,
                                                                                  const Catalog& catalog,
                                                                                  ImageStore& images,
                                                                                  std::uint32_t target_width,
                                                                                  std::uint32_t target_height) {
    const std::string key = fmt::format("{}#WHITE_KEYED_OVERLAY_CROPPED:{}:{}", upper(path), target_width, target_height);
    if (auto hit = cached(key)) return hit;
    Texture tex{};
    auto keyed = white_keyed(path, catalog, images, tex);
    if (!keyed || tex.width == 0 || tex.height == 0) return std::nullopt;
    // The bounds come from the keyed copy, so a white margin is trimmed as well; in the original
    // sheet it would still count as visible.
    const auto bounds = visible_bounds(*keyed, tex.width, tex.height);
    if (!bounds) return std::nullopt;
    const std::uint32_t tw = at_least_one(target_width), th = at_least_one(target_height);
    auto scaled = scale_rgba_nearest(crop_rgba(*keyed, tex.width, *bounds), bounds->width, bounds->height, tw, th);
    return store(key, images, tw, th, std::move(scaled));
}

// Cuts one glyph out of the digit sheet, with `style` choosing the row and half and `glyph` the
// column, and scales it to the target.
std::optional<ImageHandle> DfmAtlasCache::load_hurt_digit_glyph(std::uint32_t style, std::uint32_t glyph,
                                                                const Catalog& catalog, ImageStore& images,
                                                                std::uint32_t target_width,
                                                                std::uint32_t target_height) {
    const std::string key = fmt::format("{}#HURTDIGIT:{}:{}:{}x{}", HURT_DIGIT_PATH, style, glyph, target_width, target_height);
    if (auto hit = cached(key)) return hit;
    const auto tex = texture(HURT_DIGIT_PATH, catalog, images);
    if (!tex || tex->width == 0 || tex->height == 0) return std::nullopt;
    const std::uint32_t W = tex->width, H = tex->height;
    // Cells are fractions of the sheet, so a sheet of another resolution still works. At 256 by
    // 256 a cell is 10 wide and 20 high, and the halves begin at 128. The minimum of 1 keeps a
    // tiny sheet from giving empty cells.
    const std::uint32_t cw = std::max<std::uint32_t>(round_u32(static_cast<float>(W) * 0.0390625f), 1);
    const std::uint32_t ch = std::max<std::uint32_t>(round_u32(static_cast<float>(H) * 0.078125f), 1);
    const std::uint32_t hw = round_u32(static_cast<float>(W) * 0.5f);
    const std::uint32_t hh = round_u32(static_cast<float>(H) * 0.5f);
    // Bit 3 picks the right half, bits 4 and up the lower half, bits 0 to 2 the row.
    const std::uint32_t x = ((style & 8u ? hw : 0u) + glyph * cw) % W;
    // At 256 by 256, style 10 is 8 + 2, the right half and row 2, so glyph 3 lies at x 128 + 30 =
    // 158 and y 40. The remainders wrap large styles and glyphs back into the sheet, which also
    // keeps W - x and H - y above zero.
    const std::uint32_t y = (hh * (style >> 4) + ch * (style & 7u)) % H;
    // A cell that starts near the edge is cut off there instead of running into the next row.
    const CropRect rect{x, y, std::min(cw, W - x), std::min(ch, H - y)};
    std::vector<std::uint8_t> piece = crop_rgba(tex->pixels, W, rect);
    const std::uint32_t tw = at_least_one(target_width), th = at_least_one(target_height);
    if (rect.width != tw || rect.height != th) piece = scale_rgba_nearest(piece, rect.width, rect.height, tw, th);
    return store(key, images, tw, th, std::move(piece));
}

// Composes a framed picture from a sheet already in the cache. There is no catalog argument, so an
// unloaded sheet gives nullopt; load it first.
std::optional<ImageHandle> DfmAtlasCache::load_runtime_nine_slice(std::string_view path,
                                                                  const nine_slice_compositor::NineSliceSpec& slices,
                                                                  ImageStore& images) {
    const std::string base = upper(path);
    // The key names the source position, the borders, the centre and the target size, so each
    // combination gets its own picture.
    const std::string key =
        fmt::format("{}#NINE_SLICE:{}:{}:{}:{}:{}:{}:{}:{}:{}x{}", base, slices.source_x, slices.source_y, slices.left,
                    slices.right, slices.top, slices.bottom, slices.center_width, slices.center_height, slices.width, slices.height);
    if (auto hit = cached(key)) return hit;
    const auto tex = cached_texture(base);
    if (!tex) return std::nullopt;
    const std::uint32_t w = at_least_one(slices.width), h = at_least_one(slices.height);
    return store(key, images, w, h, nine_slice_compositor::compose_nine_slice(tex->pixels, tex->width, tex->height, slices));
}

}  // namespace yeln_dfm_client::skin::atlas_cache
