/*
 * Decides whether a scene has water and collects what is needed to draw it: mask, animation
 * frames, surface height, shoreline, bump map and tint. The mask file, at least one frame and a
 * usable height are required, and lacking one of them gives an empty optional. Shoreline, bump map
 * and tint may be absent. The water name, height and tint are found by scanning the raw scene
 * bytes for tagged records or text, not by walking a file structure. A file that is present but
 * cannot be read or decoded is an error.
 */
#include "yeln_sce/terrain_water.hpp"

#include <algorithm>

#include <engine/core/text.hpp>
#include <fmt/format.h>

namespace yeln_sce::terrain_water {

namespace {

// One byte per node, 66049 in total. It doubles as the length field that a record must carry to be
// accepted.
constexpr std::uint32_t NODE_MAP_LENGTH = 257 * 257;
// Nodes are cell corners, so 257 per side enclose 256 cells.
constexpr std::size_t NODES = 257;
// Must stay in upper case, because the search below folds only the scene bytes and not this text.
constexpr std::string_view TINT_MARKER = "ROCK0211_WATER";

std::expected<yeln_dds::DecodedDdsImage, std::string> read_image(const yeln_archive::catalog::LpqCatalog& catalog,
                                                                 std::string_view path) {
    auto bytes = catalog.read_file_by_path(path);
    if (!bytes) return std::unexpected(bytes.error().message());
    return yeln_dds::decode_dds_to_rgba(*bytes);
}

// The first header of the tag and the full-size length whose payload fits.
std::optional<std::span<const std::uint8_t>> find_full_node_map(std::span<const std::uint8_t> sce,
                                                                std::uint32_t tag) {
    // Tries every byte offset, as records are not assumed to be aligned. The loop bound guarantees
    // the 8 header bytes, so both reads can be dereferenced; the payload needs its own check.
    for (std::size_t p = 0; p + 8 <= sce.size(); ++p) {
        if (*scene_layout::read_u32_at(sce, p) != tag || *scene_layout::read_u32_at(sce, p + 4) != NODE_MAP_LENGTH)
            continue;
        if (scene_layout::fits(sce, p + 8, NODE_MAP_LENGTH)) return sce.subspan(p + 8, NODE_MAP_LENGTH);
    }
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> find_node_map_or_older(std::span<const std::uint8_t> sce,
                                                                    std::uint32_t tag, std::uint32_t older_tag) {
    // A full map under the first tag wins wherever it lies in the file; the older tag is consulted
    // only when there is none.
    if (auto map = find_full_node_map(sce, tag)) return map;
    return find_full_node_map(sce, older_tag);
}

bool contains_ascii_ci(std::span<const std::uint8_t> haystack, std::string_view needle) {
    if (haystack.size() < needle.size()) return false;
    // Lowers a to z by 32, so 97 becomes 65; other bytes pass through unchanged, including those
    // above 127.
    const auto fold = [](std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; };
    for (std::size_t p = 0; p + needle.size() <= haystack.size(); ++p) {
        std::size_t i = 0;
        while (i < needle.size() && fold(haystack[p + i]) == static_cast<std::uint8_t>(needle[i])) ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

}  // namespace

// Returns the first acceptable name record, or the default. Tag bytes can turn up by chance in
// other data, so a candidate with a bad length, unprintable characters or nothing but blanks is
// skipped and the scan goes on.
std::string resolve_terrain_water_name(std::span<const std::uint8_t> sce) {
    for (std::size_t p = 0; p + 8 <= sce.size(); ++p) {
        if (*scene_layout::read_u32_at(sce, p) != scene_layout::TAG_WATER_NAME) continue;
        const std::uint32_t n = *scene_layout::read_u32_at(sce, p + 4);
        if (n < 1 || n > 64 || !scene_layout::fits(sce, p + 8, n)) continue;
        const auto raw = sce.subspan(p + 8, n);
        // The name ends at the first zero byte. Whatever follows it inside the record is ignored,
        // so padding does not fail the printable test.
        const auto end = std::find(raw.begin(), raw.end(), std::uint8_t{0});
        if (!std::all_of(raw.begin(), end, [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; })) continue;
        const std::string text(raw.begin(), end);
        const std::string_view name = engine::text::trim_ascii(text);
        if (name.empty()) continue;
        // The generic name stops the whole search instead of skipping one record: the default is
        // returned even if another name comes later.
        if (engine::text::ascii_iequals(name, "water")) break;
        return std::string(name);
    }
    return std::string(DEFAULT_WATER_NAME);
}

// Finds the highest and lowest water level over all wet cells, in scene units. Both a level map
// and a presence map are needed, and each may come from its newer or older tag independently of
// the other. No wet cell means no height.
std::optional<TerrainWaterHeight> resolve_terrain_water_height(std::span<const std::uint8_t> sce) {
    // The smallest size that passes is 66057, which is one 8-byte header plus one full map of
    // 66049 bytes.
    if (sce.size() <= 66056) return std::nullopt;
    const auto level = find_node_map_or_older(sce, scene_layout::TAG_NODE_MAP_206, scene_layout::TAG_NODE_MAP_106);
    const auto presence = find_node_map_or_older(sce, scene_layout::TAG_NODE_MAP_207, scene_layout::TAG_NODE_MAP_107);
    if (!level || !presence) return std::nullopt;
    const auto& a = *level;
    const auto& b = *presence;
    bool any = false;
    std::uint8_t highest = 0;
    std::uint8_t lowest = 255;
    for (std::size_t r = 0; r + 1 < NODES; ++r) {
        for (std::size_t c = 0; c + 1 < NODES; ++c) {
            const std::size_t i = r * NODES + c;
            // Node indices of the four cell corners. Row 1, column 2 gives 259, 260, 516 and 517.
            // The loops stop one node early so that these stay inside the map.
            const std::size_t corners[4] = {i, i + 1, i + NODES, i + NODES + 1};
            // One corner marked in the presence map is enough to make the cell wet.
            if (b[corners[0]] == 0 && b[corners[1]] == 0 && b[corners[2]] == 0 && b[corners[3]] == 0) continue;
            // A cell takes the lowest level of its four corners, whether or not each of them is
            // marked: levels 4, 6, 5 and 9 give 4.
            const std::uint8_t m = std::min({a[corners[0]], a[corners[1]], a[corners[2]], a[corners[3]]});
            any = true;
            highest = std::max(highest, m);
            lowest = std::min(lowest, m);
        }
    }
    if (!any) return std::nullopt;
    // Converts a level byte to a height in scene units, so level 4 becomes 4 * 5 + 8.5 = 28.5. The
    // raw levels are returned beside the heights.
    return TerrainWaterHeight{static_cast<float>(highest) * 5.0f + 8.5f, static_cast<float>(lowest) * 5.0f + 8.5f,
                              highest, lowest};
}

// The tint depends on either the water name or the marker text anywhere in the scene bytes. The
// name is compared first, which spares the scan of the whole file.
std::optional<std::string> resolve_terrain_water_tint_hex(std::span<const std::uint8_t> sce,
                                                          std::string_view water_name) {
    if (engine::text::ascii_iequals(water_name, "mwater") || contains_ascii_ci(sce, TINT_MARKER))
        return std::string(WATER_TINT_HEX);
    return std::nullopt;
}

std::expected<WaterFrames, std::string> load_water_frames(const yeln_archive::catalog::LpqCatalog& catalog,
                                                          std::string_view water_name) {
    WaterFrames frames;
    for (std::size_t k = 0; k < WATER_FRAME_SLOTS; ++k) {
        std::string path = fmt::format("MESH\\NATURE\\{}{:02}.DDS", water_name, k);
        // Gaps in the numbering are skipped, so a position in the result need not equal the number
        // in the file name. Image and path are added together below to keep the two lists
        // parallel.
        if (!catalog.has_file_by_path(path)) continue;
        auto image = read_image(catalog, path);
        if (!image) return std::unexpected(std::move(image.error()));
        frames.first.push_back(std::move(*image));
        frames.second.push_back(std::move(path));
    }
    return frames;
}

// A missing shore definition means no coast, but a definition whose texture is not in the catalog
// is an error.
std::expected<std::optional<TerrainWaterShoreAssets>, std::string> load_coast_assets(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, const SceneWorldConfig& config) {
    auto strips = terrain_shore::load_terrain_shore_strips(catalog, scene_path, config);
    if (!strips) return std::unexpected(std::move(strips.error()));
    if (!*strips) return std::optional<TerrainWaterShoreAssets>{};
    std::string path = terrain_shore::resolve_terrain_shore_texture_path((*strips)->texture_name);
    if (!catalog.has_file_by_path(path))
        return std::unexpected(
            fmt::format("Shore definition for {} references missing shoreline texture {}.", scene_path, path));
    auto image = read_image(catalog, path);
    if (!image) return std::unexpected(std::move(image.error()));
    TerrainWaterShoreAssets coast;
    coast.textures.push_back(std::move(*image));
    coast.texture_paths.push_back(std::move(path));
    coast.strips = std::move(**strips);
    return std::optional<TerrainWaterShoreAssets>(std::move(coast));
}

std::expected<std::optional<TerrainWaterAssets>, std::string> load_terrain_water_assets(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, std::span<const std::uint8_t> sce,
    const SceneWorldConfig& config) {
    using Result = std::optional<TerrainWaterAssets>;
    TerrainWaterAssets water;
    water.mask_path = fmt::format("MAPDATA\\{}_WA.DDS", scene_layout::scene_file_stem(scene_path));
    if (!catalog.has_file_by_path(water.mask_path)) return Result{};
    auto mask = read_image(catalog, water.mask_path);
    if (!mask) return std::unexpected(std::move(mask.error()));
    water.mask = std::move(*mask);

    water.name = resolve_terrain_water_name(sce);
    auto frames = load_water_frames(catalog, water.name);
    if (!frames) return std::unexpected(std::move(frames.error()));
    // Falls back to the default name only when not a single frame exists under the scene's own
    // name; a frame that fails to decode has already returned an error. The new name is stored, so
    // the tint lookup below sees the default and not the original.
    if (frames->first.empty()) {
        if (water.name == DEFAULT_WATER_NAME) return Result{};
        water.name = std::string(DEFAULT_WATER_NAME);
        frames = load_water_frames(catalog, water.name);
        if (!frames) return std::unexpected(std::move(frames.error()));
        if (frames->first.empty()) return Result{};
    }
    water.frames = std::move(frames->first);
    water.frame_paths = std::move(frames->second);

    const auto height = resolve_terrain_water_height(sce);
    // Without a height the water is dropped here, before the coast is loaded, so a broken shore
    // definition cannot fail a scene that has no water surface.
    if (!height) return Result{};
    // The highest wet level sets one flat surface for the whole scene, scaled from scene units to
    // world units.
    water.surface_height = height->highest_level / config.units_per_world_unit;

    auto coast = load_coast_assets(catalog, scene_path, config);
    if (!coast) return std::unexpected(std::move(coast.error()));
    water.coast = std::move(*coast);

    if (catalog.has_file_by_path(WATER_BUMP_PATH)) {
        auto bump = read_image(catalog, WATER_BUMP_PATH);
        if (!bump) return std::unexpected(std::move(bump.error()));
        water.bump = std::move(*bump);
        water.bump_path = std::string(WATER_BUMP_PATH);
    }
    water.tint_hex = resolve_terrain_water_tint_hex(sce, water.name);
    water.frame_rate = 8.0f;
    return Result(std::move(water));
}

}  // namespace yeln_sce::terrain_water
