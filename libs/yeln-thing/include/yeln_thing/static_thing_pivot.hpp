#pragma once
// Vertical pivot of a static model: its lowest vertex, never below zero.

#include <array>

#include "yeln_thing/types.hpp"

namespace yeln_thing::static_thing_pivot {

std::array<float, 3> compute_static_thing_pivot(const types::DecodedThingMesh& mesh);

}  // namespace yeln_thing::static_thing_pivot
