#pragma once
// Where a static model's flat base lies, in mirrored model space (x negated).

#include <array>

#include "yeln_thing/types.hpp"

namespace yeln_thing::thing_rest_anchor {

std::array<float, 3> compute_thing_rest_anchor(const types::DecodedThingMesh& mesh);

}  // namespace yeln_thing::thing_rest_anchor
