/*
 * Builds the HUD's experience bar and its combined portrait, HP and MP image in software, one RGBA
 * pixel at a time. Textures are found by trying a list of candidate paths and are kept decoded in
 * DecodedTextureCache, so repeated builds can reuse them. Each builder starts from a transparent
 * canvas, blends its layers from back to front with put_over, and hands the finished pixels to
 * build_rgba_image. A missing essential texture gives no image, while a missing optional one only
 * drops its layer.
 */
#include "yeln_dfm_client/controller/hud_compositor.hpp"

#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace yeln_dfm_client::controller::hud_compositor {

namespace {

using skin::nine_slice_compositor::put_over;

std::string upper(std::string_view path) { return engine::text::ascii_upper(path); }

struct Texel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The texture laid over the whole canvas, nearest texel.
Texel stretched(const DecodedDdsImage& tex, std::uint32_t x, std::uint32_t y, std::uint32_t W, std::uint32_t H) {
    const std::uint64_t tw = tex.width, th = tex.height;
    // Products are taken in 64 bits before dividing, so W and H must not be zero. With a texture 4
    // wide on a canvas 8 wide, x 5 reads column 5 * 4 / 8 = 2.
    const std::uint64_t tx = std::min<std::uint64_t>(tw == 0 ? 0 : tw - 1, std::uint64_t{x} * tw / W);
    const std::uint64_t ty = std::min<std::uint64_t>(th == 0 ? 0 : th - 1, std::uint64_t{y} * th / H);
    const std::uint64_t i = (ty * tw + tx) * 4;
    // An empty texture or a pixel buffer shorter than its stated size reads as transparent.
    if (i + 4 > tex.rgba.size()) return {};
    return {tex.rgba[i], tex.rgba[i + 1], tex.rgba[i + 2], tex.rgba[i + 3]};
}

// Three RGB stops for the top, middle and bottom of each bar. bar_row_colour picks the set with
// its hp flag, so MP has to stay first.
constexpr std::array<std::array<std::array<float, 3>, 3>, 2> BAR_STOPS = {{
    {{{84, 194, 255}, {11, 104, 240}, {3, 31, 130}}},  // MP
    {{{255, 89, 66}, {220, 13, 8}, {120, 0, 0}}},      // HP
}};

// The bar is cut into this many strips, each showing the same texture cell. The cell width and
// height below cap how much of the texture, from its top left corner, a strip samples.
constexpr std::uint32_t EXP_STRIPS = 27;
constexpr std::uint32_t EXP_CELL_WIDTH = 51;
constexpr std::uint32_t EXP_CELL_HEIGHT = 11;

}  // namespace

// Returns the first candidate that is cached or decodes, with keys upper-cased so that spelling by
// case shares an entry. Failures are not remembered, so a missing earlier path is read again
// before a later cached one is found. The pointer refers into entries_, and build_hp_mp_image
// holds several across further lookups, so the container must not move its values when it grows.
const DecodedDdsImage* DecodedTextureCache::get_or_decode(const Catalog& catalog,
                                                          std::span<const std::string> candidates) {
    for (const std::string& candidate : candidates) {
        std::string key = upper(candidate);
        if (const auto it = entries_.find(key); it != entries_.end()) return &it->second;
        const auto bytes = catalog.read_file_by_path(candidate);
        if (!bytes) continue;
        auto decoded = yeln_dds::decode_dds_to_rgba(*bytes);
        if (!decoded) {
            catalog.warn_unusable(candidate, decoded.error());
            continue;
        }
        return &entries_.insert_or_assign(std::move(key), std::move(*decoded)).first->second;
    }
    return nullptr;
}

// Order matters: the first usable path wins, so the most specific folder is tried before the bare
// name.
std::vector<std::string> hud_texture_candidates(std::string_view name) {
    return {"INTERFACE\\GCGENERAL\\" + std::string(name), "INTERFACE\\" + std::string(name), std::string(name)};
}

