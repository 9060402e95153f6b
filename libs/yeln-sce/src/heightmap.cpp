/*
 * Finds the terrain heights inside raw scene bytes, answers height and placement queries on them,
 * and builds a lit triangle mesh. parse_sce_heightmap scans for a valid square block and attaches
 * the node maps of equal length. The mesh builder then asks get_world_height_from_terrain_node for
 * every node, so any change to the height rule reaches both the mesh and the height range. Columns
 * are stored mirrored against world x, and the mesh builder and the placement query must apply the
 * same flip.
 */
#include "yeln_sce/heightmap.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <engine/core/num.hpp>

#include "yeln_sce/scene_layout.hpp"
#include "yeln_sce/terrain_mesh.hpp"
#include "yeln_sce/terrain_space.hpp"

namespace yeln_sce::heightmap {

using scene_layout::fits;
using scene_layout::read_u32_at;

// Scans at every byte offset, since blocks need not be aligned. The length must match as well as
// the tag, which guards against chance matches and guarantees one byte per height node. The first
// match decides: if its payload runs past the end, the search stops with nothing.
std::optional<std::vector<std::uint8_t>> find_node_map(std::span<const std::uint8_t> sce, std::uint32_t tag,
                                                       std::uint32_t expected_length) {
    for (std::size_t p = 0; p + 8 <= sce.size(); ++p) {
        if (*read_u32_at(sce, p) != tag || *read_u32_at(sce, p + 4) != expected_length) continue;
        if (!fits(sce, p + 8, expected_length)) return std::nullopt;
        const auto payload = sce.subspan(p + 8, expected_length);
        return std::vector<std::uint8_t>(payload.begin(), payload.end());
    }
    return std::nullopt;
}

std::expected<SceHeightmap, yeln_archive::ArchiveLookupError> parse_sce_heightmap(std::span<const std::uint8_t> sce) {
    for (std::size_t p = 0; p + 8 <= sce.size(); ++p) {
        if (*read_u32_at(sce, p) != scene_layout::TAG_HEIGHTMAP) continue;
        const std::uint32_t len = *read_u32_at(sce, p + 4);
        const auto d = static_cast<std::uint64_t>(std::floor(std::sqrt(static_cast<double>(len))));
        // The side must be a power of two plus one, from 3 to 257. A length of 66,049 gives 257
        // and passes, while 65,536 gives 256 and fails because 255 is not a power of two. A
        // rejected match only moves the scan on by one byte, as the tag's bytes may also occur
        // inside other data.
        if (d * d != len || d < 3 || d > 257 || !std::has_single_bit(d - 1) || !fits(sce, p + 8, len)) continue;

        SceHeightmap map;
        const auto payload = sce.subspan(p + 8, len);
        map.heights.assign(payload.begin(), payload.end());
        // At least nine heights exist here, so both iterators can be dereferenced.
        const auto [lo, hi] = std::minmax_element(map.heights.begin(), map.heights.end());
        map.min_height = *lo;
        map.max_height = *hi;
        map.width = map.height = static_cast<std::size_t>(d);
        map.block_offset = p;
        map.data_offset = p + 8;
        map.node_map_206 = find_node_map(sce, scene_layout::TAG_NODE_MAP_206, len);
        map.node_map_207 = find_node_map(sce, scene_layout::TAG_NODE_MAP_207, len);
        map.node_map_208 = find_node_map(sce, scene_layout::TAG_NODE_MAP_208, len);
        map.node_map_211 = find_node_map(sce, scene_layout::TAG_NODE_MAP_211, len);
        return map;
    }
    return std::unexpected(
        yeln_archive::ArchiveLookupError("Could not find a valid square terrain heightmap chunk in the SCE file."));
}

}  // namespace yeln_sce::heightmap

namespace yeln_sce::terrain_space {

float get_world_height_from_terrain_node(const heightmap::SceHeightmap& m, std::size_t i) {
    // Cooked heights replace the whole sum below, with no scaling or offsets added.
    if (m.dis_world_heights && i < m.dis_world_heights->size()) return (*m.dis_world_heights)[i];
    // One raw step is 0.2 world units. A raw height of 100 gives 20; map values of 3 in 206 and 1
    // in 207 raise it to 22, and a 2 in map 208 makes it 22.5.
    float h = i < m.heights.size() ? static_cast<float>(m.heights[i]) * 0.2f : 0.0f;
    if (m.node_map_206 && m.node_map_207 && i < m.node_map_206->size() && i < m.node_map_207->size())
        h += static_cast<float>((*m.node_map_206)[i]) - static_cast<float>((*m.node_map_207)[i]);
    if (m.node_map_208 && i < m.node_map_208->size() && (*m.node_map_208)[i] == 2) h += 0.5f;
    return h;
}

std::pair<float, float> get_world_height_range(const heightmap::SceHeightmap& m) {
    // The raw extremes are usable only while nothing shifts single nodes; otherwise the lowest raw
    // node need not be the lowest in the world, and every node is evaluated.
    if (!m.node_map_206 && !m.node_map_207 && !m.node_map_208 && !m.dis_world_heights)
        return {static_cast<float>(m.min_height) * 0.2f, static_cast<float>(m.max_height) * 0.2f};
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < m.heights.size(); ++i) {
        const float h = get_world_height_from_terrain_node(m, i);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    return {lo, hi};
}

bool excludes_authored_placement_at_world_position(const heightmap::SceHeightmap& m, float world_x, float world_z,
                                                   const SceneWorldConfig& config) {
    if (!m.placement_exclusion_mask || m.width == 0 || m.height == 0) return false;
    // A mask that does not cover the grid exactly is ignored, which also keeps the final lookup in
    // bounds.
    const auto cells = engine::checked_mul_u64(m.width, m.height);
    if (!cells || m.placement_exclusion_mask->size() != *cells) return false;
    // NaN positions have no node.
    if (std::isnan(world_x) || std::isnan(world_z)) return false;
    // Positions outside the world take the answer of the nearest edge node.
    const float x = std::clamp(world_x, config.world_min, config.world_max);
    const float z = std::clamp(world_z, config.world_min, config.world_max);
    // World x runs against the column order: world_min maps to the last column and world_max to
    // column 0. With 257 columns, a point a quarter of the way along gives 0.75 * 256 = 192.
    const float u = (1.0f - (x - config.world_min) / config.world_size) * static_cast<float>(m.width - 1);
    const float v = (z - config.world_min) / config.world_size * static_cast<float>(m.height - 1);
    const auto column = engine::saturating_round<std::int64_t>(u, -1);
    const auto row = engine::saturating_round<std::int64_t>(v, -1);
    if (column < 0 || row < 0 || static_cast<std::uint64_t>(column) >= m.width ||
        static_cast<std::uint64_t>(row) >= m.height)
        return false;
    return (*m.placement_exclusion_mask)[static_cast<std::size_t>(column) +
                                         static_cast<std::size_t>(row) * m.width] != 0;
}

}  // namespace yeln_sce::terrain_space

