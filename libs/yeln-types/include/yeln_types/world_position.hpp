#pragma once

#include "engine/json/record.hpp"

namespace yeln_types {

// A point in the game world.
struct WorldPosition {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    friend bool operator==(const WorldPosition&, const WorldPosition&) = default;
};

const engine::json::RecordDesc& json_record_desc(const WorldPosition*);

}  // namespace yeln_types
