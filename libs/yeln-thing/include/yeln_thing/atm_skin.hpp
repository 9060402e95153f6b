#pragma once
// ATM sections and the per-bone skin records behind their indices.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "yeln_thing/types.hpp"

namespace yeln_thing::decoder {

struct AtmMeshSection {
    std::string name;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<std::uint16_t> indices;
    std::uint64_t start_offset = 0;
    std::uint64_t end_offset = 0;  // just past the last index
    std::uint32_t vertex_count = 0;
    std::uint32_t index_count = 0;
};

struct AtmDecodedSection {
    AtmMeshSection section;
    std::vector<types::DecodedAtmSkinRecord> skin_records;
    std::uint64_t end_offset = 0;  // behind the last accepted skin record
    bool default_skin = false;     // one made-up record binding every vertex to the section
};

// Never fails: unreadable skin data gives the made-up record.
AtmDecodedSection decode_atm_section_with_skin(std::span<const std::uint8_t> bytes, AtmMeshSection section);

}  // namespace yeln_thing::decoder
