/*
 * Finds the object placement block in a scene's bytes, computes its x/z bounds and turns a
 * placement record into a transform. Tagged offsets are tried one by one as block starts; a
 * candidate that breaks a size or count check is dropped whole, and the last one that parses wins.
 * The bounds helpers build on that search and pass its error string through, while the transform
 * step works on a single parsed record plus the world configuration. The submesh name helpers at
 * the end are independent of both.
 */
#include "yeln_sce/object_placement.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "yeln_sce/compact_placement.hpp"
#include "yeln_sce/placement_transform.hpp"
#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::object_placement {

using scene_layout::fits;
using scene_layout::read_i32_at;
using scene_layout::read_u32_at;

namespace {

constexpr const char* NO_BLOCK = "Could not find a valid 0x112 object placement block in the SCE file.";

// Layout from p: tag, definition count, variable-length definitions, placement count,
// variable-length placements. The cursor q is 64-bit so that adding file-supplied lengths cannot
// wrap before fits checks them.
std::optional<SceObjectPlacementBlock> parse_candidate(std::span<const std::uint8_t> data, std::size_t p) {
    if (!fits(data, p, 8)) return std::nullopt;
    const std::uint32_t def_count = *read_u32_at(data, p + 4);
    if (def_count < 1 || def_count > MAX_DEFINITIONS) return std::nullopt;

    SceObjectPlacementBlock block;
    block.block_offset = p;
    // Reserve no more than the rest of the file could hold, whatever the count claims.
    block.definitions.reserve(std::min<std::uint64_t>(def_count, (data.size() - p) / 16));
    // Lets placements look up their definition without rescanning the list. When an id repeats,
    // the later definition wins here, though both stay in block.definitions.
    std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::string>> by_id;
    std::uint64_t q = p + 8;
    for (std::uint32_t i = 0; i < def_count; ++i) {
        if (!fits(data, q, 16)) return std::nullopt;
        const std::uint32_t len = *read_u32_at(data, q + 12);
        if (len < 1 || len > MAX_NAME_LENGTH || !fits(data, q + 16, len)) return std::nullopt;
        SceObjectDefinition def;
        def.id = *read_u32_at(data, q);
        def.folder_index = *read_u32_at(data, q + 4);
        def.param = *read_u32_at(data, q + 8);
        def.name = scene_layout::latin1_to_utf8(data.subspan(static_cast<std::size_t>(q + 16), len));
        by_id.insert_or_assign(def.id, std::pair{def.folder_index, def.name});
        block.definitions.push_back(std::move(def));
        // A record is 16 fixed bytes plus the name with no padding, so a 5-byte name moves q by 21
        // and later reads may be unaligned.
        q += 16 + static_cast<std::uint64_t>(len);
    }

    const auto count = read_u32_at(data, q);
    if (!count || *count > MAX_PLACEMENTS) return std::nullopt;
    q += 4;
    // 36 bytes is the smallest placement record, which caps the reservation. The subtraction
    // cannot underflow because the count just before q was read successfully.
    block.placements.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*count, (data.size() - q) / 36)));
    for (std::uint32_t i = 0; i < *count; ++i) {
        if (!fits(data, q, 36)) return std::nullopt;
        SceObjectPlacement pl;
        pl.instance_id = *read_u32_at(data, q);
        pl.definition_id = *read_u32_at(data, q + 4);
        pl.x = *read_i32_at(data, q + 8);
        pl.y = *read_i32_at(data, q + 12);
        pl.z = *read_i32_at(data, q + 16);
        pl.orientation = *read_i32_at(data, q + 20);
        pl.aux = *read_i32_at(data, q + 24);
        pl.repeat_index = *read_i32_at(data, q + 28);
        pl.variant_count = *read_u32_at(data, q + 32);
        q += 36;
        // Widened before multiplying: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
        // pass the check below.
        const std::uint64_t variant_bytes = static_cast<std::uint64_t>(pl.variant_count) * 4;
        if (!fits(data, q, variant_bytes)) return std::nullopt;
        pl.variant_indices.reserve(pl.variant_count);
        for (std::uint32_t k = 0; k < pl.variant_count; ++k) pl.variant_indices.push_back(*read_u32_at(data, q + 4ull * k));
        q += variant_bytes;
        // A negative orientation marks that 17 floats follow the variant list. Missing this would
        // leave q 68 bytes short and misread the next record.
        pl.has_transform = pl.orientation < 0;
        if (pl.has_transform) {
            if (!fits(data, q, 68)) return std::nullopt;
            pl.transform_values.reserve(17);
            for (int k = 0; k < 17; ++k) pl.transform_values.push_back(*scene_layout::read_f32_at(data, q + 4ull * k));
            q += 68;
        }
        // A placement whose definition id is unknown is still kept; its folder index and name just
        // stay at their defaults.
        if (auto it = by_id.find(pl.definition_id); it != by_id.end()) {
            pl.folder_index = it->second.first;
            pl.definition_name = it->second.second;
        }
        block.placements.push_back(std::move(pl));
    }
    block.end_offset = static_cast<std::size_t>(q);
    return block;
}

}  // namespace