std::vector<std::string> portrait_candidates(std::string_view portrait_path) {
    const std::string_view trimmed = engine::text::trim_ascii(portrait_path);
    // A blank path gives no candidates, so the lookup finds nothing and the fallback portrait is
    // used.
    if (trimmed.empty()) return {};
    std::string path(trimmed);
    std::replace(path.begin(), path.end(), '/', '\\');
    const auto slash = path.rfind('\\');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string stem = file;
    if (stem.ends_with(".DDS") || stem.ends_with(".dds")) stem.resize(stem.size() - 4);
    const std::array<std::string, 7> all = {path,
                                            "INTERFACE\\GCGENERAL\\" + file,
                                            "INTERFACE\\GCGENERAL\\" + stem + ".DDS",
                                            "MESH\\BEING\\TEX\\" + file,
                                            "MESH\\BEING\\TEX\\" + stem + ".DDS",
                                            file,
                                            stem + ".DDS"};
    // Only neighbouring repeats are dropped. FACE.DDS shrinks from seven entries to four, with the
    // bare name still both first and last; the second only costs another lookup.
    std::vector<std::string> out;
    for (const auto& c : all)
        if (out.empty() || out.back() != c) out.push_back(c);
    return out;
}

// Gives the first row to paint, counted from the top, so bars fill upwards. A value of 0.25 at
// height 40 gives row 30, leaving rows 30 to 39 filled. Zero, negative and NaN values give the
// full height, which paints nothing.
std::uint32_t first_filled_row(float value, std::uint32_t height) {
    if (value > 1.0f) return 0;
    const float v = value > 0.0f ? value : 0.0f;
    return engine::saturating_round<std::uint32_t>((1.0f - v) * static_cast<float>(height));
}

std::array<std::uint8_t, 3> bar_row_colour(bool hp, std::uint32_t y, std::uint32_t height) {
    // Dividing by height - 1 lets the last row reach the final stop exactly; a height below 2
    // would divide by zero or wrap, so it uses the top colour.
    const float t = height >= 2 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f;
    const auto& stops = BAR_STOPS[hp ? 1 : 0];
    const bool upper_half = t < 0.5f;
    const auto& from = upper_half ? stops[0] : stops[1];
    const auto& to = upper_half ? stops[1] : stops[2];
    // Rescales each half to run from 0 to 1. Row 1 of height 5 has t 0.25 and k 0.5, so HP green
    // is 89 + (13 - 89) * 0.5 = 51.
    const float k = upper_half ? 2.0f * t : 2.0f * (t - 0.5f);
    std::array<std::uint8_t, 3> out{};
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>(
            std::clamp<std::int64_t>(engine::saturating_round<std::int64_t>(from[c] + (to[c] - from[c]) * k), 0, 255));
    return out;
}

// Gives the pixel's angle around the canvas centre as a share of a full turn. Passing dx first to
// atan2 puts zero at the bottom centre; the right edge is then 0.25, the top 0.5 and the left
// 0.75. Half a pixel is added so that pixel centres are measured.
float sweep_fraction(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    constexpr float TURN = 6.2831855f;
    const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(width) / 2.0f;
    const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(height) / 2.0f;
    float angle = std::fmod(std::atan2(dx, dy), TURN);
    if (angle < 0.0f) angle += TURN;
    return angle / TURN;
}

// Returns a copy, so the caller's texture does not depend on the cache entry staying in place.
std::optional<DecodedDdsImage> exp_bar_texture(const Catalog& catalog, DecodedTextureCache& cache,
                                               std::string_view variant) {
    const auto candidates = hud_texture_candidates("GCEXPBAR" + std::string(variant) + ".DDS");
    const DecodedDdsImage* tex = cache.get_or_decode(catalog, candidates);
    if (!tex) return std::nullopt;
    return *tex;
}

