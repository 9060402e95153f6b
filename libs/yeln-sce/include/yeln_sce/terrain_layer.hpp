/*
 * Declares two stages of terrain layer data: the grid as parsed from the scene bytes, and a
 * prepared grid whose terrain ids have become atlas slots. The slot map is built from the parsed
 * grid and a slot count, then used together with a piece map for each of the three decal layers.
 */
#pragma once
// The per-cell terrain records of block 0x109 and their mapping onto atlas slots.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include <yeln_archive/error.hpp>

namespace yeln_sce::terrain_layer {

struct SceTerrainLayerGrid {
    std::vector<std::uint8_t> base_ids;
    std::vector<std::uint8_t> cell_values;
    std::array<std::vector<std::uint8_t>, 3> decal_layers;
    std::size_t cells_per_side = 0;
};

// Indexed by terrain id: the atlas slot, or NO_SLOT.
using TerrainSlotMap = std::array<std::uint8_t, 256>;
// The sentinel takes one byte value, which leaves 0 to 254 for real slots.
inline constexpr std::uint8_t NO_SLOT = 255;

struct PreparedTerrainDecalLayer {
    std::vector<std::uint8_t> coverage;
    std::vector<std::uint8_t> pieces;
    std::vector<std::uint8_t> slots;
};

struct PreparedSceTerrainLayerGrid {
    std::vector<std::uint8_t> base_slots;
    std::vector<std::uint8_t> cell_values;
    std::array<PreparedTerrainDecalLayer, 3> decal_layers;
    std::size_t cells_per_side = 0;
};

using PieceMap = std::array<std::uint8_t, 16>;

std::expected<SceTerrainLayerGrid, yeln_archive::ArchiveLookupError> parse_sce_terrain_layer_grid(
    std::span<const std::uint8_t> sce);
std::expected<TerrainSlotMap, std::string> build_terrain_to_slot_indices(const SceTerrainLayerGrid& grid,
                                                                         std::size_t slot_count);
// Handles a single decal layer. A PieceMap has 16 entries, so an index into it must stay within 0
// to 15.
std::expected<PreparedTerrainDecalLayer, std::string> prepare_decal_layer(std::span<const std::uint8_t> decal_bytes,
                                                                          const TerrainSlotMap& slot_map,
                                                                          const PieceMap& piece_map);
// Takes one piece map per decal layer, in the same order as the grid's decal_layers.
std::expected<PreparedSceTerrainLayerGrid, std::string> prepare_sce_terrain_layer_grid(
    const SceTerrainLayerGrid& grid, std::size_t slot_count, const std::array<PieceMap, 3>& piece_maps);

}  // namespace yeln_sce::terrain_layer