namespace yeln_sce::terrain_mesh {

TerrainMeshData build_terrain_mesh_data(const heightmap::SceHeightmap& m, float height_offset,
                                        const SceneWorldConfig& config) {
    TerrainMeshData out;
    const std::size_t w = m.width;
    const std::size_t h = m.height;
    // One centre serves both axes. With world_min 0 and world_size 1000 it is 500, and x and z run
    // from -500 to 500, so the mesh has to be placed at the centre to line up with the world.
    out.center = config.world_min + config.world_size / 2.0f;
    const auto count = engine::checked_mul_u64(w, h);
    // The parser never yields more than 257 × 257 nodes; a hand-built record
    // beyond that, or an empty one, gets no mesh rather than a huge allocation.
    if (!count || *count == 0 || *count > 257ull * 257ull) return out;

    const std::size_t n = static_cast<std::size_t>(*count);
    out.positions.resize(n);
    out.uvs.resize(n);
    out.normals.assign(n, {0.0f, 0.0f, 0.0f});
    const float wd = w > 1 ? static_cast<float>(w - 1) : 1.0f;
    const float hd = h > 1 ? static_cast<float>(h - 1) : 1.0f;
    for (std::size_t t = 0; t < h; ++t) {
        const float z = h > 1 ? config.world_min + config.world_size * static_cast<float>(t) / hd : config.world_min;
        for (std::size_t v = 0; v < w; ++v) {
            const std::size_t vertex = t * w + v;
            // Vertices go by rising x while nodes are mirrored: in a row of 257, vertex 64 reads
            // node 192, matching the placement query.
            const std::size_t node = (w - 1 - v) + t * w;
            const float x =
                w > 1 ? config.world_min + config.world_size * static_cast<float>(v) / wd : config.world_min;
            out.positions[vertex] = {x - out.center,
                                     terrain_space::get_world_height_from_terrain_node(m, node) + height_offset,
                                     z - out.center};
            // Both coordinates divide by the width, as the terrain material expects.
            out.uvs[vertex] = {1.0f - static_cast<float>(v) / wd, static_cast<float>(t) / wd};
        }
    }

    if (w >= 2 && h >= 2) out.indices.reserve((w - 1) * (h - 1) * 6);
    for (std::size_t t = 0; t + 1 < h; ++t) {
        for (std::size_t v = 0; v + 1 < w; ++v) {
            const auto a = static_cast<std::uint32_t>(t * w + v);
            const auto b = static_cast<std::uint32_t>(a + w);
            // Splits each cell into two triangles whose winding makes the normals point up. In a
            // grid three wide, the first cell gives 0, 3, 1 and 1, 3, 4.
            for (std::uint32_t idx : {a, b, a + 1, a + 1, b, b + 1}) out.indices.push_back(idx);
        }
    }

    for (std::size_t k = 0; k + 2 < out.indices.size(); k += 3) {
        const auto& p0 = out.positions[out.indices[k]];
        const auto& p1 = out.positions[out.indices[k + 1]];
        const auto& p2 = out.positions[out.indices[k + 2]];
        const std::array<float, 3> e1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const std::array<float, 3> e2{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // larger faces weigh more in the shared vertex normals.
        const std::array<float, 3> face{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                        e1[0] * e2[1] - e1[1] * e2[0]};
        for (int c = 0; c < 3; ++c) {
            auto& nrm = out.normals[out.indices[k + static_cast<std::size_t>(c)]];
            nrm[0] += face[0];
            nrm[1] += face[1];
            nrm[2] += face[2];
        }
    }
    for (auto& nrm : out.normals) {
        const float len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        // A vertex with no triangles or a vanishing sum gets a straight-up normal instead of a
        // division by zero.
        if (len > 1.1920929e-7f)
            nrm = {nrm[0] / len, nrm[1] / len, nrm[2] / len};
        else
            nrm = {0.0f, 1.0f, 0.0f};
    }
    return out;
}

}  // namespace yeln_sce::terrain_mesh
