/*
 * Builds one terrain shadow mask from a square set of LS tile images. The loader works out how
 * many tiles the layer grid needs, looks for them by name, and decodes them only when the set is
 * complete. Stitching then checks that the tiles form a full rectangle of equal images, copies
 * their alpha into one RGBA buffer and stretches the alpha to the full 0 to 255 range. A scene
 * with no tiles yields an empty optional, while a partial set is an error.
 */
#include "yeln_sce/terrain_shadow.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include <engine/core/num.hpp>
#include <fmt/format.h>

namespace yeln_sce::terrain_shadow {

using yeln_archive::ArchiveLookupError;

namespace {
// Cuts the directory and the last extension, accepting either slash. MAP\100.SCE gives 100, and
// a.b.sce gives a.b. The dot is searched for in the name alone, so a dot in a directory does not
// count.
std::string_view tile_stem(std::string_view scene_path) {
    const auto cut = scene_path.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? scene_path : scene_path.substr(cut + 1);
    const auto dot = name.rfind('.');
    // A name without a dot keeps the whole path as the caller passed it.
    return dot == std::string_view::npos ? scene_path : name.substr(0, dot);
}
}  // namespace

// The column comes before the row, each padded to two digits: scene MAP\100.SCE with column 2 and
// row 0 gives MAPDATA\100_LS_02_00.DDS.
std::string resolve_terrain_shadow_tile_path(std::string_view scene_path, std::size_t col, std::size_t row) {
    return fmt::format("MAPDATA\\{}_LS_{:02}_{:02}.DDS", tile_stem(scene_path), col, row);
}

// Tiles may come in any order, since their own col and row place them. The first tile sets the
// size that the others must match.
std::expected<TerrainShadowMask, ArchiveLookupError> stitch_terrain_shadow_tiles(
    const std::vector<TerrainShadowTileImage>& tiles) {
    const auto fail = [](std::string message) { return std::unexpected(ArchiveLookupError(std::move(message))); };
    // Has to come first, because the size is taken from the front tile.
    if (tiles.empty()) return fail("Terrain shadow mask expected 0 LS tiles but received 0.");
    const std::uint32_t w0 = tiles.front().image.width;
    const std::uint32_t h0 = tiles.front().image.height;
    std::size_t across = 0;
    std::size_t down = 0;
    for (const auto& t : tiles) {
        across = std::max(across, t.col + 1);
        down = std::max(down, t.row + 1);
    }
    // The grid size comes from the largest column and row seen. A matching count here, together
    // with the duplicate check below, proves that every cell is filled: columns 0 to 1 and rows 0
    // to 1 need exactly four different tiles.
    const auto expected = engine::checked_mul_u64(across, down);
    if (!expected || *expected != tiles.size())
        return fail(fmt::format("Terrain shadow mask expected {} LS tiles but received {}.",
                                expected.value_or(std::numeric_limits<std::uint64_t>::max()), tiles.size()));
    std::set<std::pair<std::size_t, std::size_t>> taken;
    for (const auto& t : tiles) {
        if (t.image.width != w0 || t.image.height != h0)
            return fail(fmt::format("Terrain shadow tile {} does not match the expected {}x{} size.", t.path, w0, h0));
        if (!taken.emplace(t.row, t.col).second)
            return fail(fmt::format("Terrain shadow tile grid contains a duplicate tile at {}:{}.", t.row, t.col));
    }

    // The products are checked in 64 bits before anything is allocated. Both sides must also fit
    // the 32-bit fields of the mask, and the division by 4 below leaves room for four bytes per
    // pixel.
    const auto width = engine::checked_mul_u64(w0, across);
    const auto height = engine::checked_mul_u64(h0, down);
    const auto pixels = width && height ? engine::checked_mul_u64(*width, *height) : std::nullopt;
    if (!pixels || *width > std::numeric_limits<std::uint32_t>::max() ||
        *height > std::numeric_limits<std::uint32_t>::max() || *pixels > std::numeric_limits<std::size_t>::max() / 4)
        return fail(fmt::format("Terrain shadow mask of {} LS tiles of {}x{} is too large.", tiles.size(), w0, h0));

    TerrainShadowMask mask;
    mask.width = static_cast<std::uint32_t>(*width);
    mask.height = static_cast<std::uint32_t>(*height);
    mask.tiles_x = across;
    mask.tiles_y = down;
    // Colour stays white throughout; only the alpha bytes are overwritten by the copy.
    mask.rgba.assign(static_cast<std::size_t>(*pixels) * 4, 255);
    // Start reversed so the first pixel sets both. If the tiles have no pixels they stay 255 and
    // 0, and the stretch is skipped.
    std::uint8_t lo = 255;
    std::uint8_t hi = 0;
    for (const auto& t : tiles) {
        const auto& rgba = t.image.rgba;
        for (std::uint64_t y = 0; y < h0; ++y) {
            for (std::uint64_t x = 0; x < w0; ++x) {
                const std::uint64_t src = (y * w0 + x) * 4 + 3;
                // A record shorter than its size claims reads as transparent.
                const std::uint8_t a = src < rgba.size() ? rgba[static_cast<std::size_t>(src)] : 0;
                // Byte offset of the target pixel. With 4x4 tiles in two columns the mask is 8
                // wide, so the first pixel of the tile at row 1, column 1 lands at (4 * 8 + 4) * 4
                // = 144 and its alpha at 147.
                const std::uint64_t dst = ((t.row * std::uint64_t{h0} + y) * *width + t.col * std::uint64_t{w0} + x) * 4;
                mask.rgba[static_cast<std::size_t>(dst + 3)] = a;
                lo = std::min(lo, a);
                hi = std::max(hi, a);
            }
        }
    }
    // Spreads the alpha so the lowest becomes 0 and the highest 255: with a range of 100 to 200,
    // an alpha of 120 becomes 20 * 255 / 100 = 51. A uniform mask is left as it is, which also
    // avoids dividing by zero.
    if (lo < hi) {
        const float span = static_cast<float>(hi - lo);
        for (std::size_t i = 3; i < mask.rgba.size(); i += 4) {
            const float v = static_cast<float>(mask.rgba[i] - lo) * 255.0f / span;
            mask.rgba[i] = static_cast<std::uint8_t>(std::clamp(engine::saturating_round<int>(v), 0, 255));
        }
    }
    // These are the values from before the stretch, so the source range can still be read from the
    // mask.
    mask.min_alpha = lo;
    mask.max_alpha = hi;
    return mask;
}

std::expected<std::optional<TerrainShadowMask>, ArchiveLookupError> load_terrain_shadow_mask(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, std::size_t side) {
    using Result = std::optional<TerrainShadowMask>;
    if (side == 0) return Result{};
    // Division rounded up, so a partly covered last tile still counts: a side equal to
    // LAYER_CELLS_PER_TILE needs one tile, one cell more needs two.
    const std::size_t per_side = (side - 1) / LAYER_CELLS_PER_TILE + 1;
    std::vector<TerrainShadowTileImage> tiles;
    for (std::size_t row = 0; row < per_side; ++row) {
        for (std::size_t col = 0; col < per_side; ++col) {
            std::string path = resolve_terrain_shadow_tile_path(scene_path, col, row);
            // Only the name and position are recorded now; the image stays empty until the set is
            // known to be complete, so an incomplete set costs no decoding.
            if (catalog.has_file_by_path(path)) tiles.push_back({{}, std::move(path), col, row});
        }
    }
    if (tiles.empty()) return Result{};
    if (tiles.size() < per_side * per_side)
        return std::unexpected(
            ArchiveLookupError(fmt::format("Scene {} exposed an incomplete LS shadow tile set.", scene_path)));
    for (auto& tile : tiles) {
        auto bytes = catalog.read_file_by_path(tile.path);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        auto image = yeln_dds::decode_dds_to_rgba(*bytes);
        if (!image) return std::unexpected(ArchiveLookupError(std::move(image.error())));
        tile.image = std::move(*image);
    }
    auto mask = stitch_terrain_shadow_tiles(tiles);
    if (!mask) return std::unexpected(std::move(mask.error()));
    return Result(std::move(*mask));
}

}  // namespace yeln_sce::terrain_shadow
