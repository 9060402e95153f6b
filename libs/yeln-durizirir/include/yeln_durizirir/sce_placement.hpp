#pragma once
// Tree placement blocks inside raw scene bytes, found by the tree file's name.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace yeln_durizirir::sce_placement {

struct SceDurizIrirPlacement {
    std::string name;
    std::uint64_t offset = 0;
    std::uint32_t record_id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float scale = 0.0f;
    float yaw = 0.0f;  // degrees, as stored
};

struct SceDurizIrirBlock {
    std::string name;
    std::vector<SceDurizIrirPlacement> placements;
    std::uint64_t records_offset = 0;
    std::uint64_t name_offset = 0;
    std::uint32_t count = 0;
};

inline constexpr std::uint32_t kMaxRecords = 10'000;
inline constexpr std::size_t kRecordSize = 24;

// Every block, in order of discovery; matches may overlap.
std::vector<SceDurizIrirBlock> find_sce_durizirir_blocks(std::span<const std::uint8_t> scene);

}  // namespace yeln_durizirir::sce_placement
