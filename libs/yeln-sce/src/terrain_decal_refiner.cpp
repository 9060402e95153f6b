/*
 * Chooses how the 16 piece numbers in a scene's decal bytes map onto the 4x4 pieces of an atlas
 * slot. The entry point turns terrain ids into atlas slots, samples the four borders of the pieces
 * in the slots, and counts which pieces lie side by side in the decal layers. The solver then
 * scores twelve fixed renumberings by how badly the touching borders differ and keeps the
 * cheapest. Slot numbers tie the steps together: they index the sampled edges and are packed into
 * the count keys.
 */
#include "yeln_sce/terrain_decal_refiner.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <engine/core/text.hpp>

#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::terrain_decal_refiner {

namespace {

constexpr PieceMap IDENTITY = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Exchanges two bits of the value. Equal bits need no work; unequal ones are swapped by flipping
// both, so value 1 with pair {0, 1} becomes 2.
std::uint8_t swap_bits(std::uint8_t value, BitPair pair) {
    const std::uint8_t a = (value >> pair.first) & 1;
    const std::uint8_t b = (value >> pair.second) & 1;
    if (a == b) return value;
    return static_cast<std::uint8_t>(value ^ (1u << pair.first) ^ (1u << pair.second));
}

PieceMap from_rule(std::uint8_t (*rule)(std::uint8_t)) {
    PieceMap map{};
    for (std::uint8_t i = 0; i < 16; ++i) map[i] = rule(i);
    return map;
}

// Stands in for a fully transparent border wherever a pair has no piece on one side. It is static
// so that the solver can bind a reference to it.
const EdgeSamples& zero_edge() {
    static const EdgeSamples zeros{std::vector<float>(EDGE_PIXELS, 0.0f), std::vector<float>(EDGE_PIXELS * 3, 0.0f)};
    return zeros;
}

float l1(const std::vector<float>& a, const std::vector<float>& b) {
    float sum = 0.0f;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) sum += std::abs(a[i] - b[i]);
    return sum;
}

// Mean absolute difference per sample, with alpha weighted 2.5 times as heavily as colour. The
// divisor is the size of a, while l1 sums over the shorter vector, so both edges should have equal
// lengths.
float edge_cost(const EdgeSamples& a, const EdgeSamples& b) {
    const float alpha = a.alpha.empty() ? 0.0f : l1(a.alpha, b.alpha) / static_cast<float>(a.alpha.size());
    const float rgb = a.rgb.empty() ? 0.0f : l1(a.rgb, b.rgb) / static_cast<float>(a.rgb.size());
    return alpha * 2.5f + rgb;
}

// Returns null for a slot beyond the sampled ones, which the solver scores as a transparent edge.
// The mask keeps the piece index within 0 to 15.
const PieceEdgeData* piece_data(std::span<const SlotEdgeData> slots, std::uint8_t slot, std::uint8_t piece) {
    if (slot >= slots.size()) return nullptr;
    return &slots[slot].piece_edges[piece & 0x0F];
}

}  // namespace

// Packs one byte per field, direction lowest: direction 1, slot 2, piece 3, neighbour slot 4 and
// neighbour piece 5 give 0x0504030201. The solver unpacks with the same shifts, so both must
// change together.
std::uint64_t adjacency_key(std::uint8_t direction, std::uint8_t slot, std::uint8_t piece, std::uint8_t neighbour_slot,
                            std::uint8_t neighbour_piece) {
    return std::uint64_t{direction} | std::uint64_t{slot} << 8 | std::uint64_t{piece} << 16 |
           std::uint64_t{neighbour_slot} << 24 | std::uint64_t{neighbour_piece} << 32;
}

// Builds a renumbering by swapping bit positions of the piece index; second is ignored unless
// two_swaps is set. Swapping {0, 2} and then {1, 3} exchanges column and row, so piece 1 goes to
// 4.
PieceMap make_permutation(BitPair first, BitPair second, bool two_swaps) {
    PieceMap map{};
    for (std::uint8_t i = 0; i < 16; ++i) {
        std::uint8_t v = swap_bits(i, first);
        if (two_swaps) v = swap_bits(v, second);
        map[i] = v;
    }
    return map;
}

// The order matters because the solver keeps the earlier map on a tie, which puts the identity
// first. The last two entries mirror the 4x4 layout: one reverses columns (4 becomes 7), the other
// reverses rows (1 becomes 13).
const std::array<PieceMap, 12>& candidate_piece_maps() {
    static const std::array<PieceMap, 12> maps = [] {
        const BitPair none{};
        return std::array<PieceMap, 12>{
            IDENTITY,
            make_permutation({0, 1}, none, false),
            make_permutation({0, 2}, none, false),
            make_permutation({0, 3}, none, false),
            make_permutation({1, 2}, none, false),
            make_permutation({1, 3}, none, false),
            make_permutation({2, 3}, none, false),
            make_permutation({0, 1}, {2, 3}, true),
            make_permutation({0, 2}, {1, 3}, true),
            make_permutation({0, 3}, {1, 2}, true),
            from_rule([](std::uint8_t i) { return static_cast<std::uint8_t>((i & 0x0C) | (3 - (i & 3))); }),
            from_rule([](std::uint8_t i) { return static_cast<std::uint8_t>(((3 - (i >> 2)) << 2) | (i & 3)); }),
        };
    }();
    return maps;
}

