#pragma once
// ATM and THING model files. The files have no section directory, so sections
// are found by scanning offsets and accepting the first that passes a fixed
// chain of plausibility checks.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <yeln_archive/error.hpp>

#include "yeln_thing/atm_skin.hpp"
#include "yeln_thing/material_region.hpp"
#include "yeln_thing/particle_tail.hpp"
#include "yeln_thing/types.hpp"

namespace yeln_thing::decoder {

using yeln_archive::ArchiveFormatError;

inline constexpr std::uint32_t MAX_MESH_VERTICES = 200'000;
inline constexpr std::uint32_t MAX_THING_INDICES = 2'000'000;

// The only public entry: dispatches on the magic.
std::expected<types::DecodedThingMesh, ArchiveFormatError> decode_thing_mesh(std::span<const std::uint8_t> bytes);

// ATM geometry with the vertex count word at `count_offset` and vertices at `vertex_offset`.
std::expected<AtmMeshSection, ArchiveFormatError> decode_atm_mesh_geometry(std::span<const std::uint8_t> bytes,
                                                                           std::uint64_t start_offset, std::string name,
                                                                           std::uint64_t count_offset,
                                                                           std::uint64_t vertex_offset);

struct ThingSubmeshHeader {
    std::string name;
    std::uint64_t header_length = 0;  // L + 68
    std::uint64_t payload_offset = 0;
};
std::optional<ThingSubmeshHeader> try_parse_submesh_header(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                                           std::uint32_t version);

struct ThingPayload {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<std::uint16_t> indices;
    std::uint64_t end_offset = 0;  // behind the indices
    std::uint32_t index_count = 0;
    std::uint32_t triangle_count = 0;
    std::uint32_t vertex_count = 0;
};
std::optional<ThingPayload> parse_payload(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint32_t version);

struct ThingFooterPrefix {
    std::uint32_t material_count = 0;
    std::uint32_t footer_word = 0;
    std::array<float, 2> footer_scalars{};
};
std::optional<ThingFooterPrefix> parse_thing_footer_prefix(std::span<const std::uint8_t> bytes, std::uint32_t version);

}  // namespace yeln_thing::decoder
