#pragma once
// Chooses how the 16 decal pieces of a terrain texture are re-arranged so that
// neighbouring decal cells continue each other across their shared edges.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <yeln_dds/dds.hpp>

#include "yeln_sce/terrain_atlas.hpp"
#include "yeln_sce/terrain_layer.hpp"

namespace yeln_sce::terrain_decal_refiner {

using terrain_layer::PieceMap;

inline constexpr std::size_t EDGE_PIXELS = 64;

struct EdgeSamples {
    std::vector<float> alpha;  // 64
    std::vector<float> rgb;    // 192, premultiplied by alpha
};

struct PieceEdgeData {
    EdgeSamples bottom;
    EdgeSamples left;
    EdgeSamples right;
    EdgeSamples top;
};

struct SlotEdgeData {
    std::array<PieceEdgeData, 16> piece_edges;
};

using AdjacencyCounts = std::unordered_map<std::uint64_t, float>;

struct TerrainDecalPieceMaps {
    bool identity = true;
    std::array<PieceMap, 3> piece_maps{};
};

// Bit positions swapped by a candidate map.
struct BitPair {
    int first = 0;
    int second = 0;
};

inline constexpr std::uint8_t BLANK_NEIGHBOUR_SLOT = 0xFF;

std::uint64_t adjacency_key(std::uint8_t direction, std::uint8_t slot, std::uint8_t piece, std::uint8_t neighbour_slot,
                            std::uint8_t neighbour_piece);

// The twelve candidates in the order they are tried.
const std::array<PieceMap, 12>& candidate_piece_maps();
PieceMap make_permutation(BitPair first, BitPair second, bool two_swaps);

// 64 pixels from (x, y) on by (dx, dy); pixels the buffer lacks read as zero.
EdgeSamples extract_premultiplied_rgb_edge(std::span<const std::uint8_t> rgba, std::uint32_t width, std::int64_t x,
                                           std::int64_t y, std::int64_t dx, std::int64_t dy);
SlotEdgeData build_slot_edge_data(const yeln_dds::DecodedDdsImage& atlas, const terrain_atlas::AtlasSlot& slot);

AdjacencyCounts build_adjacency_counts(std::span<const std::uint8_t> decal_layer, std::size_t cells_per_side,
                                       const terrain_layer::TerrainSlotMap& slot_map, bool count_blank,
                                       float blank_weight);
PieceMap solve_structural_piece_map(const AdjacencyCounts& counts, std::span<const SlotEdgeData> slots);

// The scenes whose three decal layers are judged together, blank edges included.
bool is_cross_layer_scene(std::string_view scene_path);

std::expected<TerrainDecalPieceMaps, std::string> refine_terrain_decal_piece_maps(
    std::string_view scene_path, const terrain_layer::SceTerrainLayerGrid& grid,
    const yeln_dds::DecodedDdsImage& atlas, const terrain_atlas::TerrainAtlasLayout& layout);

}  // namespace yeln_sce::terrain_decal_refiner