void paint_scaled_exp_strip(std::span<std::uint8_t> canvas, std::uint32_t canvas_width, std::uint32_t strip_x,
                            std::uint32_t strip_width, std::uint32_t canvas_height, const DecodedDdsImage& texture,
                            std::uint32_t cell_width_limit, std::uint32_t cell_height_limit) {
    // Must precede the subtraction below, which would wrap for a strip starting past the right
    // edge.
    if (strip_x >= canvas_width) return;
    const std::uint64_t c = std::min(canvas_width - strip_x, strip_width);
    if (c == 0) return;
    const std::uint64_t tw = texture.width;
    const std::uint64_t sw = std::min<std::uint64_t>(std::max<std::uint64_t>(texture.width, 1),
                                                      std::max<std::uint32_t>(cell_width_limit, 1));
    const std::uint64_t sh = std::min<std::uint64_t>(std::max<std::uint64_t>(texture.height, 1),
                                                      std::max<std::uint32_t>(cell_height_limit, 1));
    for (std::uint64_t i = 0; i < canvas_height; ++i) {
        const std::uint64_t ty = i * sh / canvas_height;
        for (std::uint64_t j = 0; j < c; ++j) {
            // The cell is squeezed into the strip rather than cropped: with a cell 51 wide and 4
            // pixels to fill, the columns read are 0, 12, 25 and 38.
            const std::uint64_t tx = j * sw / c;
            // Rows step by the full texture width, not the capped cell width, because the cell is
            // a corner of a larger image.
            const std::uint64_t si = (ty * tw + tx) * 4;
            const std::uint64_t di = (i * canvas_width + strip_x + j) * 4;
            if (si + 4 > texture.rgba.size() || di + 4 > canvas.size()) continue;
            put_over(canvas.data() + di, texture.rgba[si], texture.rgba[si + 1], texture.rgba[si + 2],
                     texture.rgba[si + 3]);
        }
    }
}

std::optional<engine::Image> build_exp_bar_image(const Catalog& catalog, DecodedTextureCache& cache,
                                                 std::uint32_t width, std::uint32_t height, float fraction) {
    const auto background = exp_bar_texture(catalog, cache, "A");
    const auto fill = exp_bar_texture(catalog, cache, "B");
    if (!background && !fill) return std::nullopt;
    const std::uint32_t W = std::max<std::uint32_t>(width, 1), H = std::max<std::uint32_t>(height, 1);
    std::vector<std::uint8_t> canvas(std::size_t{W} * H * 4, 0);
    // Neighbouring strips share their boundary, so rounding leaves no gap or overlap. At a width
    // of 100, strip 0 covers 0 to 2 and strip 1 covers 3 to 6. Below 27 pixels some strips are
    // empty and get skipped.
    const auto strip_start = [W](std::uint64_t k) { return static_cast<std::uint32_t>(k * W / EXP_STRIPS); };

    if (background)
        for (std::uint32_t k = 0; k < EXP_STRIPS; ++k) {
            const std::uint32_t start = strip_start(k), end = strip_start(k + 1);
            if (end > start)
                paint_scaled_exp_strip(canvas, W, start, end - start, H, *background, EXP_CELL_WIDTH, EXP_CELL_HEIGHT);
        }
    // NaN needs its own test because clamp would pass it through to the rounding.
    const float share = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    const std::uint32_t filled = engine::saturating_round<std::uint32_t>(static_cast<float>(W) * share);
    if (fill && filled > 0)
        for (std::uint32_t k = 0; k < EXP_STRIPS; ++k) {
            // The last strip is cut at the fill edge. At width 270 and half full, 135 pixels are
            // filled, so strip 13 runs from 130 to 135 instead of 140.
            const std::uint32_t start = strip_start(k), end = std::min(strip_start(k + 1), filled);
            if (start < filled && end > start)
                paint_scaled_exp_strip(canvas, W, start, end - start, H, *fill, EXP_CELL_WIDTH, EXP_CELL_HEIGHT);
        }
    return skin::atlas_cache::build_rgba_image(W, H, std::move(canvas));
}

