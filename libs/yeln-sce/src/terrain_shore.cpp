/*
 * Reads the shoreline of a scene from its SHORE definition file and turns it into point strips in
 * world units plus a texture name. The bytes hold the total point count, the strip count, the
 * strips with their own counts, and last a length-prefixed name. A cursor walks them in that
 * order, and each read is checked against the end of the data. A scene without the file simply has
 * no shore, while a damaged file is an error.
 */
#include "yeln_sce/terrain_shore.hpp"

#include <engine/core/text.hpp>
#include <fmt/format.h>

namespace yeln_sce::terrain_shore {

using yeln_archive::ArchiveLookupError;

std::string resolve_terrain_shore_definition_path(std::string_view scene_path) {
    return fmt::format("SHORE\\{}.SH", scene_layout::scene_file_stem(scene_path));
}

std::string resolve_terrain_shore_texture_path(std::string_view texture_name) {
    return fmt::format("SHORE\\{}.DDS", texture_name);
}

std::expected<TerrainShoreStrips, ArchiveLookupError> parse_terrain_shore_definition(
    std::span<const std::uint8_t> bytes, std::string_view path, const SceneWorldConfig& config) {
    const auto fail = [](std::string message) { return std::unexpected(ArchiveLookupError(std::move(message))); };
    // At least 16 bytes are required, which is what makes the two unchecked header reads below
    // valid.
    if (bytes.size() <= 15) return fail(fmt::format("Shore definition {} is too small: {} bytes", path, bytes.size()));
    const std::uint32_t declared = *scene_layout::read_u32_at(bytes, 0);
    const std::uint32_t strip_count = *scene_layout::read_u32_at(bytes, 4);
    // Only the sum is used, so both frames map the same SCE point to the same place.
    const float mirror = config.world_min + config.world_max;

    TerrainShoreStrips out;
    // Kept in 64 bits so that the sum of many 32-bit counts cannot wrap round and match the
    // declared total by accident.
    std::uint64_t total = 0;
    std::size_t c = 8;
    for (std::uint32_t s = 0; s < strip_count; ++s) {
        const auto k = scene_layout::read_u32_at(bytes, c);
        if (!k)
            return fail(fmt::format("Shore definition {} ended while reading strip point count at offset {}", path, c));
        c += 4;
        // Every point needs 8 bytes, so a count the file cannot hold fails below
        // before anything is reserved for it.
        TerrainShoreStrip strip;
        // The subtraction cannot go below zero, because the count just read ended at c.
        if (std::uint64_t{*k} * 8 <= bytes.size() - c) strip.points.reserve(*k);
        for (std::uint32_t i = 0; i < *k; ++i) {
            const auto a = scene_layout::read_f32_at(bytes, c);
            const auto b = scene_layout::read_f32_at(bytes, c + 4);
            if (!a || !b)
                return fail(fmt::format("Shore definition {} ended while reading point coords at offset {}", path, c));
            c += 8;
            // The first coordinate is mirrored across the world, the second only scaled. With
            // world_min + world_max = 256 and 10 units per world unit, a raw pair of 300 and 50
            // becomes 226 and 5.
            strip.points.push_back({mirror - *a / config.units_per_world_unit, *b / config.units_per_world_unit});
        }
        // Short strips count towards the total even though they are dropped on the next line.
        // Strips of 2 and 5 points must be declared as 7, yet only the second is kept.
        total += *k;
        if (*k >= 3) out.strips.push_back(std::move(strip));
    }
    if (total != declared)
        return fail(fmt::format("Shore definition {} declared {} points but decoded {}", path, declared, total));
    const auto name_length = scene_layout::read_u32_at(bytes, c);
    if (!name_length) return fail(fmt::format("Shore definition {} ended while reading texture name length", path));
    c += 4;
    // The length comes from the file, so it has to be checked before the subspan is taken.
    if (!scene_layout::fits(bytes, c, *name_length))
        return fail(fmt::format("Shore definition {} ended while reading texture name", path));
    const std::string name = scene_layout::latin1_name(bytes.subspan(c, *name_length));
    out.texture_name = std::string(engine::text::trim(name));
    return out;
}

std::expected<std::optional<TerrainShoreStrips>, std::string> load_terrain_shore_strips(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, const SceneWorldConfig& config) {
    const std::string path = resolve_terrain_shore_definition_path(scene_path);
    if (!catalog.has_file_by_path(path)) return std::optional<TerrainShoreStrips>{};
    auto bytes = catalog.read_file_by_path(path);
    if (!bytes) return std::unexpected(bytes.error().message());
    auto strips = parse_terrain_shore_definition(*bytes, path, config);
    if (!strips) return std::unexpected(strips.error().message());
    return std::optional<TerrainShoreStrips>(std::move(*strips));
}

}  // namespace yeln_sce::terrain_shore