// Walks EDGE_PIXELS steps of (dx, dy) from (x, y). Colour is multiplied by alpha so that hidden
// colour in transparent pixels does not count as a mismatch: red 255 at alpha 51 yields 0.2.
EdgeSamples extract_premultiplied_rgb_edge(std::span<const std::uint8_t> rgba, std::uint32_t width, std::int64_t x,
                                           std::int64_t y, std::int64_t dx, std::int64_t dy) {
    EdgeSamples out;
    out.alpha.reserve(EDGE_PIXELS);
    out.rgb.reserve(EDGE_PIXELS * 3);
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(EDGE_PIXELS); ++i) {
        const std::int64_t px = x + i * dx;
        const std::int64_t py = y + i * dy;
        std::array<std::uint8_t, 4> p{};
        // Pixels outside the image stay transparent black, so the edge keeps its full length. The
        // width test stops a column past the right border from reading the next row; the size test
        // below covers rows past the end.
        if (px >= 0 && py >= 0 && px < std::int64_t{width}) {
            const auto at = static_cast<std::uint64_t>(px + std::int64_t{width} * py) * 4;
            if (at + 4 <= rgba.size()) std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(at), 4, p.begin());
        }
        const float a = static_cast<float>(p[3]) / 255.0f;
        out.alpha.push_back(a);
        for (int c = 0; c < 3; ++c) out.rgb.push_back(static_cast<float>(p[static_cast<std::size_t>(c)]) / 255.0f * a);
    }
    return out;
}

SlotEdgeData build_slot_edge_data(const yeln_dds::DecodedDdsImage& atlas, const terrain_atlas::AtlasSlot& slot) {
    SlotEdgeData data;
    for (std::size_t k = 0; k < 16; ++k) {
        // Pieces are 64 pixels square and numbered row by row, so piece 6 starts 128 pixels right
        // of and 64 below the slot's corner. The offset 63 further down reaches its last row or
        // column.
        const std::int64_t x = std::int64_t{terrain_atlas::SLOT_WIDTH} * slot.column + 64 * std::int64_t(k % 4);
        const std::int64_t y = std::int64_t{terrain_atlas::SLOT_HEIGHT} * slot.row + 64 * std::int64_t(k / 4);
        auto& piece = data.piece_edges[k];
        piece.bottom = extract_premultiplied_rgb_edge(atlas.rgba, atlas.width, x, y + 63, 1, 0);
        piece.left = extract_premultiplied_rgb_edge(atlas.rgba, atlas.width, x, y, 0, 1);
        piece.right = extract_premultiplied_rgb_edge(atlas.rgba, atlas.width, x + 63, y, 0, 1);
        piece.top = extract_premultiplied_rgb_edge(atlas.rgba, atlas.width, x, y, 1, 0);
    }
    return data;
}

// Tallies neighbouring pieces in one decal layer. A cell byte holds the terrain id in its high
// four bits and the piece in its low four, with 0 meaning blank. Cells left over after the last
// full row are ignored.
AdjacencyCounts build_adjacency_counts(std::span<const std::uint8_t> layer, std::size_t side,
                                       const terrain_layer::TerrainSlotMap& slot_map, bool count_blank,
                                       float blank_weight) {
    AdjacencyCounts counts;
    if (side == 0) return counts;
    const auto slot_of = [&](std::size_t index) -> std::optional<std::uint8_t> {
        if (index >= layer.size() || layer[index] == 0) return std::nullopt;
        const std::uint8_t slot = slot_map[layer[index] >> 4];
        if (slot == terrain_layer::NO_SLOT) return std::nullopt;
        return slot;
    };
    const std::size_t rows = layer.size() / side;
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t col = 0; col < side; ++col) {
            const std::size_t index = row * side + col;
            const auto slot = slot_of(index);
            if (!slot) continue;
            const std::uint8_t piece = layer[index] & 0x0F;
            const auto visit = [&](std::uint8_t direction, std::size_t neighbour) {
                // With count_blank set, a neighbour that is blank or has no slot is counted under
                // the blank marker, so the solver compares the piece's border with transparency.
                if (const auto other = slot_of(neighbour))
                    counts[adjacency_key(direction, *slot, piece, *other, layer[neighbour] & 0x0F)] += 1.0f;
                else if (count_blank)
                    counts[adjacency_key(direction, *slot, piece, BLANK_NEIGHBOUR_SLOT, 0)] += blank_weight;
            };
            // Looking just right (direction 0) and down (direction 1) counts a pair of painted
            // cells once. The column test also keeps the last cell of a row from pairing with the
            // first cell of the next.
            if (col + 1 < side) visit(0, index + 1);
            if (row + 1 < side) visit(1, index + side);
        }
    }
    return counts;
}

