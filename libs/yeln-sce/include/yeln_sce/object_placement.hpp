/*
 * Describes the contents of an object block as definitions and placements, and measures the area
 * the placements cover. The block search turns raw bytes into both lists, with a text error on
 * failure. Bounds can be had from raw bytes or from placements already parsed, and the compactness
 * test likewise takes either finished bounds or the bytes.
 */
#pragma once
// The object definitions and placements of block 0x112.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace yeln_sce::object_placement {

struct SceObjectDefinition {
    std::uint32_t id = 0;
    std::uint32_t folder_index = 0;
    std::uint32_t param = 0;
    std::string name;
};

struct SceObjectPlacement {
    std::uint32_t instance_id = 0;
    std::uint32_t definition_id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t orientation = 0;
    std::int32_t aux = 0;
    std::int32_t repeat_index = 0;
    std::uint32_t variant_count = 0;
    std::vector<std::uint32_t> variant_indices;
    std::vector<float> transform_values;
    bool has_transform = false;
    // An empty optional tells a placement without a name apart from one whose name is an empty
    // string.
    std::optional<std::string> definition_name;
    std::optional<std::uint32_t> folder_index;
};

struct SceObjectPlacementBlock {
    std::vector<SceObjectDefinition> definitions;
    std::vector<SceObjectPlacement> placements;
    std::size_t block_offset = 0;
    std::size_t end_offset = 0;
};

// Covers the x and z axes; y takes no part in the bounds or in their comparison.
struct PlacementBounds {
    std::int32_t min_x = 0;
    std::int32_t min_z = 0;
    std::int32_t max_x = 0;
    std::int32_t max_z = 0;
    bool operator==(const PlacementBounds&) const = default;
};

inline constexpr std::uint32_t MAX_DEFINITIONS = 10000;
inline constexpr std::uint32_t MAX_PLACEMENTS = 500000;
inline constexpr std::uint32_t MAX_NAME_LENGTH = 128;

// The last complete 0x112 candidate of the file.
std::expected<SceObjectPlacementBlock, std::string> find_sce_object_placement_block(std::span<const std::uint8_t> sce);
std::expected<PlacementBounds, std::string> find_sce_placement_bounds(std::span<const std::uint8_t> sce);
// Takes parsed placements and has no error channel, unlike the form above that takes bytes.
PlacementBounds placement_bounds(const std::vector<SceObjectPlacement>& placements);
bool is_compact_placement_bounds(const PlacementBounds& bounds);
std::expected<bool, std::string> is_compact_placement_domain(std::span<const std::uint8_t> sce);

}  // namespace yeln_sce::object_placement