// Layers go on as portrait, bars, cover and fury, and that order decides what hides what. The
// cover and bar mask are required; without either there is no image. The portrait needs both a
// picture and its mask, and the fury layer needs a value and its texture.
std::optional<engine::Image> build_hp_mp_image(const Catalog& catalog, DecodedTextureCache& cache,
                                               std::uint32_t width, std::uint32_t height, float hp, float mp,
                                               std::optional<float> fury,
                                               std::optional<std::string_view> portrait_path,
                                               const DecodedDdsImage* fallback_portrait) {
    const DecodedDdsImage* cover = cache.get_or_decode(catalog, hud_texture_candidates("GCHPCOVER.DDS"));
    const DecodedDdsImage* bar_mask = cache.get_or_decode(catalog, hud_texture_candidates("GCHPMASK.DDS"));
    const DecodedDdsImage* portrait_mask = cache.get_or_decode(catalog, hud_texture_candidates("GCPORTRAITMASK.DDS"));
    if (!portrait_mask)
        std::fputs("[HUD] WARNING: Portrait mask not found at any candidate path. Portrait area will be empty.\n",
                   stderr);
    const DecodedDdsImage* fury_tex = fury ? cache.get_or_decode(catalog, hud_texture_candidates("GCFURY.DDS")) : nullptr;
    const DecodedDdsImage* portrait = nullptr;
    if (portrait_path) portrait = cache.get_or_decode(catalog, portrait_candidates(*portrait_path));
    if (!portrait) portrait = fallback_portrait;
    if (!cover || !bar_mask) return std::nullopt;

    const std::uint32_t W = std::max<std::uint32_t>(width, 1), H = std::max<std::uint32_t>(height, 1);
    std::vector<std::uint8_t> a(std::size_t{W} * H * 4, 0);
    const auto at = [W](std::vector<std::uint8_t>& canvas, std::uint32_t x, std::uint32_t y) {
        return canvas.data() + (std::size_t{y} * W + x) * 4;
    };

    if (portrait && portrait_mask)
        for (std::uint32_t y = 0; y < H; ++y)
            for (std::uint32_t x = 0; x < W; ++x) {
                const Texel p = stretched(*portrait, x, y, W, H);
                const Texel m = stretched(*portrait_mask, x, y, W, H);
                // The mask's alpha scales the portrait's own: 200 under a mask of 128 gives 200 *
                // 128 / 255 = 100.
                put_over(at(a, x, y), p.r, p.g, p.b, static_cast<std::uint8_t>(p.a * std::uint32_t{m.a} / 255));
            }

    // The bars get their own canvas so the mask can cut their alpha before they are blended over
    // the portrait.
    std::vector<std::uint8_t> b(a.size(), 0);
    // HP takes the left half and the middle column of an odd width: 101 columns split into 51 for
    // HP and 50 for MP.
    const std::uint32_t split = std::max<std::uint32_t>((W + 1) / 2, 1);
    const std::uint32_t hp_row = first_filled_row(hp, H), mp_row = first_filled_row(mp, H);
    for (std::uint32_t y = 0; y < H; ++y) {
        const auto hp_colour = bar_row_colour(true, y, H), mp_colour = bar_row_colour(false, y, H);
        for (std::uint32_t x = 0; x < W; ++x) {
            const bool hp_side = x < split;
            // Rows above the fill level keep alpha 0, so the mask pass below leaves them
            // transparent.
            if (y < (hp_side ? hp_row : mp_row)) continue;
            const auto& colour = hp_side ? hp_colour : mp_colour;
            std::uint8_t* px = at(b, x, y);
            px[0] = colour[0], px[1] = colour[1], px[2] = colour[2], px[3] = 255;
        }
    }
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            std::uint8_t* px = at(b, x, y);
            px[3] = static_cast<std::uint8_t>(stretched(*bar_mask, x, y, W, H).a * std::uint32_t{px[3]} / 255);
            put_over(at(a, x, y), px[0], px[1], px[2], px[3]);
        }

    // Drawn after the bars so that opaque parts of the frame cover their edges.
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            const Texel c = stretched(*cover, x, y, W, H);
            put_over(at(a, x, y), c.r, c.g, c.b, c.a);
        }

    if (fury_tex && fury) {
        const float u = std::isnan(*fury) ? 0.0f : std::clamp(*fury, 0.0f, 1.0f);
        if (u > 0.0f)
            for (std::uint32_t y = 0; y < H; ++y)
                for (std::uint32_t x = 0; x < W; ++x) {
                    // A full gauge skips the angle test, so rounding near a whole turn cannot
                    // leave a pixel out. At 0.25 only the lower right quarter is painted.
                    if (u < 1.0f && sweep_fraction(x, y, W, H) > u) continue;
                    const Texel f = stretched(*fury_tex, x, y, W, H);
                    put_over(at(a, x, y), f.r, f.g, f.b, f.a);
                }
    }
    return skin::atlas_cache::build_rgba_image(W, H, std::move(a));
}

}  // namespace yeln_dfm_client::controller::hud_compositor
