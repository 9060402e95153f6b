/*
 * Loads a scene's square block grid from its BLK file: the path is built from the scene stem, the
 * bytes are fetched from the catalog, and a four-byte size followed by one byte per cell is
 * decoded.
 */
#include "yeln_sce/navigation_block_grid.hpp"

#include <algorithm>

#include <engine/core/text.hpp>
#include <fmt/format.h>

#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::navigation_block_grid {

using yeln_archive::ArchiveLookupError;

std::string resolve_navigation_block_path(std::string_view scene_path) {
    return fmt::format("MAP\\{}.BLK", engine::text::ascii_upper(scene_layout::scene_file_stem(scene_path)));
}

std::expected<NavigationBlockGrid, ArchiveLookupError> decode_navigation_block_grid(
    std::string_view path, std::span<const std::uint8_t> bytes) {
    const auto size = scene_layout::read_u32_at(bytes, 0);
    if (!size) return std::unexpected(ArchiveLookupError(fmt::format("{} is too small to contain a BLK header.", path)));
    const std::uint64_t n = *size;
    // The header read has succeeded, so subtracting 4 cannot wrap. A size of 4 needs 16 cell
    // bytes, 20 in total; extra bytes after the cells are accepted.
    if (n == 0 || n > MAX_GRID_SIZE || bytes.size() - 4 < n * n)
        return std::unexpected(ArchiveLookupError(fmt::format("{} has an invalid BLK grid size ({}).", path, n)));
    NavigationBlockGrid grid;
    grid.size = *size;
    grid.cells.resize(static_cast<std::size_t>(n * n));
    const auto cells = bytes.subspan(4, grid.cells.size());
    // Only the lowest bit survives: 3 becomes 1 and 2 becomes 0.
    std::transform(cells.begin(), cells.end(), grid.cells.begin(), [](std::uint8_t b) { return b & 1; });
    return grid;
}

std::expected<std::optional<NavigationBlockGrid>, ArchiveLookupError> load_navigation_block_grid(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path) {
    const std::string path = resolve_navigation_block_path(scene_path);
    // A scene without the file is a normal, empty result; errors are left for files that cannot be
    // read or decoded.
    if (!catalog.has_file_by_path(path)) return std::optional<NavigationBlockGrid>{};
    auto bytes = catalog.read_file_by_path(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto grid = decode_navigation_block_grid(path, *bytes);
    if (!grid) return std::unexpected(std::move(grid.error()));
    return std::optional<NavigationBlockGrid>(std::move(*grid));
}

}  // namespace yeln_sce::navigation_block_grid