std::expected<SceObjectPlacementBlock, std::string> find_sce_object_placement_block(std::span<const std::uint8_t> sce) {
    std::optional<SceObjectPlacementBlock> found;
    for (std::size_t p : scene_layout::collect_tag_offsets(sce, scene_layout::TAG_OBJECT_PLACEMENTS)) {
        if (auto block = parse_candidate(sce, p)) found = std::move(block);
    }
    if (!found) return std::unexpected(std::string(NO_BLOCK));
    return std::move(*found);
}

// Height is ignored. An empty list returns inverted limits, which is_compact_placement_bounds
// would accept, so callers must rule out an empty list first, as find_sce_placement_bounds does.
PlacementBounds placement_bounds(const std::vector<SceObjectPlacement>& placements) {
    PlacementBounds b{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                      std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
    for (const auto& p : placements) {
        b.min_x = std::min(b.min_x, p.x);
        b.min_z = std::min(b.min_z, p.z);
        b.max_x = std::max(b.max_x, p.x);
        b.max_z = std::max(b.max_z, p.z);
    }
    return b;
}

std::expected<PlacementBounds, std::string> find_sce_placement_bounds(std::span<const std::uint8_t> sce) {
    auto block = find_sce_object_placement_block(sce);
    if (!block) return std::unexpected(std::move(block.error()));
    if (block->placements.empty()) return std::unexpected(std::string("Placement block has no placement records."));
    return placement_bounds(block->placements);
}

// One placement at x = -1 or z = 1286 is enough to make the whole set non-compact.
bool is_compact_placement_bounds(const PlacementBounds& b) {
    // 1285 = 5 raw units × 257 nodes is the largest compact coordinate.
    return b.min_x >= 0 && b.min_z >= 0 && b.max_x < 1286 && b.max_z < 1286;
}

// An error means the bounds could not be determined, which is distinct from a plain false.
std::expected<bool, std::string> is_compact_placement_domain(std::span<const std::uint8_t> sce) {
    auto bounds = find_sce_placement_bounds(sce);
    if (!bounds) return std::unexpected(std::move(bounds.error()));
    return is_compact_placement_bounds(*bounds);
}

}  // namespace yeln_sce::object_placement

namespace yeln_sce::placement_transform {

PlacementTransform create_placement_transform(const object_placement::SceObjectPlacement& p,
                                              const SceneWorldConfig& config) {
    PlacementTransform out;
    if (p.has_transform && p.transform_values.size() == 17) {
        Matrix4 m{};
        // Value 0 is the scale and values 1 to 16 are the matrix, copied in stored order.
        std::copy(p.transform_values.begin() + 1, p.transform_values.end(), m.begin());
        out.matrix = m;
        const float s = p.transform_values[0];
        out.scale = s == 0.0f ? 1.0f : s;  // either signed zero means "unscaled"
    }
    // Only the low two bits count: orientation 5 gives one quarter turn, -1.5707964 radians, and
    // orientation 4 gives none. Negative orientations are excluded because they signal an explicit
    // matrix.
    const std::int32_t quarter_turns = p.orientation & 3;
    if (p.orientation >= 0 && quarter_turns != 0) out.rotation_y = static_cast<float>(quarter_turns) * -1.5707964f;

    const float s = config.units_per_world_unit;
    const float mirror = config.world_min + config.world_max;
    // X is mirrored across the world range while y and z are only scaled. With limits 0 and 256
    // and 5 units per world unit, x = 25 becomes 256 - 5 = 251. The units value is a divisor and
    // must not be zero.
    out.translation = {mirror - static_cast<float>(p.x) / s, static_cast<float>(p.y) / s, static_cast<float>(p.z) / s};

    // The larger of the first two indices is used and later ones are ignored. The limit applies
    // after the maximum, so {3, 7, 9} gives 7 but {3, 12} gives 0, not 3.
    if (!p.variant_indices.empty()) {
        std::uint32_t v = p.variant_indices[0];
        if (p.variant_indices.size() > 1) v = std::max(v, p.variant_indices[1]);
        out.texture_variant = v >= 10 ? 0 : v;
    }
    return out;
}

}  // namespace yeln_sce::placement_transform

namespace yeln_sce::compact_placement {

// Needs the 8-character prefix and at least two digits, matching the zero-padded names built
// below: "m_repeat07" and "m_repeat123" pass, "m_repeat7" does not.
bool is_compact_thing_repeat_submesh_name(std::string_view name) {
    if (name.size() < 10 || !name.starts_with("m_repeat")) return false;
    return std::all_of(name.begin() + 8, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string get_compact_thing_repeat_submesh_name(std::uint32_t index) { return fmt::format("m_repeat{:02}", index); }

}  // namespace yeln_sce::compact_placement
