#pragma once
// Whether a tree file would need its leaf geometry made procedurally.

#include <cstdint>
#include <span>

namespace yeln_durizirir::procedural_cache {

// The token 7004 anywhere in the payload.
bool has_stored_leaf_instances(std::span<const std::uint8_t> payload);
// Mesh-leaf textures without stored leaf instances.
bool needs_procedural_geometry(std::span<const std::uint8_t> payload);

}  // namespace yeln_durizirir::procedural_cache
