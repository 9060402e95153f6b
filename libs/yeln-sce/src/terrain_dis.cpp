/*
 * Replaces a scene's terrain heights with those stored in a grid of district files, for the one
 * scene whose stem matches DIS_SCENE_STEM. A bounds-checked cursor steps through each file to its
 * vertex blocks, and the vertices are snapped to grid nodes and merged into slots shared by the
 * districts. Once every node and cell corner has been filled, a mask of the flat centre region is
 * derived and the results are moved into the heightmap. The heightmap is written at the very end,
 * so a return of Unavailable leaves it as it was.
 */
#include "yeln_sce/terrain_dis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <engine/core/num.hpp>
#include <engine/core/text.hpp>
#include <fmt/format.h>

namespace yeln_sce::terrain_dis {

using yeln_archive::ArchiveLookupError;

// Returns a view of the next n bytes and advances past them. The end is checked before the
// position changes, so a failed call leaves the cursor where it stood. The view points into the
// caller's bytes and must not outlive them.
std::expected<std::span<const std::uint8_t>, ArchiveLookupError> DisCursor::take(std::size_t n) {
    const auto end = engine::checked_add_u64(position_, n);
    if (!end) return std::unexpected(ArchiveLookupError("DIS cursor overflowed."));
    if (*end > bytes_.size()) return std::unexpected(ArchiveLookupError("DIS terrain payload is truncated."));
    const auto out = bytes_.subspan(position_, n);
    position_ = static_cast<std::size_t>(*end);
    return out;
}

// Skips a 32-bit record count and the records behind it: a count of 3 with 32-byte records
// consumes 4 + 96 = 100 bytes. If the records are cut short, the count has already been consumed,
// so the cursor should be dropped after an error.
std::expected<void, ArchiveLookupError> DisCursor::skip_counted_records(std::size_t record_size) {
    auto count_bytes = take(4);
    if (!count_bytes) return std::unexpected(std::move(count_bytes.error()));
    if (count_bytes->size() != 4) return std::unexpected(ArchiveLookupError("Invalid DIS record count."));
    const auto count = *scene_layout::read_u32_at(*count_bytes, 0);
    // The count comes from the file, so the product is checked for overflow and for fitting size_t
    // before it is used as a length.
    const auto skip = engine::checked_mul_u64(count, record_size);
    if (!skip || *skip > std::numeric_limits<std::size_t>::max())
        return std::unexpected(ArchiveLookupError("DIS cursor overflowed."));
    auto skipped = take(static_cast<std::size_t>(*skip));
    if (!skipped) return std::unexpected(std::move(skipped.error()));
    return {};
}

// Reads the vertices in file order, which merge_district relies on because it takes them in
// consecutive groups of four. The skipped sections must be stepped over in exactly this order, as
// their counts are the sole guide to where the vertex blocks begin. Bytes after the last block are
// not looked at.
std::expected<std::vector<DisVertex>, ArchiveLookupError> parse_dis_vertices(std::span<const std::uint8_t> bytes) {
    DisCursor cursor(bytes);
    for (std::size_t record : {32u, 32u, 46u})
        if (auto s = cursor.skip_counted_records(record); !s) return std::unexpected(std::move(s.error()));
    if (auto s = cursor.take(1); !s) return std::unexpected(std::move(s.error()));
    std::vector<DisVertex> vertices;
    vertices.reserve(DIS_VERTEX_BLOCKS * DIS_VERTICES_PER_BLOCK);
    for (std::size_t block = 0; block < DIS_VERTEX_BLOCKS; ++block) {
        for (int section = 0; section < 2; ++section)
            if (auto s = cursor.skip_counted_records(4); !s) return std::unexpected(std::move(s.error()));
        if (auto s = cursor.take(25); !s) return std::unexpected(std::move(s.error()));
        // Taking the whole block at once proves its length, so the reads below can be dereferenced
        // without a check as long as a vertex record has at least 56 bytes.
        auto records = cursor.take(DIS_VERTICES_PER_BLOCK * DIS_VERTEX_SIZE);
        if (!records) return std::unexpected(std::move(records.error()));
        for (std::size_t v = 0; v < DIS_VERTICES_PER_BLOCK; ++v) {
            const std::size_t at = v * DIS_VERTEX_SIZE;
            DisVertex vertex;
            vertex.x = *scene_layout::read_f32_at(*records, at);
            vertex.y = *scene_layout::read_f32_at(*records, at + 4);
            vertex.z = *scene_layout::read_f32_at(*records, at + 8);
            // The eight UV floats fill bytes 24 to 55 of the record; bytes 12 to 23 are passed
            // over.
            for (std::size_t k = 0; k < 8; ++k) vertex.uv[k] = *scene_layout::read_f32_at(*records, at + 24 + 4 * k);
            vertices.push_back(vertex);
        }
    }
    return vertices;
}

namespace {

// Reduces a path to its upper-case file name without the .SCE ending: "map/ab.sce" gives "AB".
// Slashes are unified first so that either kind ends the directory part.
std::string dis_scene_stem(std::string_view scene_path) {
    std::string path(scene_path);
    std::replace(path.begin(), path.end(), '/', '\\');
    const auto cut = path.rfind('\\');
    std::string name = engine::text::ascii_upper(cut == std::string::npos ? path : path.substr(cut + 1));
    if (name.ends_with(".SCE")) name.resize(name.size() - 4);
    return name;
}

// Describes the square grid in the units of the district files, with one origin and cell size for
// both axes. There is one more node than cells per side.
struct GridMapping {
    float origin = 0.0f;
    float cell_size = 0.0f;
    std::size_t cells = 0;
    std::size_t nodes = 0;
};

// Column or row of one coordinate. Non-finite quotients are rejected before
// they are rounded, so no coordinate can wrap into the grid.
std::optional<std::size_t> grid_index(float coordinate, const GridMapping& m) {
    const float f = (coordinate - m.origin) / m.cell_size;
    if (!std::isfinite(f)) return std::nullopt;
    const auto index = engine::saturating_round<std::int64_t>(f, -1);
    // An index equal to the cell count is valid here, because it names the last node rather than a
    // cell.
    if (index < 0 || static_cast<std::uint64_t>(index) > m.cells) return std::nullopt;
    // Allows an error of one hundredth of a cell. With origin -100 and cell size 2, coordinate
    // -95.99 gives 2.005 and lands on node 2, while -95.9 gives 2.05 and is refused.
    if (std::fabs(static_cast<double>(f) - static_cast<double>(index)) > 0.01) return std::nullopt;
    return static_cast<std::size_t>(index);
}

// Collects what the districts supply. Heights are stored per node, UVs per cell corner, and an
// empty optional marks a place not yet filled, which a height of 0 could not. The counters rise on
// first fills alone, so they show coverage without a scan.
struct Slots {
    std::vector<std::optional<float>> heights;
    std::vector<std::optional<std::array<float, 8>>> uvs;
    std::size_t heights_set = 0;
    std::size_t uvs_set = 0;
};

// Merges one district, reading each four vertices as the corners of one cell, in whatever order
// they come. Returns a message on the first problem and nullopt on success. Slots filled before a
// problem stay filled, so the caller has to discard them after a failure.
std::optional<std::string> merge_district(const std::vector<DisVertex>& vertices, const GridMapping& m,
                                          float divisor, Slots& slots) {
    const std::size_t groups = vertices.size() / 4;
    for (std::size_t g = 0; g < groups; ++g) {
        std::array<std::size_t, 4> cols{};
        std::array<std::size_t, 4> rows{};
        for (std::size_t k = 0; k < 4; ++k) {
            const DisVertex& v = vertices[g * 4 + k];
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return std::string("DIS terrain contains a non-finite vertex position.");
            const auto col = grid_index(v.x, m);
            if (!col)
                return fmt::format("DIS terrain coordinate {} does not align to the {}-node terrain grid.", v.x,
                                   m.nodes);
            const auto row = grid_index(v.z, m);
            if (!row)
                return fmt::format("DIS terrain coordinate {} does not align to the {}-node terrain grid.", v.z,
                                   m.nodes);
            // Heights are scaled down by the divisor, whereas x and z are matched unscaled because
            // the mapping was scaled up instead.
            const float height = v.y / divisor;
            auto& slot = slots.heights[*col + *row * m.nodes];
            // Neighbouring cells share nodes, so a node may be supplied several times. The first
            // height is kept, and later ones must agree within 0.001.
            if (slot) {
                if (std::fabs(*slot - height) > 0.001f)
                    return fmt::format("DIS terrain has conflicting heights {} and {} at node ({}, {}).", *slot,
                                       height, *col, *row);
            } else {
                slot = height;
                ++slots.heights_set;
            }
            cols[k] = *col;
            rows[k] = *row;
        }
        const std::size_t min_col = *std::min_element(cols.begin(), cols.end());
        const std::size_t min_row = *std::min_element(rows.begin(), rows.end());
        // Happens when the four corners all lie on the last node column or row, where no cell
        // begins.
        if (min_col >= m.cells || min_row >= m.cells)
            return std::string("DIS cooked terrain cell lies outside the terrain grid.");
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t dc = cols[k] - min_col;
            const std::size_t dr = rows[k] - min_row;
            if (dc > 1 || dr > 1) return std::string("DIS cooked terrain cell does not contain four adjacent corners.");
            // Cells are stored row by row with four corners each. In a grid of 4 cells per side,
            // the corner at column 2, row 1 of the cell starting at (1, 1) has dc 1 and dr 0,
            // giving (1 + 1 * 4) * 4 + 2 = 22.
            auto& slot = slots.uvs[(min_col + min_row * m.cells) * 4 + dc * 2 + dr];
            const auto& uv = vertices[g * 4 + k].uv;
            if (!slot) {
                slot = uv;
                ++slots.uvs_set;
            } else if (!std::equal(slot->begin(), slot->end(), uv.begin())) {
                return std::string("DIS cooked terrain contains conflicting atlas UVs for one cell corner.");
            }
        }
    }
    return std::nullopt;
}

// The flat, four-connected region around the centre node at the centre's height.
std::vector<std::uint8_t> flat_centre_mask(const std::vector<float>& heights, std::size_t d) {
    std::vector<std::uint8_t> mask(d * d, 0);
    // For d = 5 this is node 12, at column 2 and row 2.
    const std::size_t centre = d / 2 + (d / 2) * d;
    const float h0 = heights[centre];
    std::vector<std::size_t> stack{centre};
    while (!stack.empty()) {
        const std::size_t node = stack.back();
        stack.pop_back();
        // A node can be pushed by several neighbours, and skipping marked ones is what ends the
        // loop. Heights are compared with the centre, not the previous node, so the region cannot
        // creep along a gentle slope.
        if (mask[node] != 0 || std::fabs(heights[node] - h0) > 0.001f) continue;
        mask[node] = 1;
        const std::size_t col = node % d;
        const std::size_t row = node / d;
        // The column tests keep the fill from wrapping into the adjoining row.
        if (col > 0) stack.push_back(node - 1);
        if (col + 1 < d) stack.push_back(node + 1);
        if (row > 0) stack.push_back(node - d);
        if (row + 1 < d) stack.push_back(node + d);
    }
    return mask;
}

}  // namespace

