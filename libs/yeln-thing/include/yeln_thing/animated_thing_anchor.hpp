#pragma once
// Flat base of an animated model in its first animation frame, mirrored space.

#include <array>
#include <span>
#include <string_view>

#include <yeln_act/act.hpp>

#include "yeln_thing/node_tree.hpp"
#include "yeln_thing/types.hpp"

namespace yeln_thing::animated_thing_anchor {

std::array<float, 3> compute_animated_thing_anchor(const types::DecodedThingMesh& mesh,
                                                   std::span<const node_tree::DecodedThingNode> nodes,
                                                   std::span<const yeln_act::DecodedActNodeAnimation> animations);

// Effect cards (m_w, m_shore1, m_s7, m_fog, m_p1, …) that never form a base.
bool is_excluded_effect_submesh(std::string_view name);

}  // namespace yeln_thing::animated_thing_anchor