// Sums the border mismatch, weighted by pair count, for each candidate map. Without counts there
// is nothing to compare and the identity is returned.
PieceMap solve_structural_piece_map(const AdjacencyCounts& counts, std::span<const SlotEdgeData> slots) {
    if (counts.empty()) return IDENTITY;
    // A fixed order keeps the float sums, and so the choice, repeatable.
    std::vector<std::pair<std::uint64_t, float>> keys(counts.begin(), counts.end());
    std::sort(keys.begin(), keys.end());
    float best_total = std::numeric_limits<float>::infinity();
    PieceMap best = IDENTITY;
    for (const PieceMap& map : candidate_piece_maps()) {
        float total = 0.0f;
        for (const auto& [key, weight] : keys) {
            const auto direction = static_cast<std::uint8_t>(key & 0xFF);
            const auto slot = static_cast<std::uint8_t>(key >> 8);
            const auto piece = static_cast<std::uint8_t>(key >> 16);
            const auto other_slot = static_cast<std::uint8_t>(key >> 24);
            const auto other_piece = static_cast<std::uint8_t>(key >> 32);
            // The same map renumbers both pieces of a pair, since one map has to hold for the
            // whole layout. Neighbour slots from 128 up are treated as blank.
            const PieceEdgeData* own = piece_data(slots, slot, map[piece & 0x0F]);
            const PieceEdgeData* other = other_slot >= 128 ? nullptr : piece_data(slots, other_slot, map[other_piece & 0x0F]);
            const EdgeSamples& a = own ? (direction == 0 ? own->right : own->bottom) : zero_edge();
            const EdgeSamples& b = other ? (direction == 0 ? other->left : other->top) : zero_edge();
            total += edge_cost(a, b) * weight;
        }
        // The strict comparison leaves the earlier candidate in place on equal totals, so the
        // identity survives unless another map is really cheaper.
        if (total < best_total) {
            best_total = total;
            best = map;
        }
    }
    return best;
}

// Matches three scene numbers, ignoring ASCII case and slash direction. "map/10300.sce" folds to
// 13 characters, and dropping the 4-character prefix and suffix leaves "10300". The length test
// keeps the subtraction below from wrapping.
bool is_cross_layer_scene(std::string_view scene_path) {
    std::string folded = engine::text::ascii_upper(scene_path);
    std::replace(folded.begin(), folded.end(), '/', '\\');
    if (folded.size() < 8 || !folded.starts_with("MAP\\") || !folded.ends_with(".SCE")) return false;
    const std::string_view number = std::string_view(folded).substr(4, folded.size() - 8);
    return number == "10300" || number == "10800" || number == "20100";
}

std::expected<TerrainDecalPieceMaps, std::string> refine_terrain_decal_piece_maps(
    std::string_view scene_path, const terrain_layer::SceTerrainLayerGrid& grid,
    const yeln_dds::DecodedDdsImage& atlas, const terrain_atlas::TerrainAtlasLayout& layout) {
    auto slot_map = terrain_layer::build_terrain_to_slot_indices(grid, layout.slot_count);
    if (!slot_map) return std::unexpected(std::move(slot_map.error()));
    std::vector<SlotEdgeData> slots;
    slots.reserve(layout.slots.size());
    // The position in this vector serves as the slot number during solving, so the order of
    // layout.slots has to be kept.
    for (const auto& slot : layout.slots) slots.push_back(build_slot_edge_data(atlas, slot));

    AdjacencyCounts counts;
    // These scenes pool the counts of the decal layers and include blank neighbours at full
    // weight. Other scenes judge by the third layer alone and ignore blanks. Either way one map
    // results and is used for the three layers.
    if (is_cross_layer_scene(scene_path)) {
        for (const auto& layer : grid.decal_layers)
            for (const auto& [key, weight] : build_adjacency_counts(layer, grid.cells_per_side, *slot_map, true, 1.0f))
                counts[key] += weight;
    } else {
        counts = build_adjacency_counts(grid.decal_layers[2], grid.cells_per_side, *slot_map, false, 0.0f);
    }
    const PieceMap map = solve_structural_piece_map(counts, slots);
    TerrainDecalPieceMaps out;
    out.identity = map == IDENTITY;
    out.piece_maps = {map, map, map};
    return out;
}

}  // namespace yeln_sce::terrain_decal_refiner
