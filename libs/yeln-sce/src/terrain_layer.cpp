/*
 * Finds the terrain cell records in a scene file and turns them into arrays ready for the atlas.
 * Parsing splits the records into base ids, cell values and three decal layers. Preparation gives
 * the terrain ids in use an atlas slot, then rewrites base and decal bytes as slot and piece
 * numbers. Errors are returned instead of partly filled grids.
 */
#include "yeln_sce/terrain_layer.hpp"

#include <bit>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::terrain_layer {

using scene_layout::fits;
using scene_layout::read_u32_at;

// Tries every byte offset, without assuming alignment, and accepts the first candidate that passes
// the checks. A tag that occurs by chance inside other data fails them and the search goes on.
std::expected<SceTerrainLayerGrid, yeln_archive::ArchiveLookupError> parse_sce_terrain_layer_grid(
    std::span<const std::uint8_t> sce) {
    for (std::size_t p = 0; p + 8 <= sce.size(); ++p) {
        if (*read_u32_at(sce, p) != scene_layout::TAG_TERRAIN_CELLS) continue;
        const std::uint32_t n = *read_u32_at(sce, p + 4);
        if (n == 0) continue;
        // The count must be the square of a power of two: 4096 gives side 64 and passes, while 900
        // gives 30 and is rejected.
        const auto s = static_cast<std::uint64_t>(std::floor(std::sqrt(static_cast<double>(n))));
        if (s * s != n || !std::has_single_bit(s)) continue;
        // The 64-bit factor keeps a large count from overflowing before the bounds test.
        const std::uint64_t records_end = p + 8 + 8ull * n;
        // The next block's header must follow the last record directly.
        if (!fits(sce, records_end, 4) || *read_u32_at(sce, records_end) != scene_layout::TAG_NODE_MAP_211) continue;

        SceTerrainLayerGrid grid;
        grid.cells_per_side = static_cast<std::size_t>(s);
        grid.base_ids.reserve(n);
        grid.cell_values.reserve(n);
        for (auto& layer : grid.decal_layers) layer.reserve(n);
        for (std::uint64_t k = 0; k < n; ++k) {
            // Records are 8 bytes long: cell value, base id, two bytes not read, three decal
            // bytes, and one more not read.
            const std::uint8_t* record = sce.data() + p + 8 + 8 * k;
            grid.cell_values.push_back(record[0]);
            grid.base_ids.push_back(record[1]);
            for (std::size_t l = 0; l < 3; ++l) grid.decal_layers[l].push_back(record[4 + l]);
        }
        return grid;
    }
    return std::unexpected(yeln_archive::ArchiveLookupError("Could not find a valid 0x109 terrain cell-record chunk."));
}

// Gives each terrain id in use an atlas slot and marks the rest NO_SLOT. Base ids use the full
// byte, whereas decal ids are the high four bits. Decal byte 0 is blank, yet 0x05 is piece 5 of id
// 0 and marks id 0 as used.
std::expected<TerrainSlotMap, std::string> build_terrain_to_slot_indices(const SceTerrainLayerGrid& grid,
                                                                         std::size_t slot_count) {
    if (slot_count == 0) return std::unexpected(std::string("Terrain atlas has no slots."));
    std::array<bool, 256> used{};
    for (std::uint8_t id : grid.base_ids) used[id] = true;
    for (const auto& layer : grid.decal_layers)
        for (std::uint8_t b : layer)
            if (b != 0) used[b >> 4] = true;

    std::size_t used_count = 0;
    std::size_t largest = 0;
    for (std::size_t id = 0; id < used.size(); ++id) {
        if (!used[id]) continue;
        ++used_count;
        largest = id;
    }
    if (used_count == 0) return std::unexpected(std::string("Scene does not reference terrain ids."));

    TerrainSlotMap map;
    map.fill(NO_SLOT);
    // If the largest id fits the atlas, ids serve directly as slots. Otherwise they are packed in
    // ascending order: ids 0, 3 and 9 with 4 slots become 0, 1 and 2.
    const bool identity = largest < slot_count;
    if (!identity && used_count > slot_count)
        return std::unexpected(
            fmt::format("Scene uses {} terrain ids but atlas has {} slots.", used_count, slot_count));
    std::size_t rank = 0;
    for (std::size_t id = 0; id < used.size(); ++id) {
        if (!used[id]) continue;
        const std::size_t slot = identity ? id : rank++;
        // Slot numbers are bytes and 255 means "none": a slot from 255 on
        // cannot be named, so fail rather than hand out the wrong one.
        if (slot >= NO_SLOT)
            return std::unexpected(fmt::format(
                "Terrain id {} needs atlas slot {}, but slot numbers end at {}.", id, slot, NO_SLOT - 1));
        map[id] = static_cast<std::uint8_t>(slot);
    }
    return map;
}

// Splits decal bytes into three arrays of equal length. Byte 0x2B becomes the slot of id 2,
// piece_map[11] and coverage 255. Blank cells keep zeros throughout, so coverage is what tells
// them from slot 0, piece 0.
std::expected<PreparedTerrainDecalLayer, std::string> prepare_decal_layer(std::span<const std::uint8_t> decal_bytes,
                                                                          const TerrainSlotMap& slot_map,
                                                                          const PieceMap& piece_map) {
    PreparedTerrainDecalLayer out;
    out.coverage.assign(decal_bytes.size(), 0);
    out.pieces.assign(decal_bytes.size(), 0);
    out.slots.assign(decal_bytes.size(), 0);
    for (std::size_t i = 0; i < decal_bytes.size(); ++i) {
        const std::uint8_t b = decal_bytes[i];
        if (b == 0) continue;
        const std::uint8_t id = b >> 4;
        if (slot_map[id] == NO_SLOT) return std::unexpected(fmt::format("Decal terrain id {} has no atlas slot.", id));
        out.coverage[i] = 255;
        out.pieces[i] = piece_map[b & 0x0F];
        out.slots[i] = slot_map[id];
    }
    return out;
}

// Uses one slot map for base and decals so that their slot numbers agree. The slot count should be
// the one used when the piece maps were chosen, because that choice compared borders of particular
// slots.
std::expected<PreparedSceTerrainLayerGrid, std::string> prepare_sce_terrain_layer_grid(
    const SceTerrainLayerGrid& grid, std::size_t slot_count, const std::array<PieceMap, 3>& piece_maps) {
    auto map = build_terrain_to_slot_indices(grid, slot_count);
    if (!map) return std::unexpected(std::move(map.error()));
    PreparedSceTerrainLayerGrid out;
    out.base_slots.reserve(grid.base_ids.size());
    for (std::uint8_t id : grid.base_ids) {
        if ((*map)[id] == NO_SLOT) return std::unexpected(fmt::format("Base terrain id {} has no atlas slot.", id));
        out.base_slots.push_back((*map)[id]);
    }
    out.cell_values = grid.cell_values;
    for (std::size_t l = 0; l < 3; ++l) {
        auto layer = prepare_decal_layer(grid.decal_layers[l], *map, piece_maps[l]);
        if (!layer) return std::unexpected(std::move(layer.error()));
        out.decal_layers[l] = std::move(*layer);
    }
    out.cells_per_side = grid.cells_per_side;
    return out;
}

}  // namespace yeln_sce::terrain_layer