bool is_dis_scene(std::string_view scene_path) { return dis_scene_stem(scene_path) == DIS_SCENE_STEM; }

// Applies the override as a whole or not at all. Any missing, unreadable or inconsistent district
// returns Unavailable with a reason, while other scenes return NotApplicable before the heightmap
// is examined.
TerrainDisOverrideStatus apply_scene_dis_terrain_override(const yeln_archive::catalog::LpqCatalog& catalog,
                                                          std::string_view scene_path, const SceneWorldConfig& config,
                                                          heightmap::SceHeightmap& heightmap) {
    const std::string stem = dis_scene_stem(scene_path);
    if (stem != DIS_SCENE_STEM) return NotApplicable{};
    const std::size_t d = heightmap.width;
    if (d < 2 || d != heightmap.height)
        return Unavailable{fmt::format("DIS terrain override requires a square heightmap, got {}x{}.", heightmap.width,
                                       heightmap.height)};
    const std::size_t cells = d - 1;
    if (cells % DIS_FILE_SPAN != 0)
        return Unavailable{
            fmt::format("Terrain cell count {} is not divisible by the DIS file span {}.", cells, DIS_FILE_SPAN)};
    // Number of districts along one side; n * n files are needed.
    const std::size_t n = cells / DIS_FILE_SPAN;

    const float divisor = config.units_per_world_unit;
    GridMapping mapping;
    mapping.origin = config.world_min * divisor;
    mapping.cell_size = config.world_size * divisor / static_cast<float>(cells);
    mapping.cells = cells;
    mapping.nodes = d;

    // Filled once the first district is in hand, so a scene without districts
    // allocates nothing.
    Slots slots;
    std::uint64_t cooked = 0;
    for (std::size_t b = 0; b < n; ++b) {
        for (std::size_t a = 0; a < n; ++a) {
            // The first number in the name is a, which varies fastest. It merely selects the file:
            // where a district lands on the grid is decided by its vertex coordinates.
            const std::string name = fmt::format("Map\\{}_{:02}_{:02}.dis", stem, a, b);
            if (!catalog.has_file_by_path(name))
                return Unavailable{fmt::format("Required terrain district {} is missing; retaining SCE heights.", name)};
            auto bytes = catalog.read_file_by_path(name);
            if (!bytes) return Unavailable{fmt::format("Failed to read terrain district {}: {}", name, bytes.error())};
            auto vertices = parse_dis_vertices(*bytes);
            if (!vertices)
                return Unavailable{fmt::format("Failed to parse terrain district {}: {}", name, vertices.error())};
            // Must come before merging, which divides by both the divisor and the cell size.
            // Testing after the file checks means that a missing district is reported first.
            if (!(std::isfinite(divisor) && divisor > 0.0f))
                return Unavailable{"Scene placement divisor must be positive for DIS terrain mapping."};
            if (!(std::isfinite(mapping.cell_size) && mapping.cell_size > 0.0f))
                return Unavailable{"Scene world span must be positive for DIS terrain mapping."};
            if (slots.heights.empty()) {
                slots.heights.assign(d * d, std::nullopt);
                slots.uvs.assign(cells * cells * 4, std::nullopt);
            }
            if (auto problem = merge_district(*vertices, mapping, divisor, slots)) return Unavailable{*problem};
            cooked += vertices->size();
        }
    }

    const std::size_t total_nodes = d * d;
    const std::size_t total_corners = cells * cells * 4;
    // Full coverage is what allows the optionals to be dereferenced below without a test.
    if (slots.heights_set < total_nodes)
        return Unavailable{fmt::format("DIS terrain covered {} of {} height nodes; retaining SCE heights.",
                                       slots.heights_set, total_nodes)};
    if (slots.uvs_set < total_corners)
        return Unavailable{fmt::format("DIS terrain covered {} of {} cooked atlas UV vertices; retaining SCE terrain.",
                                       slots.uvs_set, total_corners)};

    std::vector<float> heights;
    heights.reserve(total_nodes);
    for (const auto& h : slots.heights) heights.push_back(*h);
    std::vector<std::array<float, 8>> uvs;
    uvs.reserve(total_corners);
    for (const auto& uv : slots.uvs) uvs.push_back(*uv);
    // Needs the finished heights, so it has to run before they are moved into the heightmap;
    // likewise the mask is counted before its own move.
    auto mask = flat_centre_mask(heights, d);

    Applied applied;
    applied.scene = stem;
    applied.district_files = std::uint64_t{n} * n;
    applied.cooked_vertices = cooked;
    applied.height_nodes = total_nodes;
    applied.exclusion_nodes = static_cast<std::uint64_t>(std::count(mask.begin(), mask.end(), std::uint8_t{1}));
    applied.uv_corners = total_corners;
    heightmap.placement_exclusion_mask = std::move(mask);
    heightmap.dis_world_heights = std::move(heights);
    heightmap.dis_cooked_atlas_uvs = std::move(uvs);
    return applied;
}

}  // namespace yeln_sce::terrain_dis
