#pragma once
// Objects a scene needs that its file does not place: a table in world units,
// turned into scene-file placement records standing on the terrain, so they
// take the same spawning path as placements read from the file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <yeln_sce/object_placement.hpp>

#include "statics/static_thing_placement.hpp"

namespace yeln_client::builtin_placements {

struct BuiltinPlacementRecord {
    std::string name;
    std::uint32_t number = 0;
    float x = 0.0f;  // world units
    float z = 0.0f;
    float yaw = 0.0f;
};

// Both identifiers of a built-in record: its number + 0x4C530000, wrapping.
inline constexpr std::uint32_t BUILTIN_ID_BASE = 0x4C530000u;

// Appends one record per table row, in order, on the ground's height. A row
// with a non-finite coordinate, yaw or ground height is skipped with a warning.
void append_builtin_placements(std::span<const BuiltinPlacementRecord> table,
                               const static_thing_placement::TerrainGround& ground,
                               std::vector<yeln_sce::object_placement::SceObjectPlacement>& out);

}  // namespace yeln_client::builtin_placements
