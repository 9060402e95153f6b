#pragma once
// The terrain heights of block 0x210 and the node maps beside them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include <yeln_archive/error.hpp>

namespace yeln_sce::heightmap {

struct SceHeightmap {
    std::vector<std::uint8_t> heights;
    std::optional<std::vector<std::uint8_t>> node_map_206;
    std::optional<std::vector<std::uint8_t>> node_map_207;
    std::optional<std::vector<std::uint8_t>> node_map_208;
    std::optional<std::vector<std::uint8_t>> node_map_211;
    // Set later by the district override; absent after parsing.
    std::optional<std::vector<float>> dis_world_heights;
    std::optional<std::vector<std::uint8_t>> placement_exclusion_mask;
    std::optional<std::vector<std::array<float, 8>>> dis_cooked_atlas_uvs;
    std::size_t data_offset = 0;
    std::size_t block_offset = 0;
    std::size_t width = 0;
    std::size_t height = 0;
    std::uint8_t min_height = 0;
    std::uint8_t max_height = 0;
};

std::expected<SceHeightmap, yeln_archive::ArchiveLookupError> parse_sce_heightmap(std::span<const std::uint8_t> sce);

// The payload of the first header with this tag and size; absent when that
// header's payload does not fit.
std::optional<std::vector<std::uint8_t>> find_node_map(std::span<const std::uint8_t> sce, std::uint32_t tag,
                                                       std::uint32_t expected_length);

}  // namespace yeln_sce::heightmap
